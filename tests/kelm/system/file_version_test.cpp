/*
 * Builds tiny program files in memory, writes them to a temporary directory and checks which
 * version texts are read back. The builders work from the inside out: text and block make
 * length-prefixed blocks, version_info joins them into one tree, and program_file puts that behind
 * resource directories, a section header and PE headers. Cut files, unrelated content and ELF
 * headers with impossible section tables must give empty texts. The last test reads the running
 * executable itself.
 */
#include "kelm/system/file_version.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "kelm/platform/host.h"
#include "tests/support/test_support.h"

namespace kelm::system {
namespace {

// Builds small Windows program files with a version resource, as the resource compiler lays
// them out: VS_VERSIONINFO blocks inside a three-level resource tree inside a ".rsrc" section.

void put16(std::string& out, uint32_t value) {
    // The low byte goes first whatever the host's byte order, and bits above the lowest 16 are
    // dropped.
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void put32(std::string& out, uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// Overwrites four bytes that are already there, so the length and all later offsets stay the same;
// the field must have been reserved before.
void set32(std::string& out, size_t at, uint32_t value) {
    std::string bytes;
    put32(bytes, value);
    out.replace(at, 4, bytes);
}

// Counts from the start of the string, so alignment is right only if the string itself will begin
// at a multiple of 4. block keeps to this by padding before it appends each child.
void pad4(std::string& out) {
    while (out.size() % 4) out += '\0';
}

std::string utf16(const std::u16string& text) {
    std::string out;
    for (const char16_t unit : text) put16(out, unit);
    // The terminating zero unit is part of the output, so an empty text still takes two bytes.
    put16(out, 0);
    return out;
}

std::string block(const std::u16string& key, const std::string& value, uint16_t value_length, uint16_t type,
                  const std::vector<std::string>& children = {}) {
    std::string out(6, '\0');  // the header's place, so that padding counts from the block's start
    out += utf16(key);
    pad4(out);
    out += value;
    for (const auto& child : children) {
        pad4(out);
        out += child;
    }
    // The placeholder has done its work for the padding and gives way to the real header, whose
    // length field is known only now.
    out.replace(0, 6, "");
    std::string header;
    // The length includes the 6 header bytes but not the padding a parent may put after this
    // block.
    put16(header, static_cast<uint32_t>(out.size() + 6));
    put16(header, value_length);
    put16(header, type);
    return header + out;
}

std::string text(const std::u16string& key, const std::u16string& value) {
    // For texts the value length counts 16-bit units with the terminator, not bytes: "Acme Media"
    // gives 11 although it takes 22 bytes. The Translation block below passes its length in bytes
    // instead.
    return block(key, utf16(value), static_cast<uint16_t>(value.size() + 1), 1);
}

using string_table = std::pair<std::u16string, std::vector<std::pair<std::u16string, std::u16string>>>;

std::string version_info(const std::vector<std::pair<uint16_t, uint16_t>>& translations,
                         const std::vector<string_table>& tables, bool with_var_info = true) {
    std::vector<std::string> table_blocks;
    for (const auto& [table_key, texts] : tables) {
        std::vector<std::string> strings;
        for (const auto& [key, value] : texts) strings.push_back(text(key, value));
        table_blocks.push_back(block(table_key, {}, 0, 1, strings));
    }
    // Each translation takes four bytes, language before code page. An empty list still makes a
    // Translation block, only without a value, which differs from leaving out VarFileInfo
    // altogether.
    std::string pairs;
    for (const auto& [language, code_page] : translations) {
        put16(pairs, language);
        put16(pairs, code_page);
    }
    std::vector<std::string> children = {block(u"StringFileInfo", {}, 0, 1, table_blocks)};
    if (with_var_info)
        children.push_back(block(u"VarFileInfo", {}, 0, 1,
                                 {block(u"Translation", pairs, static_cast<uint16_t>(pairs.size()), 0)}));
    std::string fixed;
    put32(fixed, 0xFEEF04BD);
    fixed.resize(52, '\0');
    return block(u"VS_VERSION_INFO", fixed, 52, 0, children);
}

// A PE32 or PE32+ file whose one section holds the resource tree; no resource for an empty info.
std::string program_file(const std::string& info, bool is_64_bit = false) {
    // Both sizes leave room for 16 directories of 8 bytes after the fixed fields: 96 + 128 = 224
    // and 112 + 128 = 240.
    const uint32_t optional_size = is_64_bit ? 240 : 224;
    std::string file = "MZ";
    file.resize(0x3C, '\0');
    // The field at 0x3C tells where the PE header starts; it is itself 4 bytes long, so the header
    // follows directly at 64.
    put32(file, 64);
    file += std::string("PE\0\0", 4);
    put16(file, is_64_bit ? 0x8664 : 0x14C);
    put16(file, 1);
    file += std::string(12, '\0');
    put16(file, optional_size);
    put16(file, 0x0102);
    const size_t optional = file.size();
    file += std::string(optional_size, '\0');
    file[optional] = '\x0b';  // magic 0x10b or 0x20b
    file[optional + 1] = is_64_bit ? '\x02' : '\x01';
    const size_t directories = optional + (is_64_bit ? 112 : 96);
    // The number of directories stands right before the first of them.
    set32(file, directories - 4, 16);

    std::string tree;
    for (const uint32_t id : {16u, 1u}) {  // RT_VERSION, then name 1; each points at the next level
        tree += std::string(14, '\0');
        put16(tree, 1);
        put32(tree, id);
        // The high bit marks an offset to another directory level. tree.size() is taken before
        // these four bytes are appended, so adding 4 gives the place just after this entry: 24 for
        // the first level, 48 for the second.
        put32(tree, 0x80000000u | static_cast<uint32_t>(tree.size() + 4));
    }
    tree += std::string(14, '\0');
    put16(tree, 1);
    put32(tree, 0x409);
    // Without the high bit the offset leads to a data entry, here at 72.
    put32(tree, static_cast<uint32_t>(tree.size() + 4));
    // The data entry holds an address in the loaded image, not an offset in the tree. With 72
    // bytes written and 16 for the entry itself, the version data starts at 88, so the address is
    // 0x1058.
    put32(tree, 0x1000 + static_cast<uint32_t>(tree.size() + 16));
    put32(tree, static_cast<uint32_t>(info.size()));
    tree += std::string(8, '\0');
    tree += info;
    // The resource directory is the third one, 2 * 8 = 16 bytes in. For an empty info it stays
    // zero, so the file has the section but declares no resource.
    if (!info.empty()) {
        set32(file, directories + 16, 0x1000);
        set32(file, directories + 20, static_cast<uint32_t>(tree.size()));
    }

    file += ".rsrc";
    file += std::string(3, '\0');
    // Size and address in memory come first, then size and offset in the file. Address 0x1058
    // therefore maps to file offset 0x258.
    put32(file, static_cast<uint32_t>(tree.size()));
    put32(file, 0x1000);
    put32(file, static_cast<uint32_t>(tree.size()));
    put32(file, 0x200);
    file += std::string(16, '\0');
    // Fills the headers up to the offset named in the section header, so that the tree appended
    // next lies where it says.
    file.resize(0x200, '\0');
    return file + tree;
}

// The 64-byte header of a 64-bit little-endian ELF file with the given section table fields.
std::string elf_header(uint64_t sections_at, uint16_t entry_size, uint16_t count, uint16_t names_index) {
    // The literal is split because E is a hexadecimal digit and would otherwise be read as part of
    // the \x7f escape.
    std::string header = "\x7f" "ELF";
    header += std::string{2, 1, 1};
    header.resize(0x28, '\0');
    put32(header, static_cast<uint32_t>(sections_at));
    put32(header, static_cast<uint32_t>(sections_at >> 32));
    header.resize(0x3A, '\0');
    put16(header, entry_size);
    put16(header, count);
    put16(header, names_index);
    return header;
}

// The table key is the language and code page in hexadecimal, so it matches the translation pair
// 0x0409, 0x04b0.
const string_table english = {u"040904b0",
                              {{u"CompanyName", u"Acme Media"},
                               {u"FileDescription", u"Acme Player Installer"},
                               {u"LegalCopyright", u"\u00a9 2024 Acme Media \U0001F3AC"}}};
const string_table german = {u"040704B0", {{u"CompanyName", u"Acme Medien"}}};

class file_version_test : public testing::Test {
protected:
    std::string write(const std::string& bytes) {
        // The counter gives every file its own name, so a case in a loop cannot read what an
        // earlier one wrote.
        const std::string path = directory_.file("program" + std::to_string(++count_) + ".exe");
        test::write_file(path, bytes);
        return path;
    }

    test::temp_dir directory_;
    int count_ = 0;
};

TEST_F(file_version_test, reads_the_texts_of_a_version_resource) {
    for (const bool is_64_bit : {false, true}) {
        const std::string path = write(program_file(version_info({{0x0409, 0x04b0}}, {english}), is_64_bit));
        EXPECT_EQ(get_file_company_name(path), "Acme Media") << is_64_bit;
        EXPECT_EQ(get_file_description(path), "Acme Player Installer") << is_64_bit;
        EXPECT_EQ(get_file_legal_copyright(path), "\u00a9 2024 Acme Media \U0001F3AC") << is_64_bit;
        EXPECT_EQ(get_file_version_string(path, "ProductName"), "") << is_64_bit;
    }
}

TEST_F(file_version_test, only_the_first_language_of_the_translation_table_counts) {
    // The German table is found although its key is written in capitals.
    const std::string german_first = write(program_file(version_info({{0x0407, 0x04b0}, {0x0409, 0x04b0}},
                                                                     {english, german})));
    EXPECT_EQ(get_file_company_name(german_first), "Acme Medien");
    // The German table has no description, and the English one is not used to fill the gap.
    EXPECT_EQ(get_file_description(german_first), "");
    const std::string french_only = write(program_file(version_info({{0x040c, 0x04b0}}, {english, german})));
    EXPECT_EQ(get_file_company_name(french_only), "");
}

TEST_F(file_version_test, files_without_usable_version_texts_give_empty_texts) {
    // The cuts are measured on this file. The tree starts at 0x200, so 40 bytes more end inside
    // its second level. Taking 120 bytes off the end removes the 68-byte VarFileInfo block and
    // part of the texts before it.
    const std::string whole = program_file(version_info({{0x0409, 0x04b0}}, {english}));
    const std::pair<const char*, std::string> cases[] = {
        {"no resource", program_file({})},
        {"empty translation table", program_file(version_info({}, {english}))},
        {"no translation table", program_file(version_info({{0x0409, 0x04b0}}, {english}, false))},
        {"cut in the resource tree", whole.substr(0, 0x200 + 40)},
        {"cut in the version texts", whole.substr(0, whole.size() - 120)},
        {"not a program", "MZ is how this text begins"},
        {"empty file", ""},
        {"zeros", std::string(4096, '\0')},
    };
    for (const auto& [name, bytes] : cases) EXPECT_EQ(get_file_company_name(write(bytes)), "") << name;
    EXPECT_EQ(get_file_company_name(directory_.file("missing.exe")), "");
}

TEST_F(file_version_test, elf_section_tables_past_the_file_give_empty_texts) {
    // In the second case the offset is 2^64 - 9, and adding 64 for section 1 wraps to 55, which
    // lies inside the file. In the third, section 1 fits into the 128 bytes, but the table of four
    // needs 256.
    const std::pair<const char*, std::string> cases[] = {
        // Section index times entry size overflowed a 32-bit product.
        {"largest index and entry size", elf_header(64, 0xFFFF, 0xFFFF, 0xFFFE)},
        {"table offset that wraps", elf_header(~uint64_t{0} - 8, 64, 2, 1)},
        {"table longer than the file", elf_header(0, 64, 4, 1) + std::string(64, '\0')},
    };
    for (const auto& [name, bytes] : cases) EXPECT_EQ(get_file_company_name(write(bytes)), "") << name;
}

TEST(file_version_own, our_executable_carries_its_version_texts) {
    // The expected texts are those built into the test program, so a change to its version
    // information has to be repeated here.
    const std::string self = platform::executable_path();
    EXPECT_EQ(get_file_company_name(self), "QAV Software");
    EXPECT_EQ(get_file_description(self), "QAV Kestrix");
    EXPECT_EQ(get_file_legal_copyright(self), "Copyright (C) QAV Software");
    EXPECT_FALSE(get_file_version_string(self, "FileVersion").empty());
    EXPECT_EQ(get_file_version_string(self, "Comments"), "");
}

}  // namespace
}  // namespace kelm::system
