#pragma once
// table_selection: the selected cells of a table, kept both by row and by column, with the mode
// that says whether rows, columns or cells are selected and whether one or many.

#include <map>
#include <set>

namespace kelm::velg {

// A cell's place: row, column (-1 for a header's own row or column).
struct cell_position {
    int row = 0;
    int column = 0;
    bool operator==(const cell_position&) const = default;
};

// Selection modes: 1 and 2 rows, 3 and 4 columns, 5, 6 and 7 cells; 1, 3 and 5 keep one entry.
inline constexpr int table_selection_none = 0;

class table_selection {
public:
    // Adds the cell, after clearing the selection in the single-entry modes.
    void add_cell(cell_position cell);

    int get_mode() const { return selection_mode_; }
    void set_mode(int mode) { selection_mode_ = mode; }
    cell_position get_last_cell() const { return last_cell_; }
    const std::map<int, std::set<int>>& get_columns_by_row() const { return columns_by_row_; }
    const std::map<int, std::set<int>>& get_rows_by_column() const { return rows_by_column_; }
    bool is_modified() const { return modified_; }
    void set_modified(bool modified) { modified_ = modified; }

private:
    void clear();

    int selection_mode_ = table_selection_none;
    cell_position last_cell_;
    std::map<int, std::set<int>> columns_by_row_;
    std::map<int, std::set<int>> rows_by_column_;
    bool modified_ = true;
};

}  // namespace kelm::velg
