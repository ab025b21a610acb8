#pragma once
// The gallery's sheets and scenes of combos and tab widgets: a combo showing its entry and a tab
// widget with pages in each state, and both in use: the drop-down open (downward, filtered by
// typed text, upward near the bottom edge), a tab row that overflows into its arrows, and a page
// torn off into a window of its own.

#include <string>
#include <utility>
#include <vector>

#include "tools/velg_gallery/gallery_sheet.h"

namespace kelm::velg::gallery {

const std::vector<std::pair<std::string, widget_maker>>& combo_tab_sheets();

const std::vector<gallery_scene>& combo_tab_scenes();

}  // namespace kelm::velg::gallery
