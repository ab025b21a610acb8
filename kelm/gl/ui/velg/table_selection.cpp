/*
 * Keeps the selected cells in two mirrored maps, row to columns and column to rows, so that
 * questions by row and by column are both lookups. Additions go through insert and removals clean
 * both maps, which must always describe the same cells. A row or column whose set runs empty is
 * dropped, so the maps' keys are exactly the selected rows and columns. The mode decides how much
 * an addition keeps, how much a removal takes and what counts as selected.
 */
#include "kelm/gl/ui/velg/table_selection.h"

namespace kelm::velg {
namespace {

bool keeps_one_entry(int mode) {
    return mode == table_selection_single_row || mode == table_selection_single_column ||
           mode == table_selection_single_cell;
}

// The map's order makes the result ascending and free of duplicates.
std::vector<int> keys_of(const std::map<int, std::set<int>>& by_key) {
    std::vector<int> keys;
    keys.reserve(by_key.size());
    for (const auto& entry : by_key) keys.push_back(entry.first);
    return keys;
}

// Takes `value` out of every set of the map, dropping the sets it leaves empty.
void erase_everywhere(std::map<int, std::set<int>>& by_key, int value) {
    for (auto entry = by_key.begin(); entry != by_key.end();) {
        entry->second.erase(value);
        // erase hands back the next entry; stepping on from an erased iterator would be undefined.
        entry = entry->second.empty() ? by_key.erase(entry) : std::next(entry);
    }
}

void erase_pair(std::map<int, std::set<int>>& by_key, int key, int value) {
    const auto entry = by_key.find(key);
    if (entry == by_key.end()) return;
    entry->second.erase(value);
    // An empty set left behind would keep its row or column listed as selected and make is_empty
    // answer false.
    if (entry->second.empty()) by_key.erase(entry);
}

}  // namespace

void table_selection::insert(cell_position cell) {
    columns_by_row_[cell.row].insert(cell.column);
    rows_by_column_[cell.column].insert(cell.row);
    modified_ = true;
}

void table_selection::add_cell(cell_position cell) {
    if (keeps_one_entry(selection_mode_)) clear();
    insert(cell);
    // Set after clear(), which puts the last cell back to (0, 0).
    last_cell_ = cell;
}

void table_selection::add_cells(const std::vector<cell_position>& cells) {
    for (const cell_position cell : cells) add_cell(cell);
}

void table_selection::set_cell(cell_position cell) {
    empty_maps();
    insert(cell);
    last_cell_ = cell;
}

void table_selection::set_cells(const std::vector<cell_position>& cells) {
    // With an empty list this empties the selection but keeps the last cell, unlike clear().
    empty_maps();
    add_cells(cells);
}

void table_selection::empty_maps() {
    columns_by_row_.clear();
    rows_by_column_.clear();
}

void table_selection::clear() {
    empty_maps();
    last_cell_ = {};
    modified_ = true;
}

void table_selection::remove_cell(cell_position cell) {
    if (selects_rows(selection_mode_)) {
        // Removing (2, 1) in a row mode drops row 2 with all its columns, then takes 2 out of
        // every column's set so that the maps still agree.
        columns_by_row_.erase(cell.row);
        erase_everywhere(rows_by_column_, cell.row);
    } else if (selects_columns(selection_mode_)) {
        rows_by_column_.erase(cell.column);
        erase_everywhere(columns_by_row_, cell.column);
    } else {
        erase_pair(columns_by_row_, cell.row, cell.column);
        erase_pair(rows_by_column_, cell.column, cell.row);
    }
    last_cell_ = cell;
    modified_ = true;
}

bool table_selection::is_selected(cell_position cell) const {
    // One recorded cell is enough: after adding (4, 0) in a row mode, (4, 7) counts as selected
    // too.
    if (selects_rows(selection_mode_)) return columns_by_row_.contains(cell.row);
    if (selects_columns(selection_mode_)) return rows_by_column_.contains(cell.column);
    if (selects_cells(selection_mode_)) return contains_cell(cell);
    return false;
}

bool table_selection::contains_cell(cell_position cell) const {
    const auto row = columns_by_row_.find(cell.row);
    return row != columns_by_row_.end() && row->second.contains(cell.column);
}

std::vector<int> table_selection::get_selected_rows() const {
    return keys_of(columns_by_row_);
}

std::vector<int> table_selection::get_selected_columns() const {
    return keys_of(rows_by_column_);
}

std::vector<cell_position> table_selection::get_selected_cells() const {
    std::vector<cell_position> cells;
    cells.reserve(get_cell_count());
    for (const auto& [row, columns] : columns_by_row_)
        for (const int column : columns) cells.push_back({row, column});
    return cells;
}

std::size_t table_selection::get_cell_count() const {
    std::size_t count = 0;
    for (const auto& entry : columns_by_row_) count += entry.second.size();
    return count;
}

}  // namespace kelm::velg
