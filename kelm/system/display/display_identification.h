#pragma once
// Display identification: which display sits where in a Mosaic layout, and the colour that marks
// each display. mosaic_control::identify_displays shows the result on the overlays.

#include <cstdint>
#include <vector>

#include "kelm/system/display/display_records.h"
#include "kelm/system/display/ident_overlay.h"

namespace kelm::system {

// With show false, the request that hides the identification. Otherwise one entry per grid cell
// of the layout, row by row, each with its display's desktop corner and its corner inside the
// Mosaic surface, sorted by display index; a row ends where display_order ends, and an index
// past the displays is skipped with an assertion.
basic_displays_ident_data make_displays_ident_data(bool show, const basic_mosaic_data& layout,
                                                   const std::vector<basic_display_data>& displays);

// Orders identification entries by display index.
void sort_display_ident_entries(std::vector<basic_display_ident_data>& entries);

// The colour at index / count of the hue circle, cut to whole degrees, at full saturation and
// value: index 0 is red, count / 3 green, 2 * count / 3 blue. A count of 0 gives red.
rgba_color hue_color(uint32_t index, uint32_t count, double alpha);

}  // namespace kelm::system
