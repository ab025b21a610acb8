#include "kelm/gl/ui/velg/table_selection.h"

namespace kelm::velg {

void table_selection::add_cell(cell_position cell) {
    if (selection_mode_ == 1 || selection_mode_ == 3 || selection_mode_ == 5) clear();
    columns_by_row_[cell.row].insert(cell.column);
    rows_by_column_[cell.column].insert(cell.row);
    last_cell_ = cell;
    modified_ = true;
}

void table_selection::clear() {
    columns_by_row_.clear();
    rows_by_column_.clear();
    modified_ = true;
}

}  // namespace kelm::velg
