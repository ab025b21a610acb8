/*
 * Turns a Mosaic grid into a list of display positions and picks marker colours from the hue
 * circle. The grid is walked row by row, each cell's display index is looked up in display_order,
 * and the list is sorted at the end, so it follows display indices rather than grid positions.
 */
#include "kelm/system/display/display_identification.h"

#include <algorithm>

#include "kelm/log.h"

namespace kelm::system {

basic_displays_ident_data make_displays_ident_data(bool show, const basic_mosaic_data& layout,
                                                   const std::vector<basic_display_data>& displays) {
    basic_displays_ident_data request;
    if (!show) return request;
    // This counts the displays passed in, which may differ from the number of entries made below.
    request.max_displays = static_cast<uint32_t>(displays.size());
    const std::vector<uint32_t>& order = layout.display_order;
    // Cells past the end of the order are never reached, so a peer's huge row count costs nothing.
    for (uint64_t r = 0; r < layout.topo_rows && r * layout.topo_cols < order.size(); ++r) {
        for (uint64_t c = 0; c < layout.topo_cols; ++c) {
            // With 3 columns, row 1 and column 2 give k = 5, and the Mosaic corner is (2 *
            // display_w, display_h).
            const uint64_t k = r * layout.topo_cols + c;
            if (k >= order.size()) break;
            const uint32_t i = order[k];
            if (i >= displays.size()) {
                KELM_ASSERT(false, "Invalid display info index");
                continue;
            }
            // Unsigned products wrap instead of overflowing.
            request.displays.push_back({i, displays[i].x, displays[i].y,
                                        static_cast<int32_t>(static_cast<uint32_t>(c) * layout.display_w),
                                        static_cast<int32_t>(static_cast<uint32_t>(r) * layout.display_h)});
        }
    }
    sort_display_ident_entries(request.displays);
    return request;
}

void sort_display_ident_entries(std::vector<basic_display_ident_data>& entries) {
    std::sort(entries.begin(), entries.end(),
              [](const basic_display_ident_data& a, const basic_display_ident_data& b) {
                  return a.display_idx < b.display_idx;
              });
}

rgba_color hue_color(uint32_t index, uint32_t count, double alpha) {
    double h = count == 0 ? 0.0 : static_cast<double>(static_cast<float>(index) / static_cast<float>(count)) * 360.0;
    // An angle of 359.5 or more counts as a full turn: index 999 of 1000 gives 359.64 and so red.
    if (static_cast<int64_t>(h + 0.5) == 360) h = 0;
    // A sector spans 60 degrees and f is the position inside it. Index 1 of 4 gives 90 degrees, so
    // s = 1.5, sector 1, f = 0.5 and the colour {0.5, 1, 0}.
    const double s = static_cast<double>(static_cast<int64_t>(h) % 360) / 60.0;
    const int64_t sector = static_cast<int64_t>(s);
    const double f = s - static_cast<double>(sector);
    switch (sector) {
        case 0: return {1, f, 0, alpha};
        case 1: return {1 - f, 1, 0, alpha};
        case 2: return {0, 1, f, alpha};
        case 3: return {0, 1 - f, 1, alpha};
        case 4: return {f, 0, 1, alpha};
        default: return {1, 0, 1 - f, alpha};
    }
}

}  // namespace kelm::system
