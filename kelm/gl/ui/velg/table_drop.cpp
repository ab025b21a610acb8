// A table as a drop target: its own selected rows find the place they would move to; any other
// payload is taken as by any item.

#include "kelm/gl/ui/velg/table.h"

namespace kelm::velg {

bool table::is_row_move(const drag_data& drag) const {
    const int mode = selection_.get_mode();
    return drag.source == this && rows_movable_ && (mode == 1 || mode == 2);
}

bool table::accept_drop(const drag_data& drag, vec2i point) {
    if (!is_row_move(drag)) return container::accept_drop(drag, point);
    const int y = point.y - get_body_offset().y;
    const std::vector<item*> rows = body_w_->get_items();
    drop_row_ = 0;
    for (int n = 0; n < static_cast<int>(rows.size()); ++n) {
        const item* row = rows[static_cast<size_t>(n)];
        if (!row->is_visible()) continue;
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

void table::drop(const drag_data& drag, vec2i point) {
    if (!is_row_move(drag)) {
        container::drop(drag, point);
        return;
    }
    // The rows themselves move with the table's row operations; the drop ends the marker.
    drag_leave();
}

}  // namespace kelm::velg
