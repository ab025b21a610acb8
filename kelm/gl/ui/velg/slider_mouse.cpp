// A slider worked by the pointer: pressed, the pointer hides and every move is measured from the
// press point, to which the pointer goes back; released, the pointer shows again where the knob
// now is. Scroll bars step by their arrows and track at the press.

#include <cmath>

#include "kelm/gl/ui/velg/container.h"
#include "kelm/gl/ui/velg/slider.h"
#include "kelm/gl/ui/velg/velg_interface.h"

namespace kelm::velg {
namespace {

// One press sequence runs at a time: the drag state is shared by every slider.
struct slider_drag {
    vec2i saved_pointer;  // the slider's edge point under the pointer at the press
    bool moved = false;   // the value was changed by a move
};
slider_drag drag_state;

constexpr double arrow_step = 0.05;
constexpr double track_step = 0.1;
constexpr double wheel_step = 0.05;
constexpr double fine_wheel_step = 0.01;

}  // namespace

int slider::get_scroll_zone(vec2i local) const {
    // The parts as the scroll bar is drawn.
    const int length = track_length();
    const int thickness = std::min(size_.x, size_.y);
    const int button = thickness + 5;
    const int track = length - 2 * thickness - 10;
    const double ratio = get_visible_ratio();
    const int knob = static_cast<int>(std::trunc(ratio * track));
    const int offset = static_cast<int>(std::trunc((1 - ratio) * value_ * track)) + button;
    const int at = along(local);
    if (at < button) return 1;
    if (at > length - button) return 3;
    if (at < offset) return 4;
    return at <= offset + knob ? 2 : 5;
}

bool slider::mouse_event(const mouse_info& info) {
    if (is_wheel_action(info.action)) return step_by_wheel(info);
    if (info.button != mouse_button_left) return false;
    bool consumed = true;
    switch (info.action) {
        case mouse_press: press_knob(info); break;
        case mouse_double_click:
            // The value editor opens with the keyboard's editing; the press sequence ends here.
            consumed = editable_;
            if (editable_) drag_state.moved = pressed_ = false;
            break;
        case mouse_release: release_knob(); break;
        case mouse_drag_move:
            if (!pressed_) return false;
            if (!drag_knob(info)) return true;
            break;
        default: return false;
    }
    update_value_text();
    return consumed;
}

void slider::press_knob(const mouse_info& info) {
    get_backend().hide_cursor();
    if (info.ctrl && info.alt) {
        value_ = reference_value_;
        update_value_text();
        send_value_event(false, true);
    }
    drag_state.saved_pointer = vertical_ ? vec2i{info.position.x, info.position.y - info.local.y}
                                         : vec2i{info.position.x - info.local.x, info.position.y};
    value_before_edit_ = value_;
    if (skin_type_ == skin_scroll_bar) {
        pressed_part_ = get_scroll_zone(info.local);
        const double span = max_value_ - min_value_;
        const double steps[] = {0, -arrow_step, 0, arrow_step, -track_step, track_step};
        value_ += steps[pressed_part_] * span;
        clamp_value();
    }
    drag_state.moved = false;
    pressed_ = true;
}

void slider::release_knob() {
    velg_interface& ui = velg_interface::instance();
    if (drag_state.moved) {
        const int length = track_length();
        const double span = max_value_ - min_value_;
        const int knob = std::clamp(static_cast<int>(std::trunc((value_ - min_value_) / span * length)), 0, length);
        vec2i at = drag_state.saved_pointer;
        (vertical_ ? at.y : at.x) += knob;
        ui.set_mouse_position(ui.item_to_window(at, in_workspace_));
    }
    get_backend().show_cursor();
    const bool first = !drag_state.moved;
    if (undoable_ && value_ != value_before_edit_)
        send_value_event_with_undo(true, first, value_before_edit_);
    else
        send_value_event(true, first);
    value_before_edit_ = value_;
    drag_state.moved = false;
    pressed_ = false;
    pressed_part_ = 0;
}

bool slider::drag_knob(const mouse_info& info) {
    double moved = along(info.position) - along(info.down_position);
    if (moved == 0) return false;
    if (info.ctrl && info.shift)
        moved /= 1000;
    else if (info.shift)
        moved /= 10;
    // A scroll bar's knob moves over the hidden share of the content only.
    double share = 1;
    if (skin_type_ == skin_scroll_bar && parent_ && get_visible_ratio() < 1) share = 1 - get_visible_ratio();
    value_ += (max_value_ - min_value_) * moved / (track_length() * share);
    if (!info.ctrl) clamp_value();
    send_value_event(false, !drag_state.moved);
    velg_interface& ui = velg_interface::instance();
    ui.set_mouse_position(ui.item_to_window(info.down_position, in_workspace_));
    drag_state.moved = true;
    return true;
}

bool slider::step_by_wheel(const mouse_info& info) {
    if (!wheel_changes_value_) return false;
    double step = (info.shift ? fine_wheel_step : wheel_step) * (max_value_ - min_value_);
    if (vertical_) step = -step;
    value_ += info.action == mouse_wheel_forward ? step : -step;
    clamp_value();
    send_value_event(false, false);
    update_value_text();
    return true;
}

event slider::make_value_event(bool final, bool first) const {
    event e(get_type(), id_);
    e.event_type = event_kind::value_changed;
    e.value_type = value_type_double;
    e.d_value = value_;
    e.b_value = first;
    e.need_remote_update = final;
    return e;
}

void slider::send_value_event(bool final, bool first) { send_event(make_value_event(final, first)); }

void slider::send_value_event_with_undo(bool final, bool first, double before) {
    event e = make_value_event(final, first);
    e.attach_undo_and_redo([before](event& undo) { undo.d_value = before; });
    send_event(std::move(e));
}

void slider::mouse_in(vec2i point) {
    item::mouse_in(point);
    if (skin_type_ == skin_scroll_bar) hovered_part_ = get_scroll_zone(point);
}

void slider::mouse_out() {
    item::mouse_out();
    hovered_part_ = 0;
}

}  // namespace kelm::velg
