#pragma once
// The EDID of one display as raw bytes in 128-byte blocks, with the tests, queries and edits of
// the base block and of CTA-861 extension blocks. Files and text forms are in edid_file.h, the
// readable report in edid_report.h, the VIC table in vic_timing.h.
//
// Every read and write stays inside the bytes held: a field that the data does not wholly cover
// reads as empty (empty text, 0, empty list) and an edit that needs it returns false and changes
// nothing. No edit updates a checksum; call fix_checksums afterwards.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "kelm/system/display/edid_mode.h"
#include "kelm/system/display/vic_timing.h"

namespace kelm::system {

// One data block of a CTA-861 extension block, as the walk over its data block collection finds it.
struct cta_data_block {
    uint32_t block = 0;            // extension block number, 1 to byte 126
    size_t offset = 0;             // of the header byte, from the start of the extension block
    uint8_t tag = 0;               // tag code, bits 7-5 of the header
    uint32_t code = 0;             // the tag code, or 8 * extended tag + 7 for tag code 7
    std::span<const uint8_t> payload;  // the bytes after the header; for tag 7 the extended tag comes first
};

class edid_info {
public:
    static constexpr size_t block_size = 128;
    static constexpr std::array<uint8_t, 8> fixed_header = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    static constexpr size_t first_descriptor_offset = 54;
    static constexpr size_t descriptor_size = 18;
    static constexpr uint8_t cta861_tag = 0x02;
    static constexpr uint8_t video_data_block_tag = 2;

    edid_info() = default;
    explicit edid_info(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

    const std::vector<uint8_t>& bytes() const { return bytes_; }
    std::vector<uint8_t>& bytes() { return bytes_; }
    size_t size() const { return bytes_.size(); }
    bool empty() const { return bytes_.empty(); }
    bool operator==(const edid_info&) const = default;

    // Non-zero length, a multiple of 128, and the eight header bytes 00 FF FF FF FF FF FF 00.
    bool check_header() const;
    // What a display can be given as an override: check_header holds and every extension block
    // that byte 126 announces is present.
    bool is_valid() const;

    // The checksum byte that block k must carry (0-255), or 256 when block k is not wholly present.
    int block_checksum(uint32_t k) const;
    // Repairs byte 127 of the base block and of every extension block that byte 126 announces.
    // False when one of them is missing (those present are repaired all the same), and when
    // there is no whole base block.
    bool fix_checksums();

    // Bytes 18 and 19: "1.3". Empty when the EDID is shorter.
    std::string get_version() const;
    // Three characters from the 5-bit letter codes of bytes 8-9 (code 0 gives the character 0).
    // Empty when the EDID is shorter.
    std::string get_manufacturer() const;
    // Writes the first three characters (A to _, else code 0) into bytes 8-9; true when the id
    // reads back as the text. False with nothing written when the EDID is shorter than 10 bytes.
    bool set_manufacturer_id(const std::string& id);

    // The 13 payload bytes of the first product-name descriptor, untrimmed; empty when there is none.
    std::string get_product_name() const;
    // Writes up to 13 characters, a line feed after a shorter name, spaces after that; false when
    // the EDID has no product-name descriptor.
    bool set_product_name(const std::string& name);
    // Marks the EDID as the maker's own: manufacturer id "QAV", then "QAV|" in front of the
    // product name. False when there are no bytes 8-9 (nothing written) or no product name
    // (the id stays written).
    bool qavify();

    // Byte 17 + 1990 when byte 16 is a week (not 255), else 0.
    int get_manufacture_year() const;
    // Byte 17 + 1990 when byte 16 is 255, else 0.
    int get_model_year() const;

    // Established timings I and II of bytes 35-37.
    std::vector<edid_mode> get_established_timings() const;

    // The data blocks of CTA-861 extension block k (1 to byte 126), in order; empty when block k
    // is not present or not a CTA-861 block. A data block running past the end of its extension
    // block ends the walk there. The payloads point into this EDID's bytes.
    std::vector<cta_data_block> get_cta_data_blocks(uint32_t k) const;

    // The VICs of every short video descriptor, in order, VICs 1-127 and 193-219 only; duplicates stay.
    std::vector<vic_timing> get_vics() const;
    // Rewrites every video data block to hold only the VICs listed in keep (compared by number),
    // in their order and without the native flag, zero-filled to its length. False when there
    // is no whole base block.
    bool limit_vics(const std::vector<vic_timing>& keep);
    // The "-limit-vic" edit: established timings become 640x480, 800x600 and 1024x768 at 60 Hz,
    // standard timings 2 to 8 are cleared, then limit_vics. False with nothing changed when there
    // is no whole base block.
    bool limit_resolutions(const std::vector<vic_timing>& keep);

    // Files and text forms, defined in edid_file.cpp.
    // Reads a raw EDID (it starts with the header) or a hex text dump (it starts with "00 FF FF").
    bool load_file(const std::string& path);
    // Raw bytes for ".bin" and ".hex", one line of hex text otherwise, written to a temporary
    // beside the file and renamed over it. False for an empty EDID or a failed write, either of
    // which leaves any existing file untouched.
    bool save_file(const std::string& path) const;
    // Every byte as two lower-case hex digits joined by the separator.
    bool to_text(std::string& text, char separator) const;

private:
    // The bytes [offset, offset + count) when the data holds them all.
    bool has_bytes(size_t offset, size_t count) const;
    // Offset of the first of the four base-block descriptors that is wholly present and carries
    // the product-name tag; 0 when there is none.
    size_t find_product_name_descriptor() const;

    std::vector<uint8_t> bytes_;
};

}  // namespace kelm::system
