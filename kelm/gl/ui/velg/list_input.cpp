// The list's pointer and keys: presses select by mode and modifiers (in multiple selection a
// press on a selected draggable row waits for the release, so that a drag keeps the selection),
// a move with the button held drags the selection, Up and Down walk the visible rows and Ctrl+A
// selects them all.

#include <cstdlib>

#include "kelm/gl/ui/velg/key_binding.h"
#include "kelm/gl/ui/velg/list.h"
#include "kelm/gl/ui/velg/list_item.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/platform/window_messages.h"

namespace kelm::velg {
namespace {

// One press sequence runs at a time, so one set of flags serves every list.
struct press_state {
    bool on_row = false;
    bool drag_started = false;
    // The press left the selection as it was; release_row changes it unless a drag has started.
    bool deferred_selection = false;
};
press_state press;

constexpr int drag_threshold = 2;
constexpr int icon_one_row = 65;
constexpr int icon_rows = 66;
constexpr int vk_a = 0x41;

}  // namespace

// The list doesn't search under the pointer here: it works on the focused item, provided that is
// the entry this list holds at its index. A focused row of another list gives null.
list_item* list::get_focused_row() const {
    const velg_interface* ui = velg_interface::existing();
    auto* entry = ui ? dynamic_cast<list_item*>(ui->get_focused_item()) : nullptr;
    return entry && get_list_item(entry->get_row_index()) == entry ? entry : nullptr;
}

bool list::mouse_event(const mouse_info& info) {
    if (container::mouse_event(info)) return true;
    list_item* row = get_focused_row();
    if (row && row->is_side_area_armed()) return true;
    switch (info.action) {
        case mouse_double_click:
            press = {};
            if (row) send_selection_event(event_kind::double_click);
            return true;
        case mouse_press:
            press = {};
            if (row) press_row(info, *row);
            return true;
        case mouse_release:
            // The release needs the flags of the press, so they are cleared only after it.
            if (row) release_row(info, *row);
            press = {};
            return true;
        case mouse_drag_move:
            // A move of 3 pixels along either axis starts the drag, one of 2 doesn't. If
            // start_drag finds no draggable row, drag_started stays false and the next move tries
            // again.
            if (items_draggable_ && press.on_row && !press.drag_started &&
                (std::abs(info.position.x - info.down_position.x) > drag_threshold ||
                 std::abs(info.position.y - info.down_position.y) > drag_threshold))
                start_drag();
            return false;
        default: return false;
    }
}

void list::press_row(const mouse_info& info, list_item& row) {
    press.on_row = true;
    const int index = row.get_row_index();
    if (selection_mode_ == selection_single) {
        select_index(index);
        send_selection_event(event_kind::selection_changed);
        return;
    }
    if (selection_mode_ != selection_multiple) return;
    const bool middle = info.button == mouse_button_middle;
    // A right press on a selected row keeps the whole selection and only makes the row current.
    if (info.button == mouse_button_right && is_selected(index)) {
        current_index_ = index;
        return;
    }
    // Selecting at once would reduce a selection of several rows to this one before it could be
    // dragged. A middle press without Ctrl isn't put off.
    if (items_draggable_ && row.is_draggable() && is_selected(index) && !(middle && !info.ctrl)) {
        current_index_ = index;
        press.deferred_selection = true;
        return;
    }
    // The order of the cases matters: Shift and Ctrl with the middle button needs a row with
    // children, and on a childless row it falls through to the range from the anchor.
    if (info.ctrl && !info.shift)
        toggle_selection(index);
    else if (info.shift && middle && info.ctrl && does_item_have_children(&row))
        select_after_item(&row, false);
    else if (info.shift)
        select_range(anchor_index_, index, index);
    else if (middle)
        select_after_item(&row, true);
    else
        select_index(index);
    send_selection_event(event_kind::selection_changed);
}

void list::release_row(const mouse_info& info, list_item& row) {
    if (selection_mode_ != selection_multiple || !press.deferred_selection || press.drag_started) return;
    const int index = row.get_row_index();
    // The modifiers count as they are at the release, and Shift is asked first, so Ctrl+Shift
    // selects the range instead of toggling.
    if (info.shift)
        select_range(anchor_index_, index, index);
    else if (info.ctrl && !info.alt)
        toggle_selection(index);
    else
        select_index(index);
    send_selection_event(event_kind::selection_changed);
}

void list::start_drag() {
    drag_data drag;
    drag.type_id = id_;
    drag.type_name = str_id_;
    const list_item* current = get_current_item();
    drag.id = current ? current->get_custom_id() : -1;
    if (current && !current->get_str_id().empty()) drag.name = current->get_str_id();
    bool first = true;
    for (const int index : selected_indexes_) {
        const list_item* entry = get_list_item(index);
        if (!entry) continue;
        if (!current || current->get_str_id().empty()) {
            // The separator is written for each entry after the first, draggable or not: A, an
            // undraggable B and C give A||C.
            if (!first) drag.name += "|";
            if (entry->is_draggable()) drag.name += entry->get_label();
        }
        first = false;
        // Only draggable rows go into indexes and ids, which run in parallel; if none is left, no
        // drag begins.
        if (!entry->is_draggable()) continue;
        drag.indexes.push_back(index);
        drag.ids.push_back(entry->get_custom_id());
    }
    if (drag.indexes.empty()) return;
    drag.source = this;
    drag.icon_skin_type = selected_indexes_.size() == 1 ? icon_one_row : icon_rows;
    velg_interface::instance().begin_drag(drag);
    press.drag_started = true;
}

bool list::key_event(int virtual_key, int& key_state) {
    const bool taken = container::key_event(virtual_key, key_state);
    if (key_state != key_state_pressed && key_state != key_state_repeated) return taken;
    const key_modifier_state live = get_backend().modifier_keys();
    // An empty state means that no modifier is held, so Ctrl+Up, for one, doesn't step.
    if (live == key_modifier_state{} && !items_.empty()) {
        if (!arrow_keys_enabled_ || (virtual_key != platform::vk_up && virtual_key != platform::vk_down)) return taken;
        step_current_row(virtual_key == platform::vk_up ? -1 : 1);
        return true;
    }
    if (selection_mode_ == selection_multiple && virtual_key == vk_a && live.control && !live.shift && !live.alt) {
        select_all_visible();
        send_selection_event(event_kind::selection_changed);
        return true;
    }
    return taken;
}

void list::step_current_row(int step) {
    int row = get_list_item(current_index_) ? current_index_ : 0;
    // At least one step is made, then hidden rows are passed over. Running off either end leaves
    // the selection as it is, without wrapping round.
    do row += step;
    while (row >= 0 && row < get_row_count() && !items_[static_cast<size_t>(row)]->is_visible());
    if (row < 0 || row >= get_row_count()) return;
    select_index(row);
    if (list_item* current = get_current_item()) velg_interface::instance().give_focus_directly(current);
    send_selection_event(event_kind::selection_changed);
    // The scrolling below is given the row's place among the visible rows only: row 7 with two
    // hidden rows before it counts as row 5.
    int shown_row = row;
    for (int above = 0; above < row; ++above)
        if (!items_[static_cast<size_t>(above)]->is_visible()) --shown_row;
    if (container* scroller = get_scrollable_parent())
        ensure_row_visible(scroller, shown_row, items_size_.y, spacing_);
    compute_scroll_offsets();
}

}  // namespace kelm::velg
