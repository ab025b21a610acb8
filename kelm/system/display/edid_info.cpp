/*
 * Checks, reads and edits an EDID held as one byte vector. Queries and edits first test through
 * has_bytes or a whole-block check that the bytes they touch exist, then work at fixed offsets in
 * the base block or walk the data blocks of an extension block. The extension walk serves both
 * listing and limiting the VICs, and edits overwrite bytes in place without changing the vector's
 * length. Checksums go stale after an edit until fix_checksums runs as the last step.
 */
#include "kelm/system/display/edid_info.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace kelm::system {

namespace {

// Base-block offsets.
constexpr size_t manufacturer_offset = 8;
constexpr size_t week_offset = 16;
constexpr size_t year_offset = 17;
constexpr size_t version_offset = 18;
constexpr size_t established_offset = 35;
constexpr size_t second_standard_timing_offset = 40;
// 54 + 4 * 18 = 126, so the four descriptors end right before the extension count.
constexpr size_t descriptors_end = edid_info::first_descriptor_offset + 4 * edid_info::descriptor_size;
constexpr size_t extension_count_offset = 126;
constexpr size_t checksum_offset = 127;

constexpr uint8_t product_name_tag = 0xFC;
constexpr size_t descriptor_payload_offset = 5;
constexpr size_t descriptor_payload_size = 13;
constexpr uint8_t model_year_week = 255;
constexpr int year_base = 1990;
constexpr uint8_t extended_tag = 7;
constexpr const char* maker_id = "QAV";
constexpr const char* maker_name_prefix = "QAV|";

// The VIC that a short video descriptor names: bit 7 flags a native format only for VICs 1 to 64.
uint8_t svd_vic(uint8_t svd) { return (svd & 0x7F) <= 64 ? static_cast<uint8_t>(svd & 0x7F) : svd; }

// VIC 0 fails here, so the zero bytes that limit_vics leaves behind are skipped when the VICs are
// listed again.
bool is_table_vic(uint8_t vic) { return (vic >= 1 && vic <= 127) || (vic >= 193 && vic <= 219); }

// A 5-bit letter code of the manufacturer id: "A" is 1 up to "_" at 31; anything else is 0.
uint16_t letter_code(char letter) {
    const auto value = static_cast<unsigned char>(letter);
    return value >= 0x41 && value <= 0x5F ? static_cast<uint16_t>(value - 0x40) : 0;
}

}  // namespace

bool edid_info::has_bytes(size_t offset, size_t count) const { return offset + count <= bytes_.size(); }

bool edid_info::check_header() const {
    // The length tests come first: a non-empty multiple of 128 holds at least the eight bytes that
    // the comparison reads.
    return !bytes_.empty() && bytes_.size() % block_size == 0 &&
           std::equal(fixed_header.begin(), fixed_header.end(), bytes_.begin());
}

bool edid_info::is_valid() const {
    // With byte 126 at 1 the EDID needs at least 256 bytes; extra whole blocks are accepted.
    // check_header must run first, as it ensures that byte 126 exists.
    return check_header() && bytes_.size() >= block_size * (size_t{bytes_[extension_count_offset]} + 1);
}

int edid_info::block_checksum(uint32_t k) const {
    const size_t start = block_size * size_t{k};
    if (!has_bytes(start, block_size)) return 256;
    const auto first = bytes_.begin() + static_cast<std::ptrdiff_t>(start);
    const unsigned sum = std::accumulate(first, first + checksum_offset, 0u);
    // A sum of 300 leaves 44, so the checksum is 212. The outer modulo turns 256 into 0 when the
    // sum is already a multiple of 256, which keeps 256 free to mean a missing block.
    return static_cast<int>((256 - sum % 256) % 256);
}

bool edid_info::fix_checksums() {
    // Without a whole base block there is no block count to trust and no checksum to repair.
    if (!has_bytes(0, block_size)) return false;
    // The repairs write only byte 127 of a block, so this count stays true throughout the loop.
    const uint32_t count = bytes_[extension_count_offset];
    bool all_present = true;
    for (uint32_t k = 0; k <= count; ++k) {
        const int checksum = block_checksum(k);
        if (checksum > 255) {
            all_present = false;
            continue;
        }
        bytes_[block_size * k + checksum_offset] = static_cast<uint8_t>(checksum);
    }
    return all_present;
}

std::string edid_info::get_version() const {
    if (!has_bytes(version_offset, 2)) return {};
    return std::to_string(bytes_[version_offset]) + "." + std::to_string(bytes_[version_offset + 1]);
}

std::string edid_info::get_manufacturer() const {
    if (!has_bytes(manufacturer_offset, 2)) return {};
    const unsigned id = (unsigned{bytes_[manufacturer_offset]} << 8) | bytes_[manufacturer_offset + 1];
    std::string text;
    for (int shift : {10, 5, 0}) {
        const unsigned code = (id >> shift) & 0x1F;
        // A zero code becomes a real NUL character, so the text is three characters long even for
        // an id that is all zero.
        text += code == 0 ? '\0' : static_cast<char>(0x40 + code);
    }
    return text;
}

bool edid_info::set_manufacturer_id(const std::string& id) {
    if (!has_bytes(manufacturer_offset, 2)) return false;
    uint16_t value = 0;
    // Each letter shifts the earlier ones up by five bits: "QAV" gives 17, 1 and 22, which is
    // 0x4436. Missing letters count as 0.
    for (size_t n = 0; n < 3; ++n) value = static_cast<uint16_t>(value << 5 | (n < id.size() ? letter_code(id[n]) : 0));
    bytes_[manufacturer_offset] = static_cast<uint8_t>(value >> 8);
    bytes_[manufacturer_offset + 1] = static_cast<uint8_t>(value & 0xFF);
    // The bytes are already written when this is false. "AB" reads back with a NUL as its third
    // character and so differs, and a longer id differs by its length.
    return get_manufacturer() == id;
}

size_t edid_info::find_product_name_descriptor() const {
    for (size_t offset = first_descriptor_offset; offset < descriptors_end; offset += descriptor_size) {
        if (!has_bytes(offset, descriptor_size)) break;
        // Only a display descriptor (bytes 0-1 zero) has a tag; byte 3 of a detailed timing is
        // part of its blanking and must not be taken for one.
        if (bytes_[offset] == 0 && bytes_[offset + 1] == 0 && bytes_[offset + 3] == product_name_tag) return offset;
    }
    // No descriptor starts below offset 54, so 0 cannot be mistaken for a found one.
    return 0;
}

std::string edid_info::get_product_name() const {
    const size_t offset = find_product_name_descriptor();
    if (offset == 0) return {};
    const auto payload = bytes_.begin() + static_cast<std::ptrdiff_t>(offset + descriptor_payload_offset);
    return std::string(payload, payload + descriptor_payload_size);
}

bool edid_info::set_product_name(const std::string& name) {
    const size_t offset = find_product_name_descriptor();
    if (offset == 0) return false;
    std::array<uint8_t, descriptor_payload_size> payload;
    payload.fill(' ');
    const size_t length = std::min(name.size(), descriptor_payload_size);
    std::copy_n(name.begin(), length, payload.begin());
    // "TV" is stored as the two letters, a line feed and ten spaces. A name of 13 characters or
    // more fills the payload and has no line feed.
    if (length < descriptor_payload_size) payload[length] = '\n';
    std::copy(payload.begin(), payload.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(offset + descriptor_payload_offset));
    return true;
}

bool edid_info::qavify() {
    if (!has_bytes(manufacturer_offset, 2)) return false;
    set_manufacturer_id(maker_id);
    const std::string name = get_product_name();
    if (name.empty()) return false;
    // The old payload is already 13 bytes, so the prefix pushes its last four out. A short name
    // keeps its own line feed, four places later. A second call adds the prefix again.
    return set_product_name(maker_name_prefix + name);
}

int edid_info::get_manufacture_year() const {
    // The test covers both the week and the year byte. A year byte of 30 gives 2020.
    if (!has_bytes(week_offset, 2) || bytes_[week_offset] == model_year_week) return 0;
    return bytes_[year_offset] + year_base;
}

int edid_info::get_model_year() const {
    if (!has_bytes(week_offset, 2) || bytes_[week_offset] != model_year_week) return 0;
    return bytes_[year_offset] + year_base;
}

std::vector<edid_mode> edid_info::get_established_timings() const {
    if (!has_bytes(established_offset, 3)) return {};
    return decode_established_timings(bytes_[established_offset], bytes_[established_offset + 1],
                                      bytes_[established_offset + 2]);
}

std::vector<cta_data_block> edid_info::get_cta_data_blocks(uint32_t k) const {
    if (k == 0 || !has_bytes(extension_count_offset, 1) || k > bytes_[extension_count_offset]) return {};
    const size_t start = block_size * size_t{k};
    if (!has_bytes(start, block_size) || bytes_[start] != cta861_tag) return {};
    const std::span<const uint8_t> block(bytes_.data() + start, block_size);
    // Byte 2 is the offset where the data blocks end; at 4 or less the list is empty.
    const size_t collection_end = block[2];
    std::vector<cta_data_block> found;
    for (size_t p = 4; p < collection_end;) {
        // Header and payload must lie within the block: p + length may reach byte 127, no further.
        if (p >= block_size) break;
        const uint8_t header = block[p];
        const size_t length = header & 0x1F;
        if (p + length >= block_size) break;
        cta_data_block data_block;
        data_block.block = k;
        data_block.offset = p;
        data_block.tag = static_cast<uint8_t>(header >> 5);
        data_block.code = data_block.tag;
        if (data_block.tag == extended_tag) data_block.code = 8u * (p + 1 < block_size ? block[p + 1] : 0) + 7;
        data_block.payload = block.subspan(p + 1, length);
        found.push_back(data_block);
        // One header byte plus the payload, so even an empty data block moves the walk on and the
        // loop must end.
        p += 1 + length;
    }
    return found;
}

std::vector<vic_timing> edid_info::get_vics() const {
    std::vector<vic_timing> vics;
    const uint32_t count = has_bytes(extension_count_offset, 1) ? bytes_[extension_count_offset] : 0;
    for (uint32_t k = 1; k <= count; ++k) {
        for (const cta_data_block& data_block : get_cta_data_blocks(k)) {
            if (data_block.tag != video_data_block_tag) continue;
            for (uint8_t svd : data_block.payload) {
                const uint8_t vic = svd_vic(svd);
                if (is_table_vic(vic)) vics.push_back(get_vic_timing(vic));
            }
        }
    }
    return vics;
}

bool edid_info::limit_vics(const std::vector<vic_timing>& keep) {
    if (!has_bytes(0, block_size)) return false;
    const auto is_kept = [&keep](uint8_t vic) {
        return std::any_of(keep.begin(), keep.end(), [vic](const vic_timing& t) { return t.vic == vic; });
    };
    const uint32_t count = bytes_[extension_count_offset];
    for (uint32_t k = 1; k <= count; ++k) {
        for (const cta_data_block& data_block : get_cta_data_blocks(k)) {
            if (data_block.tag != video_data_block_tag) continue;
            std::vector<uint8_t> kept;
            for (uint8_t svd : data_block.payload) {
                // The number is stored without the native flag: 0x90 is VIC 16 and goes back as
                // 0x10.
                if (is_kept(svd_vic(svd))) kept.push_back(svd_vic(svd));
            }
            // The padding keeps the data block at its old length, so the headers after it stay
            // where the walk expects them. It also clears the old descriptors left behind the kept
            // ones.
            kept.resize(data_block.payload.size(), 0);
            // The payloads are views into bytes_. Copying over bytes of the same count never
            // reallocates, so the remaining data blocks of this loop stay usable.
            std::copy(kept.begin(), kept.end(),
                      bytes_.begin() + static_cast<std::ptrdiff_t>(block_size * k + data_block.offset + 1));
        }
    }
    return true;
}

bool edid_info::limit_resolutions(const std::vector<vic_timing>& keep) {
    if (!has_bytes(0, block_size)) return false;
    // Only the safe VESA modes stay: 640x480 and 800x600 at 60 Hz, then 1024x768 at 60 Hz.
    bytes_[established_offset] = 0x21;
    // Bit 3 of byte 36 is the thirteenth mode of the established table, 1024x768 at 60 Hz; the
    // 0x21 before it sets the third and the eighth.
    bytes_[established_offset + 1] = 0x08;
    bytes_[established_offset + 2] = 0x00;
    // Clears bytes 40 to 53. The first standard timing in bytes 38 and 39 is kept.
    std::fill(bytes_.begin() + second_standard_timing_offset, bytes_.begin() + first_descriptor_offset, 0);
    return limit_vics(keep);
}

}  // namespace kelm::system
