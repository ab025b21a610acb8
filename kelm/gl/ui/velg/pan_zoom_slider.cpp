/*
 * Keeps a low and a high value inside a range as events, double-clicks and the pointer move them.
 * Moves that keep the window's width go through shift_window, value_x turns values into pixels for
 * the hit tests, and send_value_event reports both ends after a change.
 */
#include "kelm/gl/ui/velg/pan_zoom_slider.h"

#include <algorithm>
#include <cmath>

#include "kelm/gl/ui/velg/saturating_cast.h"
#include "kelm/gl/ui/velg/value_event.h"
#include "kelm/log.h"

namespace kelm::velg {

pan_zoom_slider::pan_zoom_slider(int id, double low_value, double high_value, double min_value, double max_value)
    : item("", id), low_value_(low_value), high_value_(high_value), min_value_(min_value), max_value_(max_value) {
    wheel_changes_value_ = true;
    set_size(120, 10);
}

void pan_zoom_slider::process_event(const event& e) {
    if (e.id != id_) return;
    if (e.event_type == event_kind::value_changed) {
        low_value_ = std::max(e.a_data, min_value_);
        high_value_ = std::min(e.b_data, max_value_);
        KELM_ASSERT(low_value_ < high_value_);
    } else if (e.event_type == event_kind::pan_zoom_double_click) {
        center_on_key(0, 0.2);
    }
}

void pan_zoom_slider::center_on_key(int key, double relative) {
    const auto found = markers_.find(key);
    if (found == markers_.end()) return;
    // With a window of 0.4 to 0.6, a marker starting at 0.7 and relative 0.2, the shift is 0.7 -
    // 0.44 = 0.26, giving 0.66 to 0.86.
    shift_window(found->second.start - (low_value_ + relative * (high_value_ - low_value_)));
}

void pan_zoom_slider::shift_window(double shift) {
    // Cutting the shift instead of each end keeps the width: in a range of 0 to 1, 0.7 to 0.9
    // shifted by 0.3 stops at 0.8 to 1.
    if (low_value_ + shift < min_value_)
        shift = min_value_ - low_value_;
    else if (high_value_ + shift > max_value_)
        shift = max_value_ - high_value_;
    low_value_ += shift;
    high_value_ += shift;
}

void pan_zoom_slider::send_value_event(bool final) {
    event e = make_value_event(*this, final, false);
    e.a_data = low_value_;
    e.b_data = high_value_;
    send_event(std::move(e));
}

int pan_zoom_slider::value_x(double value) const {
    const double span = max_value_ - min_value_;
    if (span <= 0) return -1;
    // At 120 pixels wide with knobs of 6, the value 0.5 in 0 to 1 lands at 108 * 0.5 + 6 = 60.
    return saturating_trunc<int>((size_.x - 2 * knob_size_) * (value - min_value_) / span + knob_size_);
}

}  // namespace kelm::velg
