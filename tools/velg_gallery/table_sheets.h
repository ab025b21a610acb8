#pragma once
// The gallery's sheets of tables in use: a table selecting rows, one selecting columns and one
// selecting cells, each free, with a row or cell under the pointer, with a selection and a
// sorted column, with a selection, and disabled.

#include <string>
#include <utility>
#include <vector>

#include "tools/velg_gallery/gallery_sheet.h"

namespace kelm::velg::gallery {

const std::vector<std::pair<std::string, widget_maker>>& table_sheets();

}  // namespace kelm::velg::gallery
