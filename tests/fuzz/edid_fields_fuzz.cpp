// What the EDID window reads and writes of an EDID that a peer reported, over arbitrary bytes:
// the summary, the product code and serial number read and written back, and the hexadecimal
// text of the fields (the input's first line). Nothing may be read or written outside the bytes
// held, a number written reads back the same, and a summary of "OK" needs a valid EDID.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kelm/system/display_ui/edid_ui_fields.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using namespace kelm;
using system::edid_info;

constexpr size_t max_edid = 4 * edid_info::block_size;

void write_and_read_back(edid_info& edid, size_t offset, size_t size, uint32_t value) {
    const size_t before = edid.size();
    const bool written = system::write_edid_number(edid, offset, size, value);
    fuzz::require(edid.size() == before, "a number written that changed the EDID's size");
    const std::optional<uint32_t> read = system::read_edid_number(edid, offset, size);
    fuzz::require(written == read.has_value(), "a number written where it cannot be read, or the reverse");
    const uint32_t mask = size >= 4 ? 0xFFFFFFFFu : (1u << (8 * size)) - 1;
    fuzz::require(!read || *read == (value & mask), "a number that reads back otherwise");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > max_edid) return 0;
    fuzz::quiet_log();
    const std::string input = fuzz::as_text(data, size);
    const std::string typed = input.substr(0, input.find('\n'));
    edid_info edid(std::vector<uint8_t>(data, data + size));
    const system::edid_summary summary = system::summarise_edid(edid);
    fuzz::require(summary.checksum_word == "BAD" || edid.is_valid(), "an invalid EDID summarised as OK");
    const uint32_t value = system::parse_hex_number(typed).value_or(0x12345678);
    for (const size_t offset : {size_t{0}, system::edid_product_code_offset, system::edid_serial_number_offset,
                                size > 2 ? size - 2 : size_t{0}, size})
        for (const size_t width : {size_t{1}, size_t{2}, size_t{4}}) write_and_read_back(edid, offset, width, value);
    return 0;
}
