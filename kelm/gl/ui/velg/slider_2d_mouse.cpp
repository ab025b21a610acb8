// A two-axis slider worked by the pointer: pressed, the pointer hides and every move is measured
// from the press point, to which the pointer goes back; released, it shows again there.

#include <algorithm>
#include <cmath>

#include "kelm/gl/ui/velg/slider_2d.h"
#include "kelm/gl/ui/velg/value_drag.h"
#include "kelm/gl/ui/velg/value_event.h"
#include "kelm/gl/ui/velg/velg_interface.h"

namespace kelm::velg {
namespace {

// One press sequence runs at a time: the flag is shared by every two-axis slider.
bool value_moved = false;

constexpr double fine_share = 0.1;

}  // namespace

bool slider_2d::mouse_event(const mouse_info& info) {
    return info.button == mouse_button_left && run_value_drag(*this, info, value_moved);
}

void slider_2d::press_value(const mouse_info& info) {
    get_backend().hide_cursor();
    if (info.ctrl && info.alt) {
        value_ = reference_value_;
        update_value_text();
        send_value_event(false, true);
    }
    drag_origin_ = value_;
    value_moved = false;
    pressed_ = true;
}

void slider_2d::release_value() {
    get_backend().show_cursor();
    send_final_value_event(*this, undoable_, drag_origin_, value_, false);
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
    event e = velg::make_value_event(*this, final, first);
    e.a_data = value_[0];
    e.b_data = value_[1];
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
