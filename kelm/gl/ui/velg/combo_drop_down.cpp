// The list inside an open combo: it tells the combo what the keys and the pointer do to it, and
// the combo decides (typing into the search field, cancelling, stepping, picking).

#include "kelm/gl/ui/velg/combo.h"
#include "kelm/platform/window_messages.h"

namespace kelm::velg {
namespace {


// Tests virtual key codes, not characters: a letter has its capital's code whether or not shift is
// down, so 'A' to 'Z' covers both cases. The keypad digits have codes apart from the digit row and
// need their own range.
bool is_typed_key(int key) {
    const bool letter = key >= 'A' && key <= 'Z';
    const bool digit = key >= '0' && key <= '9';
    const bool keypad_digit = key >= 96 && key <= 105;
    return letter || digit || keypad_digit;
}

}  // namespace

combo::combo_drop_down::combo_drop_down(const std::string& label, int id, bool visible, bool title_bar_visible,
                                        bool fixed, vec2i position)
    : list(label, id, visible, title_bar_visible, fixed, position) {}

bool combo::combo_drop_down::focus_in(item* gaining) {
    // Until a row has been touched after this, mouse_event ignores presses, moves and releases
    // that fall off the rows.
    if (gaining == this) tracking_ = false;
    return list::focus_in(gaining);
}

bool combo::combo_drop_down::key_event(int virtual_key, int& key_state) {
    const bool handled = item::key_event(virtual_key, key_state);
    const bool stepping = virtual_key == platform::vk_up || virtual_key == platform::vk_down;
    // The selection moves on press and on repeat; the release only reports where it ended. Holding
    // Down over five rows therefore sends one drop_down_stepped, carrying the last row.
    if (key_state == key_state_released) {
        if (!stepping) return handled;
        event stepped(get_type(), id_, current_index_);
        stepped.event_type = event_kind::drop_down_stepped;
        send_event(std::move(stepped));
        return handled;
    }
    if (key_state != key_state_pressed && key_state != key_state_repeated) return handled;
    const key_modifier_state keys = get_backend().modifier_keys();
    // The event carries the key code, not a text. With Ctrl, Alt or Shift held the key is not
    // typing and falls through to the tests below.
    if (!keys.control && !keys.alt && !keys.shift && is_typed_key(virtual_key)) {
        event typed(get_type(), id_, virtual_key);
        typed.event_type = event_kind::text_changed;
        send_event(std::move(typed));
        return true;
    }
    if (virtual_key == platform::vk_escape) {
        event cancelled(get_type(), id_);
        cancelled.event_type = event_kind::pop_up_closed;
        send_event(std::move(cancelled));
        return true;
    }
    if (stepping) {
        // Not limited below: Up on the first row leaves none selected.
        const int row = std::min(current_index_ + (virtual_key == platform::vk_down ? 1 : -1), get_row_count() - 1);
        // With 5 rows, Down on row 4 gives min(5, 4) and stays there; Down with none selected (-1)
        // gives row 0.
        select_index(row);
        if (v_scrolling_) ensure_row_visible(this, row, items_size_.y, spacing_);
        return true;
    }
    if (virtual_key == platform::vk_return) {
        send_selection_event(event_kind::selection_changed);
        return true;
    }
    return handled;
}

bool combo::combo_drop_down::mouse_event(const mouse_info& info) {
    if (container::mouse_event(info)) return true;
    const int row = get_row_at(info.local);
    switch (info.action) {
        case mouse_press:
        case mouse_drag_move:
            if (row < 0 && !tracking_) return false;
            // While tracking, a point off the rows is passed on with its negative row, so dragging
            // out of the list does not keep the last row selected.
            select_index(row);
            tracking_ = true;
            return true;
        case mouse_release:
            // The release of the press that opened the drop-down picks nothing.
            if (row < 0 && !tracking_) return false;
            select_index(row);
            tracking_ = true;
            // The same event as for the Return key, so the combo sees one kind of pick from
            // pointer and keyboard.
            send_selection_event(event_kind::selection_changed);
            return true;
        default: return false;
    }
}

}  // namespace kelm::velg
