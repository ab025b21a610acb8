/*
 * Checks how an EDID is loaded, saved and converted between raw bytes and hexadecimal text.
 * Loading judges a file by how its content begins, while saving picks the form by the extension,
 * so the two are tested with names that disagree with the content. A parse can return false and
 * still leave the bytes it read in the EDID, which is why size and result are checked separately.
 */
#include "kelm/system/display/edid_file.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <sstream>

#include "tests/kelm/system/display/edid_samples.h"

namespace kelm::system {
namespace {

using test::read_file;
using test::write_file;

std::string raw_text(const edid_info& edid) { return std::string(edid.bytes().begin(), edid.bytes().end()); }

// The EDID as a text dump in upper case, 16 bytes per line.
std::string upper_case_dump(const edid_info& edid) {
    std::string text;
    edid.to_text(text, ' ');
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // A byte takes three characters with its separator, so 16 bytes take 48 and the separator to
    // replace is at n * 48 - 1. For 256 bytes the text has 767 characters and the loop ends at n =
    // 15.
    for (size_t n = 1; n * 48 - 1 < text.size(); ++n) text[n * 48 - 1] = '\n';
    return text + "\n";
}

TEST(edid_file, load_recognises_the_form_by_its_beginning) {
    const edid_info edid = test::load_edid_fixture("dell-p2415q-dp.bin");
    std::string lower;
    ASSERT_TRUE(edid.to_text(lower, ' '));
    const std::string raw = raw_text(edid);
    struct load_case {
        const char* name;
        std::string content;
        bool result;
        size_t size_after;  // what the EDID holds afterwards; 3 means untouched
    };
    // Content with an unknown beginning leaves the EDID alone. Once the form is recognised, the
    // bytes replace it even if the result is false: 200 raw bytes are no whole number of 128-byte
    // blocks. In text, 383 characters are 128 * 3 - 1, one full block before "zz", and load; 299
    // characters give 100 bytes and fail.
    const load_case cases[] = {
        {"raw.txt", raw, true, 256},
        {"raw-200.bin", raw.substr(0, 200), false, 200},
        {"text.bin", lower, true, 256},
        {"upper.txt", upper_case_dump(edid), true, 256},
        {"0x.txt", "0x00 0xff 0xff 0xff 0xff 0xff 0xff 0x00", false, 3},
        {"newline.txt", "\n" + lower, false, 3},
        {"seven.bin", raw.substr(0, 7), false, 3},
        {"other.bin", std::string(256, 'x'), false, 3},
        {"stops-at-token.txt", lower.substr(0, 383) + " zz " + lower.substr(384), true, 128},
        {"stops-early.txt", lower.substr(0, 299) + " zz " + lower.substr(300), false, 100},
    };
    test::temp_dir dir;
    for (const load_case& c : cases) {
        write_file(dir.file(c.name), c.content);
        // Three bytes of 0xAA mark the EDID as untouched, a size none of the recognised cases
        // produces.
        edid_info loaded(std::vector<uint8_t>(3, 0xAA));
        EXPECT_EQ(loaded.load_file(dir.file(c.name)), c.result) << c.name;
        EXPECT_EQ(loaded.size(), c.size_after) << c.name;
        if (c.result) {
            EXPECT_EQ(raw_text(loaded), raw.substr(0, c.size_after)) << c.name;
        }
    }
    edid_info missing(std::vector<uint8_t>(3, 0xAA));
    EXPECT_FALSE(missing.load_file(dir.file("missing.bin")));
    EXPECT_EQ(missing.size(), 3u);
}

TEST(edid_file, save_picks_raw_bytes_or_text_by_extension) {
    const edid_info edid(test::sample_base_block());
    std::string text;
    ASSERT_TRUE(edid.to_text(text, ' '));
    EXPECT_EQ(text.size(), 383u);
    EXPECT_EQ(text.substr(0, 24), "00 ff ff ff ff ff ff 00 ");
    EXPECT_NE(text.back(), ' ');

    // The extension is compared without regard to case and only the last one counts, so a.bin.txt
    // is text.
    const std::pair<const char*, bool> cases[] = {
        {"a.bin", true}, {"a.HEX", true}, {"a.hex", true}, {"a.txt", false}, {"no_dot", false}, {"a.bin.txt", false},
    };
    test::temp_dir dir;
    for (const auto& [name, raw] : cases) {
        ASSERT_TRUE(edid.save_file(dir.file(name))) << name;
        EXPECT_EQ(read_file(dir.file(name)), raw ? raw_text(edid) : text) << name;
        edid_info loaded;
        EXPECT_TRUE(loaded.load_file(dir.file(name))) << name;
        EXPECT_EQ(loaded, edid) << name;
    }
    // A missing folder is not created; both forms report the failure.
    EXPECT_FALSE(edid.save_file(dir.file("no/such/folder.bin")));
    EXPECT_FALSE(edid.save_file(dir.file("no/such/folder.txt")));
}

TEST(edid_file, saving_an_empty_edid_keeps_the_file) {
    test::temp_dir dir;
    write_file(dir.file("good.bin"), "kept");
    // The empty EDID has to be refused before the file is opened for writing, otherwise the old
    // content would be lost.
    EXPECT_FALSE(edid_info().save_file(dir.file("good.bin")));
    EXPECT_EQ(read_file(dir.file("good.bin")), "kept");
    EXPECT_FALSE(edid_info().save_file(dir.file("new.txt")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("new.txt")));
}

TEST(edid_file, a_failed_save_leaves_the_old_file_and_no_temporary) {
    test::temp_dir dir;
    const edid_info edid(test::sample_base_block());
    // A folder where the file would go: the rename over it fails after the temporary was written.
    std::filesystem::create_directories(dir.file("taken.bin/inside"));
    EXPECT_FALSE(edid.save_file(dir.file("taken.bin")));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("taken.bin/inside")));
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++entries;
    // Only the folder taken.bin is left at the top level. A leftover temporary would make it two,
    // and the folder inside is not counted because the iterator does not descend.
    EXPECT_EQ(entries, 1u);
}

TEST(edid_file, byte_lists_round_trip) {
    for (const char* name : {"dell-3007wfp-dvi.bin", "acer-xv273k-dp.bin"}) {
        const edid_info edid = test::load_edid_fixture(name);
        std::string list;
        ASSERT_TRUE(edid.to_text(list, ','));
        EXPECT_EQ(list.size(), edid.size() * 3 - 1);
        edid_info parsed;
        EXPECT_TRUE(parse_edid_text(parsed, list, ','));
        EXPECT_EQ(parsed, edid);

        std::string spaced = list;
        // The search resumes two places on, behind the comma and the space just inserted. The
        // parser must accept the space after each comma.
        for (size_t at = spaced.find(','); at != std::string::npos; at = spaced.find(',', at + 2)) spaced.insert(at + 1, " ");
        edid_info parsed_spaced;
        EXPECT_TRUE(parse_edid_text(parsed_spaced, spaced, ','));
        EXPECT_EQ(parsed_spaced, edid);
    }
}

TEST(edid_file, reading_text) {
    edid_info edid;
    std::string text;
    ASSERT_TRUE(edid_info(test::sample_base_block()).to_text(text, ' '));
    EXPECT_TRUE(parse_edid_text(edid, "1" + text, ' '));  // 100 keeps its low byte, 00
    EXPECT_EQ(edid, edid_info(test::sample_base_block()));

    // Each token keeps its low byte, so 1ff is read as ff. The result is false because three bytes
    // make no EDID, but they are stored all the same.
    EXPECT_FALSE(parse_edid_text(edid, "00 ff 1ff", ' '));
    EXPECT_EQ(edid.bytes(), (std::vector<uint8_t>{0x00, 0xFF, 0xFF}));
    // Empty text clears the bytes left by the previous parse.
    EXPECT_FALSE(parse_edid_text(edid, "", ','));
    EXPECT_TRUE(edid.empty());

    std::istringstream failed("00 ff");
    // A stream that has already failed gives no bytes, and the EDID is cleared rather than keeping
    // its old block.
    failed.setstate(std::ios::failbit);
    edid = edid_info(test::sample_base_block());
    EXPECT_FALSE(read_edid_bytes(edid, failed));
    EXPECT_TRUE(edid.empty());
}

TEST(edid_file, writing_text) {
    std::string text = "previous";
    // An empty EDID is valid to write as text, and the target string is replaced, not appended to.
    EXPECT_TRUE(edid_info().to_text(text, ','));
    EXPECT_EQ(text, "");
    std::ostringstream out;
    EXPECT_TRUE(write_edid_bytes(edid_info({0x0A, 0x00, 0xFF}), out, ','));
    // Each byte has two lower-case digits, and no separator follows the last one.
    EXPECT_EQ(out.str(), "0a,00,ff");
    std::ostringstream failed;
    failed.setstate(std::ios::badbit);
    EXPECT_FALSE(write_edid_bytes(edid_info({0x01}), failed, ' '));
}

}  // namespace
}  // namespace kelm::system
