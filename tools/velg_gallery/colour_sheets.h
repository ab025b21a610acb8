#pragma once
// The gallery's scenes of the colour picker (both forms, a grey, a colour picked with the
// pointer), of icons (placeholder, stretched, fitted and flipped images) and of lines (plain,
// thick, vertical, in their own colour, with the grip of a draggable one).

#include <vector>

#include "tools/velg_gallery/gallery_sheet.h"

namespace kelm::velg::gallery {

const std::vector<gallery_scene>& colour_scenes();

}  // namespace kelm::velg::gallery
