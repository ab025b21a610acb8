// A timecode slider worked by the pointer: pressed, the pointer hides and every move along the
// width is measured from the press point, to which the pointer goes back; released, the pointer
// shows again over the value.

#include <algorithm>
#include <cmath>

#include "kelm/gl/ui/velg/saturating_cast.h"
#include "kelm/gl/ui/velg/slider_ltc.h"
#include "kelm/gl/ui/velg/value_drag.h"
#include "kelm/gl/ui/velg/value_event.h"
#include "kelm/gl/ui/velg/velg_interface.h"

namespace kelm::velg {
namespace {

// One press sequence runs at a time: the drag state is shared by every timecode slider.
struct ltc_drag {
    vec2i saved_pointer;  // the slider's left edge at the pointer's height at the press
    bool moved = false;   // the value was changed by a move
};
ltc_drag ltc_drag_state;

constexpr double fine_width_factor = 10;

}  // namespace

bool slider_ltc::mouse_event(const mouse_info& info) {
    return info.button == mouse_button_left && run_value_drag(*this, info, ltc_drag_state.moved);
}

void slider_ltc::press_value(const mouse_info& info) {
    get_backend().hide_cursor();
    ltc_drag_state.saved_pointer = {info.position.x - info.local.x, info.position.y};
    value_before_edit_ = value_;
    ltc_drag_state.moved = false;
    pressed_ = true;
}

void slider_ltc::release_value() {
    velg_interface& ui = velg_interface::instance();
    if (ltc_drag_state.moved) {
        const double span = max_value_ - min_value_;
        const int width = size_.x;
        const double share = span > 0 ? (value_ - min_value_) / span : 0.0;
        vec2i at = ltc_drag_state.saved_pointer;
        at.x += std::clamp(saturating_trunc<int>(share * width), 0, width);
        ui.set_mouse_position(ui.item_to_window(at, in_workspace_));
    }
    get_backend().show_cursor();
    send_final_value_event(*this, undoable_, value_before_edit_, value_, false);
    value_before_edit_ = value_;
    ltc_drag_state.moved = false;
    pressed_ = false;
}

bool slider_ltc::drag_value(const mouse_info& info) {
    const int dx = info.position.x - info.down_position.x;
    if (dx == 0) return false;
    // A slider without width has no scale to move along.
    if (size_.x <= 0) return true;
    const double width = info.shift ? size_.x * fine_width_factor : size_.x;
    value_ = std::clamp(value_ + (max_value_ - min_value_) * dx / width, min_value_, max_value_);
    send_value_event(false, !ltc_drag_state.moved);
    velg_interface& ui = velg_interface::instance();
    ui.set_mouse_position(ui.item_to_window(info.down_position, in_workspace_));
    ltc_drag_state.moved = true;
    return true;
}

}  // namespace kelm::velg
