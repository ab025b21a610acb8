// A table as a drop target: its own selected rows find the place they would move to and move
// there when dropped; any other payload is taken as by any item. While they are dragged, the
// body scrolls when the pointer nears its top or bottom edge.

#include <algorithm>
#include <limits>

#include "kelm/gl/ui/velg/slider.h"
#include "kelm/gl/ui/velg/table.h"
#include "kelm/gl/ui/velg/velg_interface.h"

namespace kelm::velg {

bool table::is_row_move(const drag_data& drag) const {
    return drag.source == this && rows_movable_ && selects_rows(selection_.get_mode());
}

// Finds the gap for the dragged rows and leaves it in drop_row_, which the insertion line and drop
// then use. Values run from 0, before the first row, to the row count, after the last; hidden rows
// are passed over.
bool table::accept_drop(const drag_data& drag, vec2i point) {
    if (!is_row_move(drag)) return container::accept_drop(drag, point);
    const int y = point.y - get_body_offset().y;
    const std::vector<item*> rows = body_w_->get_items();
    drop_row_ = 0;
    for (int n = 0; n < static_cast<int>(rows.size()); ++n) {
        const item* row = rows[static_cast<size_t>(n)];
        if (!row->is_visible()) continue;
        // The row's middle decides: for a row at 40 with height 20, a pointer at 50 chooses the
        // gap before it, and one at 51 goes on to the next row.
        if (row->get_position().y + row->get_scroll_offset().y + row->get_height() / 2 >= y) {
            drop_row_ = n;
            break;
        }
        drop_row_ = n + 1;
    }
    return drop_row_ >= 0 && drop_row_ <= get_row_count();
}

void table::drag_enter(const drag_data& drag, vec2i point) {
    if (is_row_move(drag))
        drag_over_ = true;
    else
        container::drag_enter(drag, point);
}

void table::drag_leave() {
    drag_over_ = false;
    drop_row_ = -1;
}

// Uses the gap that accept_drop last stored rather than working it out from the point, then clears
// the drag state.
void table::drop(const drag_data& drag, vec2i point) {
    if (!is_row_move(drag)) {
        container::drop(drag, point);
        return;
    }
    if (drop_row_ >= 0 && drop_row_ <= get_row_count()) move_selected_rows(drop_row_);
    drag_leave();
}

void table::move_selected_rows(int target) {
    const int drop_row = target;
    std::vector<table_row*> moving;
    std::vector<item*> moving_headers;
    // Rows are gathered as pointers before anything moves, because positions shift with each move
    // and the selection is cleared below.
    for (const int row : selection_.get_selected_rows()) {
        table_row* cells = row_at(row);
        item* header = row_headers_w_->get_item_at_index(row);
        if (!cells || !header) continue;
        moving.push_back(cells);
        moving_headers.push_back(header);
    }
    const int last = body_w_->get_item_count() - 1;
    const auto move_child = [](container& parent, item* child, int from, int to) {
        parent.remove_item_at(from, false);
        parent.insert_item_at(to, child);
    };
    body_w_->lock_size();
    row_headers_w_->lock_size();
    for (size_t n = 0; n < moving.size(); ++n) {
        const std::vector<item*> rows = body_w_->get_items();
        const int at = static_cast<int>(std::find(rows.begin(), rows.end(), moving[n]) - rows.begin());
        // A row from above the gap leaves a hole that shifts the gap up by one. With A B C D E,
        // moving B and C to 4 puts B at 3 (A C D B E), target becomes 4 again, and C also goes to
        // 3, giving A D B C E. The test needs the row indexes from before the move.
        const int destination = moving[n]->get_row_index() >= drop_row ? target : target - 1;
        const int clamped = std::min(destination, last);
        if (at != clamped) {
            move_child(*body_w_, moving[n], at, clamped);
            // Headers are moved by position alone, so they must stand in the same order as the
            // body's rows.
            move_child(*row_headers_w_, row_headers_w_->get_item_at_index(at), at, clamped);
        }
        target = destination + 1;
    }
    cell_handle<table_selection> selection = get_selection();
    selection->clear();
    // Renumbering waits until every row has moved, since the loop above compares the old indexes;
    // the selection is then rebuilt from the new ones.
    for (int position = 0; position <= last; ++position) {
        table_row* cells = row_at(position);
        if (cells && cells->get_row_index() != position) cells->set_row_index(position);
    }
    for (table_row* cells : moving) selection->add_cell({cells->get_row_index(), 0});
    row_headers_w_->unlock_size(true);
    body_w_->unlock_size(true);
    event moved = make_selection_event(event_kind::rows_moved);
    // The gap as the caller gave it, not target, which the loop has advanced.
    moved.a_data = drop_row;
    send_event(std::move(moved));
    send_selection_event(event_kind::selection_changed);
    cells_dirty_ = true;
}

// Takes one step per call, and container_draw_children calls it on each draw during a row drag.
// With 50 rows a step is 0.002 of the slider's value.
void table::auto_scroll_on_drag() {
    slider* bar = body_w_->get_vertical_scroll_slider();
    if (!bar || !body_w_->is_v_scrolling()) return;
    const int band = column_header_height_;
    const int rows = get_row_count();
    // Without rows a step goes straight to the end.
    const double step = rows > 0 ? 0.1 / rows : std::numeric_limits<double>::infinity();
    const int y = velg_interface::instance().get_mouse_info().position.y - body_w_->get_absolute_position().y;
    double value = bar->get_value();
    if (y >= 0 && y < band)
        value -= step;
    else if (y <= body_w_->get_height() && y > body_w_->get_height() - band)
        value += step;
    else
        return;
    // The clamp also turns the infinite step of an empty table into the slider's minimum or
    // maximum.
    bar->set_value(std::clamp(value, bar->get_min_value(), bar->get_max_value()));
    bar->update_value_text();
    body_w_->compute_scroll_offsets();
}

}  // namespace kelm::velg
