/*
 * Turns presses, drags and double-clicks on the bar into a current time in frames, and works out
 * the spacing of the ruler's ticks. A press stores the time it found, the drag moves after it are
 * measured from that stored time, and each change goes out as a value event, marked final on a
 * release or double-click. Value events coming in take the opposite way and set the time without
 * sending anything. Pointer positions and tick spacing use the same scale, the bar's width over
 * its time frame.
 */
#include "kelm/gl/ui/velg/time_bar_widget.h"

#include <algorithm>
#include <cmath>

#include "kelm/gl/ui/velg/saturating_cast.h"
#include "kelm/gl/ui/velg/value_event.h"

namespace kelm::velg {
namespace {

constexpr int64_t min_step_frames = 4;

// One press sequence runs at a time: the time at the press is shared by every time bar.
int64_t frames_at_press = 0;

// The field rounded down to a readable step: 15, 5, 2 or 1 by its size.
int64_t readable(int64_t field) {
    // 47 becomes 45, 29 becomes 25, 9 becomes 8 and 1 stays 1, so a field of at least 1 never
    // drops to 0.
    const int64_t step = field > 29 ? 15 : field > 9 ? 5 : field > 1 ? 2 : 1;
    return field - field % step;
}

}  // namespace

time_bar_widget::time_bar_widget(int id) : item("", id) {
    set_size(120, 30);
}

std::optional<ruler_step> time_bar_widget::get_ruler_step() const {
    const int64_t frame_count = max_time_frame_.to_frames();
    const int width = size_.x;
    // Without width or frames there is no scale: no step to divide by.
    if (width <= 0 || frame_count <= 0) return std::nullopt;
    kelm::time t = max_time_frame_;
    // Example at 25 frames a second: 3000 frames on 480 pixels with an interval of 160 give 1000
    // frames, or 40 seconds. Only the largest unit that is not 0 is kept and rounded, here to 30
    // seconds, which makes a step of 750 frames and 120 pixels.
    t.set_frames(saturating_trunc<int64_t>(double(frame_count) * division_interval_ / width));
    if (t.hours() >= 1)
        t.set_timecode(t.hours(), 0, 0, 0);
    else if (t.minutes() >= 1)
        t.set_timecode(0, readable(t.minutes()), 0, 0);
    else if (t.seconds() >= 1)
        t.set_timecode(0, 0, readable(t.seconds()), 0);
    else if (t.frame_in_second() >= 1)
        t.set_timecode(0, 0, 0, readable(t.frame_in_second()));
    else
        t.set_frames(0);
    ruler_step step;
    step.frames = std::max(t.to_frames(), min_step_frames);
    step.pixels = double(width) * double(step.frames) / double(frame_count);
    // Frames and pixels are doubled together, so labels and ticks still agree: 750 frames on 60
    // pixels become 1500 on 120.
    if (min_division_interval_ > step.pixels) {
        step.frames = std::max<int64_t>(2 * step.frames, 1);
        step.pixels = std::max(2 * step.pixels, 1.0);
    }
    return step;
}

void time_bar_widget::process_event(const event& e) {
    if (e.id != id_ || e.event_type != event_kind::value_changed) return;
    current_time_.set_time_frame(0);
    current_time_.set_frames(saturating_trunc<int64_t>(e.d_value));
}

void time_bar_widget::send_time_event(bool final) {
    event e = make_value_event(*this, final, false);
    e.value_type = value_type_double;
    e.d_value = double(current_time_.to_frames());
    send_event(std::move(e));
}

bool time_bar_widget::mouse_event(const mouse_info& info) {
    const int64_t frame_count = max_time_frame_.to_frames();
    switch (info.action) {
        case mouse_press:
            frames_at_press = current_time_.to_frames();
            pressed_ = true;
            return true;
        case mouse_double_click:
            if (size_.x > 0)
                current_time_.set_frames(saturating_trunc<int64_t>(double(frame_count) * info.local.x / size_.x));
            // Stored after the jump, so a drag that follows the double-click starts from the new
            // time.
            frames_at_press = current_time_.to_frames();
            send_time_event(true);
            pressed_ = true;
            return true;
        case mouse_drag_move: {
            if (!pressed_) return false;
            if (size_.x <= 0) return true;
            // Measured from the press and not from the previous move, so rounding does not build
            // up and a pointer that overshoots an end finds its way back. A move of 48 pixels on a
            // bar 480 wide with 3000 frames adds 300 frames.
            const double moved = double(info.position.x - info.down_position.x) / size_.x * double(frame_count);
            const int64_t t = saturating_trunc<int64_t>(std::trunc(moved) + double(frames_at_press));
            // The inner maximum keeps the upper bound from falling below 0, which std::clamp does
            // not allow.
            current_time_.set_frames(std::clamp<int64_t>(t, 0, std::max<int64_t>(frame_count, 0)));
            send_time_event(false);
            return true;
        }
        case mouse_release:
            send_time_event(true);
            pressed_ = false;
            return true;
        default:
            return false;
    }
}

}  // namespace kelm::velg
