#pragma once
// The extension-block sections of the EDID report (edid_report.h): the common head of every
// extension block, the full report of CTA-861 and DisplayID blocks, and one-line notes for the
// other kinds. A block that byte 126 does not announce, or that the data does not wholly hold,
// reads as 128 zero bytes; nothing is read outside its 128 bytes.

#include <cstdint>
#include <ostream>
#include <span>
#include <string>

#include "kelm/system/display/edid_info.h"

namespace kelm::system {

// One decoded DisplayID timing. pixel_clock is 64-bit: a 24-bit count of 10 kHz steps exceeds 32 bits in Hz.
struct displayid_timing {
    int32_t type = 0;  // 3 for Type I
    int32_t width = 0;
    int32_t height = 0;
    float refresh = 0;  // Hz
    uint64_t pixel_clock = 0;  // Hz
    bool preferred = false;
    bool stereo = false;
    bool stereo_always = false;
    bool interlaced = false;
    float aspect = 1;  // width to height
    int32_t h_active = 0;
    int32_t h_blank = 0;
    int32_t h_offset = 0;
    bool h_sync_positive = false;
    int32_t h_sync_width = 0;
    int32_t v_active = 0;
    int32_t v_blank = 0;
    int32_t v_offset = 0;
    bool v_sync_positive = false;
    int32_t v_sync_width = 0;
};

// The section of extension block k (1 to byte 126): number, checksum, tag, version, then the
// block's own report or a note for the kinds not decoded. An unknown tag also raises an
// assertion report.
void print_extension_block(const edid_info& edid, uint32_t k, std::ostream& out);
// The report of a CTA-861 block: flags, data blocks with their video descriptors, detailed timings.
void print_cta861_block(const edid_info& edid, uint32_t k, std::ostream& out);
// The report of a DisplayID block, its lines behind indent.
void print_displayid_block(const edid_info& edid, uint32_t k, std::ostream& out, const std::string& indent);

// One DisplayID data block: tag, revision, payload size and payload. A payload size beyond the
// bytes given is cut to them.
void print_displayid_data_block(std::span<const uint8_t> data_block, std::ostream& out, const std::string& indent);
// Decodes a 20-byte Type I detailed timing into timing; returns the bytes used, always 20.
int decode_displayid_timing(std::span<const uint8_t, 20> bytes, displayid_timing& timing);
void print_displayid_timing(const displayid_timing& timing, std::ostream& out, const std::string& indent);

// Name tables; a code not listed gives "Invalid".
std::string extension_block_name(uint8_t tag);
// By block code: the CTA-861 tag code, or 8 * extended tag code + 7.
std::string cta_data_block_name(uint32_t code);
std::string displayid_block_name(uint32_t code);

}  // namespace kelm::system
