// The EDID model over arbitrary bytes: every query, every edit and the full report, before and
// after the edits. Nothing may be read outside the bytes held; edits keep the size, and
// checksums once repaired are what block_checksum says they must be.

#include <cstdint>
#include <sstream>
#include <vector>

#include "kelm/system/display/edid_info.h"
#include "kelm/system/display/edid_report.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using namespace kelm;
using system::edid_info;

// Byte 126 announces at most 255 extension blocks.
constexpr size_t max_edid = 257 * edid_info::block_size;

std::string report(const edid_info& edid) {
    std::ostringstream out;
    system::print_edid(edid, out);
    return out.str();
}

void query(const edid_info& edid) {
    edid.check_header();
    edid.is_valid();
    edid.get_version();
    edid.get_manufacturer();
    edid.get_product_name();
    edid.get_manufacture_year();
    edid.get_model_year();
    edid.get_established_timings();
    edid.get_vics();
    const uint8_t* begin = edid.bytes().data();
    const uint8_t* end = begin + edid.size();
    for (uint32_t k = 0; k <= 255; ++k) {
        edid.block_checksum(k);
        for (const auto& block : edid.get_cta_data_blocks(k))
            fuzz::require(block.payload.empty() || (block.payload.data() >= begin &&
                                                    block.payload.data() + block.payload.size() <= end),
                          "a CTA data block outside the EDID's bytes");
    }
    std::string text;
    edid.to_text(text, ' ');
    report(edid);
}

// Every edit, each on the result of the one before, with arguments taken from the EDID itself.
void edit(edid_info& edid) {
    const size_t size = edid.size();
    const std::vector<system::vic_timing> vics = edid.get_vics();
    const std::vector<system::vic_timing> half(vics.begin() + static_cast<std::ptrdiff_t>(vics.size() / 2), vics.end());
    edid.set_manufacturer_id(edid.get_manufacturer());
    edid.set_product_name(edid.get_product_name() + "-edited");
    edid.qavify();
    edid.limit_vics(half);
    edid.limit_resolutions({vics.begin(), vics.begin() + static_cast<std::ptrdiff_t>(vics.size() / 2)});
    fuzz::require(edid.size() == size, "an edit that changed the EDID's size");

    if (!edid.fix_checksums()) return;
    const uint32_t blocks = edid.bytes()[126];
    for (uint32_t k = 0; k <= blocks; ++k)
        fuzz::require(edid.block_checksum(k) == edid.bytes()[k * edid_info::block_size + 127],
                      "a repaired checksum that differs from the one the block must carry");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > max_edid) return 0;
    fuzz::quiet_log();
    edid_info edid(std::vector<uint8_t>(data, data + size));
    query(edid);
    edit(edid);
    query(edid);
    return 0;
}
