#pragma once
// The gallery's scenes of lists in use: a flat list with a selected row and extra text columns,
// a tree with folded and unfolded parents and a multiple selection, and a tree whose selected
// row is being dragged between two other rows (the insertion bar and the drag icon).

#include "tools/velg_gallery/gallery_sheet.h"

namespace kelm::velg::gallery {

void flat_list_scene(widget& sheet);
void tree_list_scene(widget& sheet);
void list_drag_scene(widget& sheet);

}  // namespace kelm::velg::gallery
