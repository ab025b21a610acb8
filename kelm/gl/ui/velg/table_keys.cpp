// A table's keys: Up and Down walk a row selection (Shift extends it) and keep the row in view;
// Ctrl+A selects every row, column or cell of the mode.

#include "kelm/gl/ui/velg/table.h"
#include "kelm/gl/ui/velg/table_header.h"
#include "kelm/platform/window_messages.h"

namespace kelm::velg {

using kelm::platform::vk_down;
using kelm::platform::vk_up;

namespace {

constexpr int key_a = 'A';

}  // namespace

bool table::key_event(int virtual_key, int& key_state) {
    const bool handled = container::key_event(virtual_key, key_state);
    // The base container sees the key first and its answer is kept in handled. Any state but
    // pressed returns it at once, so a key's other states never move the selection.
    if (key_state != key_state_pressed) return handled;
    const key_modifier_state live = get_backend().modifier_keys();
    const int mode = selection_.get_mode();
    if (virtual_key == vk_up || virtual_key == vk_down) {
        // The walk needs the mode that holds many rows. In the other modes Up and Down leave the
        // selection alone and hand back the base container's answer.
        if (mode != table_selection_rows) return handled;
        cell_position cell = selection_.get_last_cell();
        if (virtual_key == vk_up && cell.row > 0) --cell.row;
        if (virtual_key == vk_down && cell.row + 1 < get_row_count()) ++cell.row;
        {
            // The handle lives only in this block, so it is gone before the event below is sent.
            // Both calls make the cell the last cell, from which the next Up or Down starts.
            cell_handle<table_selection> selection = get_selection();
            if (live.shift)
                selection->add_cell(cell);
            else
                selection->set_cell(cell);
        }
        send_selection_event(event_kind::selection_changed);
        scroll_to_row(cell.row);
        return true;
    }
    if (virtual_key != key_a || !live.control || live.shift || live.alt) return handled;
    std::vector<cell_position> cells;
    // A row counts as selected once one of its cells is recorded, so column 0 stands for the whole
    // row; likewise row 0 for a column.
    if (mode == table_selection_rows) {
        for (int row = 0; row < get_row_count(); ++row) cells.push_back({row, 0});
    } else if (mode == table_selection_columns) {
        for (int column = 0; column < get_column_count(); ++column) cells.push_back({0, column});
    } else if (mode == table_selection_cells) {
        for (int row = 0; row < get_row_count(); ++row)
            for (int column = 0; column < get_column_count(); ++column) cells.push_back({row, column});
    }
    // Nothing is gathered in the single-entry, none and recorded modes or in a table without rows
    // or columns; the selection then stays and no event goes out.
    if (cells.empty()) return handled;
    get_selection()->set_cells(cells);
    send_selection_event(event_kind::selection_changed);
    return true;
}

void table::scroll_to_row(int row) {
    if (!body_w_->is_v_scrolling()) return;
    const table_header* header = header_at(row, false);
    container::ensure_row_visible(body_w_, row, header ? header->get_height() : 0, spacing_);
}

}  // namespace kelm::velg
