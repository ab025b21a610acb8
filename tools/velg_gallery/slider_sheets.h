#pragma once
// The gallery's sheets of the value widgets: the slider in its looks (track, vertical, value bar,
// a container's scroll bar), the two-axis and timecode sliders, the range selector with markers,
// the time bar with its current and reference times, and the three sliders with their value
// editors open.

#include <string>
#include <utility>
#include <vector>

#include "tools/velg_gallery/gallery_sheet.h"

namespace kelm::velg::gallery {

const std::vector<std::pair<std::string, widget_maker>>& slider_sheets();

}  // namespace kelm::velg::gallery
