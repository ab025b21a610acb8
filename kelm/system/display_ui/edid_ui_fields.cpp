/*
 * Reads and writes little-endian numbers inside an EDID's bytes, parses the hex text typed for
 * them, and sums up an EDID's version and checksum state. Both number functions pass one bounds
 * test first and give up without touching a byte when the range does not fit. Writing leaves the
 * stored checksum as it is, so a caller that changes a byte must repair it afterwards.
 */
#include "kelm/system/display_ui/edid_ui_fields.h"

#include <cctype>

namespace kelm::system {
namespace {

constexpr size_t checksum_offset = edid_info::block_size - 1;
constexpr size_t extension_count_offset = edid_info::block_size - 2;

bool holds(const edid_info& edid, size_t offset, size_t size) {
    // The subtraction is only reached when the offset fits, so it cannot wrap: 13 bytes, offset 12
    // and size 4 give 4 <= 1, false.
    return size <= sizeof(uint32_t) && offset <= edid.size() && size <= edid.size() - offset;
}

bool checksums_hold(const edid_info& edid) {
    if (!edid.is_valid()) return false;
    const uint32_t blocks = 1u + edid.bytes()[extension_count_offset];
    for (uint32_t k = 0; k < blocks; ++k)
        if (edid.block_checksum(k) != edid.bytes()[k * edid_info::block_size + checksum_offset]) return false;
    return true;
}

}  // namespace

edid_summary summarise_edid(const edid_info& edid) {
    edid_summary summary;
    summary.version = edid.get_version();
    if (summary.version.empty()) summary.version = "?";
    summary.checksum_word = checksums_hold(edid) ? "OK" : "BAD";
    if (edid.size() >= edid_info::block_size) summary.checksum_byte = edid.bytes()[checksum_offset];
    return summary;
}

std::optional<uint32_t> read_edid_number(const edid_info& edid, size_t offset, size_t size) {
    if (!holds(edid, offset, size)) return std::nullopt;
    uint32_t value = 0;
    // From the last byte down: 34 12 gives 0x12, then 0x1234.
    for (size_t n = size; n-- > 0;) value = (value << 8) | edid.bytes()[offset + n];
    return value;
}

bool write_edid_number(edid_info& edid, size_t offset, size_t size, uint32_t value) {
    if (!holds(edid, offset, size)) return false;
    for (size_t n = 0; n < size; ++n, value >>= 8) edid.bytes()[offset + n] = static_cast<uint8_t>(value & 0xFF);
    return true;
}

std::optional<uint32_t> parse_hex_number(const std::string& text) {
    size_t at = 0;
    // The prefix is skipped only before a digit, so "0x1F" gives 31 while "0xg" is read as 0.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
        std::isxdigit(static_cast<unsigned char>(text[2])))
        at = 2;
    if (at >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[at]))) return std::nullopt;
    uint32_t value = 0;
    for (; at < text.size() && std::isxdigit(static_cast<unsigned char>(text[at])); ++at) {
        const char digit = static_cast<char>(std::tolower(static_cast<unsigned char>(text[at])));
        value = (value << 4) | static_cast<uint32_t>(digit <= '9' ? digit - '0' : digit - 'a' + 10);
    }
    return value;
}

}  // namespace kelm::system
