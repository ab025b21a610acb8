#pragma once
// table_selection: the selected cells of a table, kept both by row and by column, with the mode
// that says whether rows, columns or cells are selected and whether one or many.

#include <cstddef>
#include <map>
#include <set>
#include <vector>

namespace kelm::velg {

// A cell's place: row, column (-1 for a header's own row or column).
struct cell_position {
    int row = 0;
    int column = 0;
    bool operator==(const cell_position&) const = default;
};

// Selection modes: 1 and 2 rows, 3 and 4 columns, 5 and 6 cells, 7 cells recorded without being
// shown; 1, 3 and 5 keep one entry.
inline constexpr int table_selection_none = 0;
inline constexpr int table_selection_single_row = 1;
inline constexpr int table_selection_rows = 2;
inline constexpr int table_selection_single_column = 3;
inline constexpr int table_selection_columns = 4;
inline constexpr int table_selection_single_cell = 5;
inline constexpr int table_selection_cells = 6;
inline constexpr int table_selection_recorded = 7;

inline bool selects_rows(int mode) { return mode == table_selection_single_row || mode == table_selection_rows; }
inline bool selects_columns(int mode) {
    return mode == table_selection_single_column || mode == table_selection_columns;
}
inline bool selects_cells(int mode) { return mode == table_selection_single_cell || mode == table_selection_cells; }

// Every operation but the queries marks the selection modified.
class table_selection {
public:
    // Adds the cell, after clearing the selection in the single-entry modes; it becomes the
    // last cell, the anchor of a range.
    void add_cell(cell_position cell);
    void add_cells(const std::vector<cell_position>& cells);
    // The cell alone, whatever the mode; it becomes the last cell.
    void set_cell(cell_position cell);
    // These cells alone (the single-entry modes keep the last); the last cell is the last added.
    void set_cells(const std::vector<cell_position>& cells);
    // Nothing selected; the last cell back to (0, 0).
    void clear();
    // In the row modes the whole row goes, in the column modes the whole column, else the cell.
    void remove_cell(cell_position cell);

    // What the mode counts as selected: the row, the column or the exact cell; nothing in modes
    // 0 and 7.
    bool is_selected(cell_position cell) const;
    bool contains_cell(cell_position cell) const;
    bool is_empty() const { return columns_by_row_.empty(); }
    std::vector<int> get_selected_rows() const;
    std::vector<int> get_selected_columns() const;
    // By row, then by column.
    std::vector<cell_position> get_selected_cells() const;
    // How many cells are selected.
    std::size_t get_cell_count() const;

    int get_mode() const { return selection_mode_; }
    void set_mode(int mode) { selection_mode_ = mode; }
    cell_position get_last_cell() const { return last_cell_; }
    const std::map<int, std::set<int>>& get_columns_by_row() const { return columns_by_row_; }
    const std::map<int, std::set<int>>& get_rows_by_column() const { return rows_by_column_; }
    bool is_modified() const { return modified_; }
    void set_modified(bool modified) { modified_ = modified; }

private:
    // Empties both maps; the last cell and the modified flag stay.
    void empty_maps();
    void insert(cell_position cell);

    int selection_mode_ = table_selection_none;
    cell_position last_cell_;
    std::map<int, std::set<int>> columns_by_row_;
    std::map<int, std::set<int>> rows_by_column_;
    bool modified_ = true;
};

}  // namespace kelm::velg
