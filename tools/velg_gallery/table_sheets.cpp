#include "tools/velg_gallery/table_sheets.h"

#include "kelm/gl/ui/velg/table.h"
#include "kelm/gl/ui/velg/table_header.h"

namespace kelm::velg::gallery {
namespace {

constexpr int rows = 5;
constexpr int columns = 2;
constexpr int row_height = 16;

// A small table of the selection mode in the state: the pointer state lights the row (rows
// mode) or the cell it rests on, the pressed state also sorts the first column.
item* make_table(widget_state state, int mode, const std::vector<cell_position>& selection) {
    auto* shown = new table("Table", 1);
    shown->set_dimensions(rows, columns);
    shown->set_row_header_width(20);
    shown->set_column_header_height(18);
    shown->set_sortable_headers(true);
    const char* titles[] = {"Name", "Size"};
    for (int column = 0; column < columns; ++column) {
        auto header = shown->get_column_header(column);
        header->set_label(titles[column]);
        // As narrow as the title and the sort indicator allow.
        header->set_width(0);
    }
    for (int row = 0; row < rows; ++row) {
        auto header = shown->get_row_header(row);
        header->set_height(row_height);
        header->set_label(std::to_string(row + 1));
        shown->get_cell(row, 0)->set_label("clip" + std::to_string(row));
        shown->get_cell(row, 1)->set_label(std::to_string((row + 1) * 12) + "k");
    }
    shown->get_selection()->set_mode(mode);
    if (state == widget_state::pressed || state == widget_state::on) shown->get_selection()->set_cells(selection);
    if (state == widget_state::pressed) shown->get_column_header(0)->set_sort_state(1);
    shown->rebuild_cells();
    if (state == widget_state::hover) shown->get_cell(2, 1)->mouse_in({2, 2});
    if (state == widget_state::disabled) shown->set_enabled(false);
    return shown;
}

}  // namespace

const std::vector<std::pair<std::string, widget_maker>>& table_sheets() {
    static const std::vector<std::pair<std::string, widget_maker>> sheets{
        {"table_rows",
         [](widget_state s) { return make_table(s, table_selection_rows, {{1, 0}, {2, 0}, {3, 0}}); }},
        {"table_columns", [](widget_state s) { return make_table(s, table_selection_columns, {{0, 1}}); }},
        {"table_cells",
         [](widget_state s) { return make_table(s, table_selection_cells, {{0, 0}, {1, 1}, {3, 1}}); }},
    };
    return sheets;
}

}  // namespace kelm::velg::gallery
