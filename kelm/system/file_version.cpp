#include "kelm/system/file_version.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <vector>

#include "kelm/string_utils.h"

namespace kelm::system {
namespace {

// Our own version texts: key and value pairs, each text ending in NUL.
constexpr char own_version_texts[] =
    "CompanyName\0QAV Software\0"
    "FileDescription\0QAV Kestrix\0"
    "LegalCopyright\0Copyright (C) QAV Software\0"
    "ProductName\0QAV Kestrix\0"
    "FileVersion\0" KESTRIX_VERSION_TEXT "\0"
    "ProductVersion\0" KESTRIX_VERSION_TEXT;

constexpr char note_name[] = "Kestrix";
constexpr uint32_t note_type = 1;

// An ELF note (name and texts padded to 4 bytes) in a section of its own, so that a reader of
// the file finds it without running the program.
struct version_note {
    uint32_t name_size = sizeof(note_name);
    uint32_t texts_size = sizeof(own_version_texts);
    uint32_t type = note_type;
    char name[(sizeof(note_name) + 3) / 4 * 4] = {};
    char texts[(sizeof(own_version_texts) + 3) / 4 * 4] = {};

    constexpr version_note() {
        for (size_t i = 0; i < sizeof(note_name); ++i) name[i] = note_name[i];
        for (size_t i = 0; i < sizeof(own_version_texts); ++i) texts[i] = own_version_texts[i];
    }
};

[[gnu::section(".note.kestrix.version"), gnu::used, gnu::aligned(4)]] constexpr version_note own_version_note;

constexpr const char* note_section = ".note.kestrix.version";
// Above what any version resource or our note holds (a resource's length is a 16-bit count).
constexpr uint32_t max_block_size = 0x10000;

// Bounds-checked little-endian reads of a byte range; a read outside gives nothing.
class bytes_view {
public:
    explicit bytes_view(const std::string& bytes) : bytes_(bytes) {}
    size_t size() const { return bytes_.size(); }

    std::optional<uint64_t> number(uint64_t offset, unsigned width) const {
        if (offset > bytes_.size() || width > bytes_.size() - offset) return std::nullopt;
        uint64_t value = 0;
        for (unsigned i = 0; i < width; ++i)
            value |= uint64_t(static_cast<uint8_t>(bytes_[offset + i])) << (8 * i);
        return value;
    }
    uint16_t u16(uint64_t offset) const { return static_cast<uint16_t>(number(offset, 2).value_or(0)); }
    uint32_t u32(uint64_t offset) const { return static_cast<uint32_t>(number(offset, 4).value_or(0)); }
    uint64_t u64(uint64_t offset) const { return number(offset, 8).value_or(0); }

private:
    const std::string& bytes_;
};

uint64_t file_size(std::ifstream& file) {
    file.clear();
    file.seekg(0, std::ios::end);
    const std::streamoff end = file.tellg();
    return end < 0 ? 0 : static_cast<uint64_t>(end);
}

// Up to `size` bytes of the file from `offset`; fewer at its end. Sizes come from the file's
// headers: no more is allocated than the file holds there.
std::string read_part(std::ifstream& file, uint64_t offset, uint64_t size) {
    const uint64_t length = file_size(file);
    if (offset >= length) return {};
    std::string bytes(static_cast<size_t>(std::min({size, length - offset, uint64_t{max_block_size} * 16})), '\0');
    file.clear();
    file.seekg(static_cast<std::streamoff>(offset));
    if (!file) return {};
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(file.gcount()));
    return bytes;
}

std::string utf16_to_utf8(const std::string& bytes, size_t offset, size_t units) {
    const bytes_view view(bytes);
    std::wstring wide;
    for (size_t i = 0; i < units && offset + 2 * i + 1 < bytes.size(); ++i) {
        uint32_t code = view.u16(offset + 2 * i);
        if (code == 0) break;
        const uint32_t next = view.u16(offset + 2 * i + 2);
        if (code >= 0xD800 && code < 0xDC00 && next >= 0xDC00 && next < 0xE000 && i + 1 < units) {
            code = 0x10000 + ((code - 0xD800) << 10) + (next - 0xDC00);
            ++i;
        }
        wide += static_cast<wchar_t>(code);
    }
    return wide_to_narrow(wide);
}

// One node of VS_VERSIONINFO: length, value length, type, UTF-16 key, value, children.
struct version_block {
    size_t end = 0;
    std::string key;
    size_t value = 0;
    size_t value_length = 0;  // in bytes
    size_t children = 0;
};

size_t align4(size_t offset) { return (offset + 3) & ~size_t{3}; }

std::optional<version_block> read_block(const std::string& info, size_t offset, size_t limit) {
    const bytes_view view(info);
    const size_t length = view.u16(offset);
    if (length < 6 || offset + length > limit) return std::nullopt;
    version_block block;
    block.end = offset + length;
    size_t key_end = offset + 6;
    while (key_end + 1 < block.end && view.u16(key_end) != 0) key_end += 2;
    block.key = utf16_to_utf8(info, offset + 6, (key_end - offset - 6) / 2);
    block.value = std::min(align4(key_end + 2), block.end);
    // Text values count UTF-16 units, binary ones bytes.
    const size_t units = view.u16(offset + 2);
    block.value_length = std::min(view.u16(offset + 4) == 1 ? units * 2 : units, block.end - block.value);
    block.children = std::min(align4(block.value + block.value_length), block.end);
    return block;
}

// The child of the block at `parent` whose key matches (letter case ignored, as Windows does).
std::optional<version_block> find_child(const std::string& info, const version_block& parent, const std::string& key) {
    for (size_t offset = parent.children; offset < parent.end;) {
        const auto child = read_block(info, offset, parent.end);
        if (!child) return std::nullopt;
        if (string_utils::to_lower(child->key) == string_utils::to_lower(key)) return child;
        offset = align4(child->end);
    }
    return std::nullopt;
}

std::string version_info_string(const std::string& info, const std::string& key) {
    const auto root = read_block(info, 0, info.size());
    if (!root) return {};
    const auto var_info = find_child(info, *root, "VarFileInfo");
    const auto translation = var_info ? find_child(info, *var_info, "Translation") : std::nullopt;
    if (!translation || translation->value_length < 4) return {};
    const bytes_view view(info);
    char table_key[16];
    std::snprintf(table_key, sizeof(table_key), "%04x%04x", view.u16(translation->value),
                  view.u16(translation->value + 2));
    const auto string_info = find_child(info, *root, "StringFileInfo");
    const auto table = string_info ? find_child(info, *string_info, table_key) : std::nullopt;
    const auto text = table ? find_child(info, *table, key) : std::nullopt;
    return text ? utf16_to_utf8(info, text->value, text->value_length / 2) : std::string();
}

// The version resource of a PE file: the first RT_VERSION entry, its first name and language.
std::string pe_version_info(std::ifstream& file) {
    const std::string dos = read_part(file, 0, 64);
    const uint32_t pe_offset = bytes_view(dos).u32(0x3C);
    const std::string headers = read_part(file, pe_offset, 24 + 240);
    const bytes_view header(headers);
    if (headers.compare(0, 4, std::string("PE\0\0", 4)) != 0) return {};
    const uint16_t sections = header.u16(6);
    const uint16_t optional_size = header.u16(20);
    const uint16_t magic = header.u16(24);
    const size_t directories = 24 + (magic == 0x20b ? 112 : 96);
    if ((magic != 0x10b && magic != 0x20b) || header.u32(directories - 4) < 3) return {};
    const uint32_t resource_rva = header.u32(directories + 2 * 8);
    const std::string table = read_part(file, uint64_t(pe_offset) + 24 + optional_size, uint64_t(sections) * 40);
    const bytes_view section(table);

    // The section holding the resource tree: every offset in the tree is relative to its start.
    for (size_t i = 0; i < sections && (i + 1) * 40 <= table.size(); ++i) {
        const uint32_t address = section.u32(i * 40 + 12);
        const uint32_t size = std::max(section.u32(i * 40 + 8), section.u32(i * 40 + 16));
        if (resource_rva < address || resource_rva - address >= size) continue;
        const uint64_t base = uint64_t(section.u32(i * 40 + 20)) + (resource_rva - address);
        const std::string tree = read_part(file, base, size - (resource_rva - address));
        const bytes_view view(tree);
        uint64_t directory = 0;
        for (const int wanted_id : {16, -1}) {  // RT_VERSION, then its first name
            const uint32_t named = view.u16(directory + 12);
            const uint32_t count = named + view.u16(directory + 14);
            uint64_t entry = 0;
            for (uint32_t e = 0; e < count && !entry; ++e) {
                const uint64_t at = directory + 16 + uint64_t(e) * 8;
                if (wanted_id < 0 || (e >= named && view.u32(at) == uint32_t(wanted_id))) entry = at;
            }
            const uint32_t target = view.u32(entry + 4);
            if (!entry || !(target & 0x80000000u)) return {};
            directory = target & 0x7FFFFFFFu;
        }
        // The language directory's first entry is the data entry.
        const uint32_t data_entry = view.u32(directory + 16 + 4);
        if (view.u16(directory + 12) + view.u16(directory + 14) == 0 || (data_entry & 0x80000000u)) return {};
        const uint32_t data_rva = view.u32(data_entry);
        const uint32_t data_size = std::min(view.u32(data_entry + 4), max_block_size);
        if (data_rva < address || data_rva - address >= size) return {};
        return read_part(file, uint64_t(section.u32(i * 40 + 20)) + (data_rva - address), data_size);
    }
    return {};
}

// Whether [offset, offset + size) lies in the file, without a sum that could wrap.
bool is_inside(uint64_t offset, uint64_t size, uint64_t file_size) {
    return offset <= file_size && size <= file_size - offset;
}

// Our note in a 64-bit little-endian ELF file, found by its section name. Header fields are
// outside input: offsets are computed in 64 bits, and a table or section past the file's end
// means there is no note.
std::string elf_version_texts(std::ifstream& file) {
    const std::string header = read_part(file, 0, 64);
    const bytes_view elf(header);
    if (header.size() < 64 || header[4] != 2 || header[5] != 1) return {};
    const uint64_t size = file_size(file);
    const uint64_t sections_at = elf.u64(0x28);
    const uint64_t entry_size = elf.u16(0x3A);
    const uint16_t count = elf.u16(0x3C);
    const uint16_t names_index = elf.u16(0x3E);
    if (entry_size < 64 || names_index >= count || !is_inside(sections_at, entry_size * count, size)) return {};
    const std::string table = read_part(file, sections_at, entry_size * count);
    const bytes_view section(table);
    const uint64_t names_at = section.u64(names_index * entry_size + 0x18);
    const uint64_t names_size = section.u64(names_index * entry_size + 0x20);
    if (!is_inside(names_at, names_size, size)) return {};
    const std::string names = read_part(file, names_at, names_size);
    for (uint64_t i = 0; i < count; ++i) {
        const uint32_t name = section.u32(i * entry_size);
        if (name >= names.size() || std::string(names.c_str() + name) != note_section) continue;
        const uint64_t note_at = section.u64(i * entry_size + 0x18);
        const uint64_t note_size = section.u64(i * entry_size + 0x20);
        if (!is_inside(note_at, note_size, size)) return {};
        const std::string note = read_part(file, note_at, std::min<uint64_t>(note_size, max_block_size));
        const bytes_view view(note);
        const uint64_t texts_at = 12 + align4(view.u32(0));
        if (view.u32(8) != note_type || note.compare(12, sizeof(note_name), note_name, sizeof(note_name)) != 0 ||
            texts_at > note.size())
            return {};
        return note.substr(texts_at, std::min<uint64_t>(view.u32(4), note.size() - texts_at));
    }
    return {};
}

std::string note_string(const std::string& texts, const std::string& key) {
    const std::vector<std::string> pieces = string_utils::split(texts, '\0');
    for (size_t i = 0; i + 1 < pieces.size(); i += 2)
        if (string_utils::to_lower(pieces[i]) == string_utils::to_lower(key)) return pieces[i + 1];
    return {};
}

}  // namespace

std::string get_file_version_string(const std::string& file, const std::string& key) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    const std::string magic = read_part(in, 0, 4);
    if (magic.starts_with("MZ")) return version_info_string(pe_version_info(in), key);
    if (magic == "\x7f" "ELF") return note_string(elf_version_texts(in), key);
    return {};
}

std::string get_file_company_name(const std::string& file) { return get_file_version_string(file, "CompanyName"); }

std::string get_file_legal_copyright(const std::string& file) {
    return get_file_version_string(file, "LegalCopyright");
}

std::string get_file_description(const std::string& file) { return get_file_version_string(file, "FileDescription"); }

}  // namespace kelm::system
