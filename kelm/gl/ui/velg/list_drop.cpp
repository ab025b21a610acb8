// A list as a drop target: payloads from elsewhere land on the row under the pointer.

#include <algorithm>

#include "kelm/gl/ui/velg/list.h"
#include "kelm/gl/ui/velg/list_item.h"

namespace kelm::velg {

std::vector<list_item*> list::get_row_items() const {
    std::vector<list_item*> found;
    for (item* row : items_) {
        if (row->get_kind() != kind_container) continue;
        const std::vector<item*> parts = static_cast<container*>(row)->get_items();
        const auto entry = std::ranges::find_if(parts, [](const item* part) { return dynamic_cast<const list_item*>(part); });
        if (entry != parts.end()) found.push_back(static_cast<list_item*>(*entry));
    }
    return found;
}

list_item* list::get_row_item_at(vec2i point) {
    item* hit = get_item_at(point, {false, true, true});
    const std::vector<list_item*> rows = get_row_items();
    const auto row = std::ranges::find(rows, hit);
    return row == rows.end() ? nullptr : *row;
}

bool list::accept_drop(const drag_data& drag, vec2i point) {
    if (is_internal(drag)) return false;
    return container::accept_drop(drag, point);
}

void list::drag_enter(const drag_data& drag, vec2i point) {
    internal_drag_ = false;
    container::drag_enter(drag, point);
    const list_item* under = drag_over_ ? get_row_item_at(drop_point_) : nullptr;
    for (list_item* row : get_row_items()) row->set_drag_over(row == under);
}

void list::drag_leave() {
    container::drag_leave();
    internal_drag_ = false;
    for (list_item* row : get_row_items()) row->set_drag_over(false);
}

void list::drop(const drag_data& drag, vec2i point) {
    if (match_drag(drag) != drag_match::none) {
        drop_point_ = point;
        const list_item* row = get_row_item_at(point);
        if (row && row->get_row_index() != -1) {
            event dropped = make_drop_event(0, drag, point);
            dropped.s_data = row->get_label();
            dropped.c_data = row->get_row_index();
            send_event(std::move(dropped));
        }
    }
    drag_leave();
}

}  // namespace kelm::velg
