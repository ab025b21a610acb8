// A range selector worked by the pointer: a press takes a knob or the window between them and a
// drag moves it with the pointer hidden and put back to the press point after every step; the
// release shows the pointer where the grabbed part went. The wheel zooms about the pointer and a
// double-click centres the window on the nearest marker.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "kelm/gl/ui/velg/pan_zoom_slider.h"
#include "kelm/gl/ui/velg/saturating_cast.h"
#include "kelm/gl/ui/velg/velg_interface.h"

namespace kelm::velg {
namespace {

// One press sequence runs at a time: the drag state is shared by every range selector.
struct pan_zoom_drag {
    vec2i saved_pointer;    // the pointer at the press
    double accumulated = 0;  // the change the moves made
};
// A press overwrites this and a release zeroes the sum, so nothing carries over from one slider's
// drag to the next.
pan_zoom_drag pan_zoom_drag_state;

// The narrowest window.
constexpr double min_window = 0.000005;
// With shift held, this many times more pointer travel is needed for the same change.
constexpr double fine_drag = 100;
constexpr double zoom_out_share = 1.0 / 5;
constexpr double fine_zoom_out_share = 1.0 / 50;
constexpr double zoom_in_share = 0.125;
constexpr double fine_zoom_in_share = 0.0125;
constexpr double marker_centre = 0.2;

}  // namespace

pan_zoom_slider::grab pan_zoom_slider::grab_at(int x) const {
    const int low_x = value_x(low_value_), high_x = value_x(high_value_);
    // With knobs of 6 and low_x at 60, the low knob takes pixels 55 to 60. It is tested first, so
    // it wins a pixel that both knobs share. Whatever is on neither knob counts as the window, the
    // bare track outside it included.
    if (low_x - knob_size_ + 1 <= x && x <= low_x) return grab::low_knob;
    if (high_x <= x && x <= high_x + knob_size_ - 1) return grab::high_knob;
    return grab::window;
}

bool pan_zoom_slider::mouse_event(const mouse_info& info) {
    if (is_wheel_action(info.action)) return zoom(info);
    switch (info.action) {
        case mouse_press:
            press(info);
            return true;
        case mouse_double_click:
            centre_on_marker_near(info.local.x);
            return true;
        case mouse_drag_move:
            // A drag that did not start with a press here is left for others to handle.
            return pressed_ && drag(info);
        case mouse_release:
            release();
            return true;
        default:
            return false;
    }
}

void pan_zoom_slider::press(const mouse_info& info) {
    grabbed_ = grab_at(info.local.x);
    get_backend().hide_cursor();
    // The pointer is remembered at the press because drag keeps moving it back, and release needs
    // the starting point to work out where to show it.
    pan_zoom_drag_state = {info.position, 0};
    pressed_ = true;
}

bool pan_zoom_slider::drag(const mouse_info& info) {
    const int dx = info.position.x - info.down_position.x;
    const int track = size_.x - 2 * knob_size_;
    // Without a track between the knobs no pixel stands for a value.
    if (dx == 0 || track <= 0) return true;
    // On a 108-pixel track over 0 to 1, 27 pixels change the value by 0.25, or by 0.0025 with
    // shift.
    const double d = (max_value_ - min_value_) * dx / (info.shift ? track * fine_drag : track);
    switch (grabbed_) {
        case grab::low_knob:
            // The low end stops min_window short of the high end, so the two cannot cross. The
            // inner max keeps the upper bound from falling below min_value_, since std::clamp
            // needs ordered bounds; the high knob does the same the other way round.
            low_value_ = std::clamp(low_value_ + d, min_value_, std::max(min_value_, high_value_ - min_window));
            break;
        case grab::high_knob:
            high_value_ = std::clamp(high_value_ + d, std::min(max_value_, low_value_ + min_window), max_value_);
            break;
        default:
            shift_window(d);
            break;
    }
    send_value_event(false);
    velg_interface& ui = velg_interface::instance();
    // Each step is measured from the press point, so the pointer has to return there; otherwise
    // the next step would count the distance already applied again.
    ui.set_mouse_position(ui.item_to_window(info.down_position, in_workspace_));
    // The full step is added even when the range cut the move short; release limits the resulting
    // pointer position instead.
    pan_zoom_drag_state.accumulated += d;
    return true;
}

void pan_zoom_slider::release() {
    const double span = max_value_ - min_value_;
    // A click without movement leaves the pointer where it is.
    if (pan_zoom_drag_state.accumulated != 0 && span > 0) {
        const int left = get_absolute_position().x;
        vec2i at = pan_zoom_drag_state.saved_pointer;
        // The summed change turned back into pixels: 0.25 of a span of 1 on a 108-pixel track is
        // 27 pixels from the press point.
        const double moved = std::trunc(pan_zoom_drag_state.accumulated / span * (size_.x - 2 * knob_size_));
        // The sum is taken in double and held to the slider's own width, so a drag far past the
        // end shows the pointer at the edge.
        at.x = saturating_trunc<int>(std::clamp(at.x + moved, double(left), double(left) + size_.x));
        velg_interface& ui = velg_interface::instance();
        ui.set_mouse_position(ui.item_to_window(at, in_workspace_));
    }
    grabbed_ = grab::none;
    get_backend().show_cursor();
    pan_zoom_drag_state.accumulated = 0;
    pressed_ = false;
    // Sent after the grab is cleared, so listeners see a slider at rest; it goes out even when
    // nothing moved.
    send_value_event(true);
}

bool pan_zoom_slider::zoom(const mouse_info& info) {
    if (!wheel_changes_value_) return false;
    const double span = max_value_ - min_value_;
    const double width = high_value_ - low_value_;
    if (info.action == mouse_wheel_backward) {
        const double d = width * (info.shift ? fine_zoom_out_share : zoom_out_share) * span;
        // Each end is held on its own, so near a limit the window grows on one side only.
        low_value_ = std::clamp(low_value_ - d, min_value_, max_value_);
        high_value_ = std::clamp(high_value_ + d, min_value_, max_value_);
    } else {
        double d = width * (info.shift ? fine_zoom_in_share : zoom_in_share) * span;
        // Both ends move in by d, so this leaves a window of exactly min_window when the full step
        // would make it narrower or turn it inside out.
        if (width - 2 * d < min_window) d = (width - min_window) / 2;
        low_value_ += d;
        high_value_ -= d;
    }
    const int track = size_.x - 2 * knob_size_;
    if (track > 0) {
        // The inverse of value_x: on a 108-pixel track over 0 to 1, local x 60 gives 54 / 108 =
        // 0.5. The window's middle then moves to that value, as far as the range allows.
        const double pointer_value = min_value_ + double(info.local.x - knob_size_) / track * span;
        shift_window(pointer_value - (low_value_ + high_value_) / 2);
    }
    // A wheel step has no release to follow it, so each one is reported as a finished change.
    send_value_event(true);
    return true;
}

void pan_zoom_slider::centre_on_marker_near(int x) {
    int key = invalid_id;
    int64_t nearest = std::numeric_limits<int64_t>::max();
    for (const auto& [marker_key, marker] : markers_) {
        const int64_t distance = std::llabs(int64_t{value_x(marker.start)} - x);
        // Markers a slider's width or more away are passed over, and on equal distances the lower
        // key stays.
        if (distance >= size_.x || distance >= nearest) continue;
        nearest = distance;
        key = marker_key;
    }
    // When no marker qualified, the key is still invalid_id and an unknown key moves nothing. The
    // event below is sent either way, with the window as it now stands.
    center_on_key(key, marker_centre);
    event e(get_type(), id_);
    e.event_type = event_kind::pan_zoom_double_click;
    e.a_data = low_value_;
    e.b_data = high_value_;
    e.need_remote_update = true;
    send_event(std::move(e));
}

void pan_zoom_slider::mouse_in(vec2i point) {
    item::mouse_in(point);
    const int low_x = value_x(low_value_), high_x = value_x(high_value_);
    bool on_knob = true;
    switch (grab_at(point.x)) {
        case grab::low_knob:
            hover_zone_ = pan_zoom_zone::low_knob;
            break;
        case grab::high_knob:
            hover_zone_ = pan_zoom_zone::high_knob;
            break;
        default:
            on_knob = false;
            // grab_at does not tell the window from the bare track, so the pixels strictly between
            // the two ends are picked out here for the highlight.
            hover_zone_ = low_x < point.x && point.x < high_x ? pan_zoom_zone::selected_range : pan_zoom_zone::track;
            break;
    }
    get_backend().set_cursor_shape(on_knob ? cursor_size_we : cursor_arrow);
}

void pan_zoom_slider::mouse_out() {
    item::mouse_out();
    hover_zone_ = pan_zoom_zone::none;
    get_backend().set_cursor_shape(cursor_arrow);
}

}  // namespace kelm::velg
