#pragma once
// pan_zoom_slider: a range selector: a window from a low to a high value inside a minimum and a
// maximum, with coloured markers on its track. It draws without vertex lists.

#include <map>

#include "kelm/gl/ui/velg/item.h"

namespace kelm::velg {

// A coloured stretch of the track.
struct pan_zoom_marker {
    double start = 0;
    double end = 0;
    bool visible = true;
    rgba color{1, 1, 1, 1};
};

// What the pointer is over.
enum class pan_zoom_zone { none = -1, track = 0, selected_range = 1, low_knob = 2, high_knob = 3 };

class pan_zoom_slider : public item {
public:
    pan_zoom_slider(int id, double low_value, double high_value, double min_value, double max_value);

    int get_type() const override { return type_id::pan_zoom_slider; }

    double get_low_value() const { return low_value_; }
    double get_high_value() const { return high_value_; }
    double get_min_value() const { return min_value_; }
    double get_max_value() const { return max_value_; }
    int get_knob_size() const { return knob_size_; }
    const std::map<int, pan_zoom_marker>& get_markers() const { return markers_; }
    void set_marker(int key, const pan_zoom_marker& marker) { markers_[key] = marker; }

protected:
    double low_value_;
    double high_value_;
    double min_value_;
    double max_value_;
    std::map<int, pan_zoom_marker> markers_;
    pan_zoom_zone hover_zone_ = pan_zoom_zone::none;
    // Width of the two handles in pixels.
    int knob_size_ = 6;
};

}  // namespace kelm::velg
