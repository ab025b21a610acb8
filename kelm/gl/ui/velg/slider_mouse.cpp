// A slider worked by the pointer: pressed, the pointer hides and every move is measured from the
// press point, to which the pointer goes back; released, the pointer shows again where the knob
// now is. Scroll bars step by their arrows and track at the press.

#include <cmath>

#include "kelm/gl/ui/velg/container.h"
#include "kelm/gl/ui/velg/saturating_cast.h"
#include "kelm/gl/ui/velg/slider.h"
#include "kelm/gl/ui/velg/value_drag.h"
#include "kelm/gl/ui/velg/value_event.h"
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
    if (skin_type_ != skin_scroll_bar) return 0;
    // The parts as the scroll bar is drawn; the edges belong to no part but the knob's.
    const vec2i size = lengthwise_size();
    const int length = size.x, thickness = size.y;
    const scroll_bar_parts parts = get_scroll_bar_parts();
    const int g = along(local), o = across(local);
    if (!(0 < o && o < thickness)) return 2;
    if (0 < g && g < parts.arrow) return 1;
    if (length - parts.arrow < g && g < length) return 3;
    if (parts.arrow < g && g < parts.knob_start) return 4;
    if (parts.knob_start + parts.knob_length < g && g < length - parts.arrow) return 5;
    return 2;
}

bool slider::mouse_event(const mouse_info& info) {
    if (is_wheel_action(info.action)) return step_by_wheel(info);
    return info.button == mouse_button_left && run_value_drag(*this, info, drag_state.moved);
}

void slider::press_value(const mouse_info& info) {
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

void slider::release_value() {
    velg_interface& ui = velg_interface::instance();
    if (drag_state.moved) {
        const int length = lengthwise_size().x;
        const double span = max_value_ - min_value_;
        const int knob = std::clamp(saturating_trunc<int>((value_ - min_value_) / span * length), 0, length);
        vec2i at = drag_state.saved_pointer;
        (vertical_ ? at.y : at.x) += knob;
        ui.set_mouse_position(ui.item_to_window(at, in_workspace_));
    }
    get_backend().show_cursor();
    send_final_value_event(*this, undoable_, value_before_edit_, value_, !drag_state.moved);
    value_before_edit_ = value_;
    drag_state.moved = false;
    pressed_ = false;
    pressed_part_ = 0;
}

bool slider::drag_value(const mouse_info& info) {
    double moved = along(info.position) - along(info.down_position);
    if (moved == 0) return false;
    if (info.ctrl && info.shift)
        moved /= 1000;
    else if (info.shift)
        moved /= 10;
    // A scroll bar's knob moves over the hidden share of the content only; with nothing hidden
    // there is nothing to scroll (and no share to divide by).
    double share = 1;
    if (skin_type_ == skin_scroll_bar && parent_)
        share = vertical_ ? 1 - get_visible_ratio() : parent_->get_h_scroll_ratio();
    if (share <= 0) return false;
    value_ += (max_value_ - min_value_) * moved / (lengthwise_size().x * share);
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

void slider::mouse_in(vec2i point) {
    item::mouse_in(point);
    if (skin_type_ == skin_scroll_bar) hovered_part_ = get_scroll_zone(point);
}

void slider::mouse_out() {
    item::mouse_out();
    hovered_part_ = 0;
}

}  // namespace kelm::velg
