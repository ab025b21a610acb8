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
    std::ostream& save(std::ostream& stream) const override;
    void load(std::istream& stream) override;

    double get_low_value() const { return low_value_; }
    double get_high_value() const { return high_value_; }
    double get_min_value() const { return min_value_; }
    double get_max_value() const { return max_value_; }
    int get_knob_size() const { return knob_size_; }
    pan_zoom_zone get_hover_zone() const { return hover_zone_; }
    const std::map<int, pan_zoom_marker>& get_markers() const { return markers_; }
    void set_marker(int key, const pan_zoom_marker& marker) { markers_[key] = marker; }

    // Kind 12 sets the window, kept inside the range; kind 33 centres the window on marker 0.
    void process_event(const event& e) override;
    // Shifts the window, keeping its width and staying inside the range, so that the start of
    // the marker with the key lies at `relative` of its width; nothing for an unknown key.
    void center_on_key(int key, double relative);
    // Kind 12 with low and high in a_data and b_data; `final` marks the end of a change.
    void send_value_event(bool final);

    // A press takes the low knob, the high knob or the window, and a drag moves it with the
    // pointer hidden and put back after every step; the wheel zooms about the pointer; a
    // double-click centres on the nearest marker.
    bool mouse_event(const mouse_info& info) override;
    void mouse_in(vec2i point) override;
    void mouse_out() override;

    // Draws itself without vertex lists: background, track, the window with its knobs, markers.
    void draw(vec2i position, float alpha) override;

protected:
    double low_value_;
    double high_value_;
    double min_value_;
    double max_value_;
    std::map<int, pan_zoom_marker> markers_;
    pan_zoom_zone hover_zone_ = pan_zoom_zone::none;
    // Width of the two handles in pixels.
    int knob_size_ = 6;

private:
    enum class grab { none, low_knob, high_knob, window };
    // The pixel of a value along the slider; -1 for a range without extent.
    int value_x(double value) const;
    grab grab_at(int x) const;
    void press(const mouse_info& info);
    bool drag(const mouse_info& info);
    void release();
    bool zoom(const mouse_info& info);
    void centre_on_marker_near(int x);
    // Moves the window by up to `shift`, as far as the range allows.
    void shift_window(double shift);

    grab grabbed_ = grab::none;
};

}  // namespace kelm::velg
