// A list as a drop target: its own rows move inside it (between rows, or onto a row with Ctrl)
// with their subtrees, the hovered folded row unfolds after a while, and the list scrolls near
// its edges; payloads from elsewhere land on the row under the pointer.

#include <algorithm>

#include "kelm/gl/ui/velg/list.h"
#include "kelm/gl/ui/velg/list_item.h"
#include "kelm/gl/ui/velg/slider.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/log.h"
#include "kelm/timing/clock.h"

namespace kelm::velg {
namespace {

// When an internal drag over any list entered it or last moved; a folded row unfolds once the
// pointer has rested on it longer than the delay.
uint64_t hover_start_ms = 0;
constexpr uint64_t unfold_delay_ms = 500;

}  // namespace

// Ctrl is read afresh at each call, so pressing or releasing it in mid-drag switches between the
// two kinds of drop. That is why drop_inside repeats the checks already made in accept_drop.
bool list::drops_onto_rows() const {
    return drop_on_items_ && get_backend().modifier_keys().control;
}

int list::get_row_at(vec2i point) {
    const item* hit = get_item_at(point, {false, true, true});
    for (int row = 0; row < get_row_count(); ++row)
        if (hit && get_list_item(row) == hit) return row;
    return -1;
}

// A row can take the selection as children only if it exists and lies outside each selected
// subtree; otherwise a subtree would end up inside itself.
bool list::is_free_of_selection(int row) const {
    return get_list_item(row) && !is_selected(row) && has_no_selected_ancestor(row);
}

bool list::has_no_selected_ancestor(int row) const {
    const list_item* entry = get_list_item(row);
    if (!entry) return true;
    // Walk up through the shallower rows before it: each is the nearest ancestor of its depth.
    int depth = entry->get_depth();
    // The row's own selection is not tested. For the last of four rows with depths 0, 1, 2, 1, the
    // rows of depth 2 and 1 are skipped as not shallower, the first row is tested, and its depth 0
    // ends the walk.
    for (int above = row - 1; above >= 0 && depth > 0; --above) {
        const list_item* candidate = get_list_item(above);
        if (!candidate || candidate->get_depth() >= depth) continue;
        if (candidate->get_value()) return false;
        depth = candidate->get_depth();
    }
    return true;
}

bool list::accept_drop(const drag_data& drag, vec2i point) {
    if (!is_internal(drag)) return container::accept_drop(drag, point);
    if (drops_onto_rows()) return is_free_of_selection(get_row_at(point));
    return has_no_selected_ancestor(get_drop_index(point).row);
}

void list::drag_enter(const drag_data& drag, vec2i point) {
    internal_drag_ = false;
    if (is_internal(drag)) {
        // Both tests need the values of the previous call, so they come before drop_point_ and
        // drag_over_ are overwritten. A resting pointer leaves the start time alone, which lets
        // the wait grow past the delay.
        if (!drag_over_ || point != drop_point_) hover_start_ms = get_time_ms();
        drop_point_ = point;
        drag_over_ = internal_drag_ = true;
        const item* under = get_item_at(point, {false, true, true});
        const auto* entry = dynamic_cast<const list_item*>(under);
        // Comparing the entry with the one this list holds at that index rejects rows that belong
        // to another list.
        if (entry && get_list_item(entry->get_row_index()) == entry && get_time_ms() - hover_start_ms > unfold_delay_ms)
            expand_item(entry->get_row_index(), false);
        return;
    }
    container::drag_enter(drag, point);
    const item* under = drag_over_ ? get_item_at(drop_point_, {false, true, true}) : nullptr;
    for (list_item* entry : get_list_items()) entry->set_drag_over(entry == under);
}

void list::drag_leave() {
    container::drag_leave();
    internal_drag_ = false;
    for (list_item* entry : get_list_items()) entry->set_drag_over(false);
}

void list::drop(const drag_data& drag, vec2i point) {
    if (is_internal(drag)) {
        if (items_.empty()) return;
        drop_inside(point);
    } else {
        drop_from_elsewhere(drag, point);
    }
    drag_leave();
}

void list::drop_inside(vec2i point) {
    if (drops_onto_rows()) {
        const int row = get_row_at(point);
        if (!is_free_of_selection(row)) return;
        // The event goes out before the move, while the target index still refers to the old order
        // of rows.
        send_drop_event(row, true, true);
        move_items(row, true, true);
    } else {
        const drop_position at = get_drop_index(point);
        if (!has_no_selected_ancestor(at.row)) return;
        send_drop_event(at.row, at.after, false);
        move_items(at.row, at.after, false);
    }
    send_selection_event(event_kind::selection_changed);
}

void list::drop_from_elsewhere(const drag_data& drag, vec2i point) {
    if (match_drag(drag) == drag_match::none) return;
    drop_point_ = point;
    const auto* row = dynamic_cast<const list_item*>(get_item_at(point, {false, true, true}));
    if (!row || get_list_item(row->get_row_index()) != row) return;
    event dropped = make_drop_event(0, drag, point);
    dropped.s_data = row->get_label();
    dropped.c_data = row->get_row_index();
    send_event(std::move(dropped));
}

drop_position list::get_drop_index(vec2i point) const {
    drop_position found;
    if (items_.empty()) return found;
    int at = along(point);
    const bool vertical = layout_mode_ == layout_vertical;
    const slider* bar = vertical ? v_scroll_slider() : h_scroll_slider();
    // The scrolled distance is added to bring the pointer into the rows' coordinates. With 1000
    // pixels of content in a view of 400 and the slider at 0.5, that is 600 * 0.5 = 300.
    if (bar && (vertical ? v_scrolling_ : h_scrolling_))
        at += static_cast<int>((along(content_size_) - along(size_)) * bar->get_value());
    KELM_ASSERT(get_list_items().size() == items_.size(), "list_items.size() == items_.size()");
    const auto start = [&](int row) { return along(items_[static_cast<size_t>(row)]->get_position()); };
    const auto extent = [&](int row) { return along(items_[static_cast<size_t>(row)]->get_size()); };
    const auto middle = [&](int row) { return start(row) + extent(row) / 2; };
    const auto depth = [&](int row) {
        const list_item* entry = get_list_item(row);
        return entry ? entry->get_depth() : 0;
    };
    int last = get_row_count() - 1;
    while (last > 0 && !items_[static_cast<size_t>(last)]->is_visible()) --last;
    if (at <= middle(0)) return {0, false};
    if (at >= middle(last)) return {last, true};
    int previous = 0;
    for (int row = 1; row < get_row_count(); ++row) {
        if (!items_[static_cast<size_t>(row)]->is_visible()) continue;
        // Where a subtree ends, the same gap can mean two depths. While the pointer is still on
        // the previous, deeper row, the drop stays beside that row; further on it goes before the
        // next one. If the deeper row spans 20 to 40 and the next 40 to 60, then 35 gives after
        // the former and 45 gives before the latter.
        if (depth(row) < depth(previous) && at <= start(previous) + extent(previous)) return {previous, true};
        if (at <= middle(row)) return {row, false};
        previous = row;
    }
    return found;
}

vec2i list::get_drop_marker_position() const {
    const drop_position at = get_drop_index(drop_point_);
    const list_item* entry = get_list_item(at.row);
    if (!entry) return {0, 0};
    const item& shown = *items_[static_cast<size_t>(at.row)];
    const vec2i offset = items_[0]->get_scroll_offset();
    // The entry's own position holds its indent and the room for the fold arrow, so the bar starts
    // at the target's entry and shows its depth.
    vec2i marker{shown.get_position().x + entry->get_position().x + offset.x,
                 shown.get_position().y + entry->get_position().y + offset.y};
    int& axis = layout_mode_ == layout_vertical ? marker.y : marker.x;
    // With a spacing of 6, the bar before a row at 40 starts at 35; the first row has no gap
    // before it and keeps its own start. After a row at 40 that is 20 long, the bar starts at 58.
    if (!at.after && at.row > 0)
        axis -= spacing_ / 2 + 2;
    else if (at.after)
        axis += along(shown.get_size()) - 2;
    return marker;
}

// Splits the rows into those that stay and those that move, each in their old order, then puts the
// moved ones back at insert_index, which counts only the rows that stay. With rows A, B (child of
// A), C and D, dropping D after A gives target_end 2 and insert_index 2, so the order becomes A,
// B, D, C. Dropped inside A, D goes in at 1 as its first child.
void list::move_items(int target, bool after, bool inside) {
    const list_item* goal = get_list_item(target);
    if (!goal) return;
    const int new_depth = goal->get_depth() + (inside ? 1 : 0);
    // The entries are remembered by pointer, because their row indexes change in the move.
    const list_item* current = get_current_item();
    const std::vector<list_item*> selected = get_selected_items();
    // Rows after the target that stay put and still belong to its subtree: siblings dropped
    // after the target follow them, wherever selected rows of that subtree go.
    const int target_end = subtree_end(target);
    std::vector<item*> remaining;
    std::vector<item*> moved;
    remaining.reserve(items_.size());
    int insert_index = 0;
    int moving_until = 0;  // end of the selected subtree being moved
    int shift = 0;         // its depth change
    for (int row = 0; row < get_row_count(); ++row) {
        if (row == target || (after && !inside && row == target_end))
            insert_index = static_cast<int>(remaining.size());
        list_item* entry = get_list_item(row);
        // A selected row inside a subtree already on the move starts no block of its own. It takes
        // the shift of the block's top row, which keeps the subtree's shape: with a shift of 2,
        // depths 1 and 2 become 3 and 4.
        if (row >= moving_until && entry && entry->get_value()) {
            moving_until = subtree_end(row);
            shift = new_depth - entry->get_depth();
        }
        if (row < moving_until) {
            if (entry) entry->set_depth(entry->get_depth() + shift);
            moved.push_back(items_[static_cast<size_t>(row)]);
            continue;
        }
        remaining.push_back(items_[static_cast<size_t>(row)]);
        if (row == target && after && inside) insert_index = static_cast<int>(remaining.size());
    }
    // The loop never gets to an index equal to the row count, so a target subtree that ends the
    // list is handled here.
    if (after && !inside && target_end == get_row_count()) insert_index = static_cast<int>(remaining.size());
    // Bound by the rows that stay: the moved rows go in among them.
    if (!KELM_ASSERT(insert_index <= static_cast<int>(remaining.size()), "insert_index <= (int)moved_items.size()"))
        insert_index = static_cast<int>(remaining.size());
    remaining.insert(remaining.begin() + insert_index, moved.begin(), moved.end());
    items_ = std::move(remaining);
    // This must come before get_row_index is read below, or the restored indexes would be those of
    // the old order.
    renumber_rows();
    update_max_depth();
    selected_indexes_.clear();
    current_index_ = anchor_index_ = -1;
    if (current) current_index_ = current->get_row_index();
    for (list_item* entry : get_list_items())
        if (std::ranges::find(selected, entry) != selected.end()) selected_indexes_.push_back(entry->get_row_index());
    update_size();
}

void list::send_drop_event(int target, bool after, bool inside) {
    event e = make_selection_event(event_kind::rows_moved);
    e.a_data = target;
    const list_item* goal = get_list_item(target);
    e.b_data = goal ? goal->get_custom_id() : -1.0;
    e.c_data = after ? 1.0 : 0.0;
    e.d_data = inside ? 1.0 : 0.0;
    send_event(std::move(e));
}

void list::auto_scroll_on_drag() {
    container* scroller = get_scrollable_parent();
    if (!scroller || items_.empty()) return;
    const int top = scroller->get_absolute_position().y;
    const int bottom = top + scroller->get_height();
    const int pointer = velg_interface::instance().get_mouse_info().position.y;
    double step = 0;
    // The step shrinks with the number of rows: 20 rows give 0.005 per call, 200 rows give 0.0005.
    // A pointer beyond the edge also counts as near it.
    if (pointer - top <= items_size_.y)
        step = -0.1 / get_row_count();
    else if (bottom - pointer <= items_size_.y)
        step = 0.1 / get_row_count();
    if (step == 0) return;
    slider* bar = scroller->get_vertical_scroll_slider();
    bar->set_value(std::clamp(bar->get_value() + step, bar->get_min_value(), bar->get_max_value()));
    bar->update_value_text();
    scroller->compute_scroll_offsets();
}

}  // namespace kelm::velg
