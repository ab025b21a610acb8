#pragma once
// What the EDID window shows of an EDID besides its modes, and the numbers it edits in place:
// the summary's version and checksum state, the little-endian product code and serial number,
// and the hexadecimal text the operator types for them. Every read and write stays inside the
// bytes held, however short the EDID.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "kelm/system/display/edid_info.h"

namespace kelm::system {

inline constexpr size_t edid_product_code_offset = 10;
inline constexpr size_t edid_serial_number_offset = 12;

struct edid_summary {
    std::string version;        // "1.3"; "?" when the EDID does not hold it
    std::string checksum_word;  // "OK" or "BAD"
    uint8_t checksum_byte = 0;  // the base block's stored checksum; 0 without a whole base block
};

// "OK" needs a valid EDID whose every block carries the checksum its bytes call for.
edid_summary summarise_edid(const edid_info& edid);

// The little-endian number of `size` bytes (at most 4) at `offset`; none when the EDID does not
// hold them all.
std::optional<uint32_t> read_edid_number(const edid_info& edid, size_t offset, size_t size);
// Writes the low `size` bytes of the value there; false, with nothing written, when the EDID
// does not hold them all.
bool write_edid_number(edid_info& edid, size_t offset, size_t size, uint32_t value);

// The hexadecimal number at the start of the text, after an optional "0x" or "0X", in 32 bits
// (higher digits are dropped); none when the text starts with no digit.
std::optional<uint32_t> parse_hex_number(const std::string& text);

}  // namespace kelm::system
