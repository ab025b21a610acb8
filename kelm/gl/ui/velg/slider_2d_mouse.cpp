// A two-axis slider worked by the pointer: pressed, the pointer hides and every move is measured
// from the press point, to which the pointer goes back; released, it shows again there.

#include <algorithm>
#include <cmath>

#include "kelm/gl/ui/velg/slider_2d.h"
#include "kelm/gl/ui/velg/velg_interface.h"

namespace kelm::velg {
namespace {

// One press sequence runs at a time: the flag is shared by every two-axis slider.
bool value_moved = false;

constexpr double fine_share = 0.1;

}  // namespace

bool slider_2d::mouse_event(const mouse_info& info) {
    if (info.button != mouse_button_left) return false;
    switch (info.action) {
        case mouse_press:
            get_backend().hide_cursor();
            if (info.ctrl && info.alt) {
                value_ = reference_value_;
                update_value_text();
                send_value_event(false, true);
            }
            drag_origin_ = value_;
            value_moved = false;
            pressed_ = true;
            break;
        case mouse_double_click:
            // The value editor opens with the keyboard's editing; the press sequence ends here.
            if (!editable_) return false;
            value_moved = pressed_ = false;
            break;
        case mouse_release: release_value(); break;
        case mouse_drag_move:
            if (!pressed_) return false;
            if (!drag_value(info)) return true;
            break;
        default: return false;
    }
    update_value_text();
    return true;
}

void slider_2d::release_value() {
    get_backend().show_cursor();
    if (undoable_ && value_ != drag_origin_)
        send_value_event_with_undo(true, false, drag_origin_);
    else
        send_value_event(true, false);
    drag_origin_ = value_;
    value_moved = false;
    pressed_ = false;
}

bool slider_2d::drag_value(const mouse_info& info) {
    const int dx = info.position.x - info.down_position.x;
    const int dy = info.down_position.y - info.position.y;  // upwards is positive
    if (dx == 0 && dy == 0) return false;
    double step_x = (max_value_[0] - min_value_[0]) / size_.x * dx;
    double step_y = (max_value_[1] - min_value_[1]) / size_.y * dy;
    if (info.shift) {
        step_x *= fine_share;
        step_y *= fine_share;
    }
    if (info.ctrl) {
        // Along the diagonal by the larger step, as far as both ranges allow.
        double d = std::max(step_x, step_y);
        for (int axis = 0; axis < 2; ++axis)
            d = std::clamp(value_[axis] + d, min_value_[axis], max_value_[axis]) - value_[axis];
        step_x = step_y = d;
    }
    value_[0] = std::clamp(value_[0] + step_x, min_value_[0], max_value_[0]);
    value_[1] = std::clamp(value_[1] + step_y, min_value_[1], max_value_[1]);
    send_value_event(false, !value_moved);
    velg_interface& ui = velg_interface::instance();
    ui.set_mouse_position(ui.item_to_window(info.down_position, in_workspace_));
    value_moved = true;
    return true;
}

event slider_2d::make_value_event(bool final, bool first) const {
    event e(get_type(), id_);
    e.event_type = event_kind::value_changed;
    e.a_data = value_[0];
    e.b_data = value_[1];
    e.b_value = first;
    e.need_remote_update = final;
    return e;
}

void slider_2d::send_value_event(bool final, bool first) { send_event(make_value_event(final, first)); }

void slider_2d::send_value_event_with_undo(bool final, bool first, value_pair before) {
    event e = make_value_event(final, first);
    e.attach_undo_and_redo([before](event& undo) {
        undo.a_data = before[0];
        undo.b_data = before[1];
    });
    send_event(std::move(e));
}

}  // namespace kelm::velg
