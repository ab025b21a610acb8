#pragma once
// time_bar_widget: a time ruler from 0 to its time frame, with tick marks and timecode labels,
// the current time and a fading reference time. It draws without vertex lists.

#include "kelm/gl/ui/velg/item.h"
#include "kelm/timing/time.h"

namespace kelm::velg {

class time_bar_widget : public item {
public:
    explicit time_bar_widget(int id);

    int get_type() const override { return type_id::time_bar_widget; }

    const kelm::time& get_current_time() const { return current_time_; }
    const kelm::time& get_reference_time() const { return reference_time_; }
    const kelm::time& get_max_time_frame() const { return max_time_frame_; }
    int get_division_interval() const { return division_interval_; }
    int get_min_division_interval() const { return min_division_interval_; }
    bool shows_reference_time() const { return show_reference_time_; }

protected:
    kelm::time current_time_;
    kelm::time reference_time_;
    kelm::time max_time_frame_;
    // Pixels between major divisions, and the fewest the ruler allows.
    int division_interval_ = 160;
    int min_division_interval_ = 80;
    bool show_reference_time_ = false;
    float reference_time_alpha_ = 0;
};

}  // namespace kelm::velg
