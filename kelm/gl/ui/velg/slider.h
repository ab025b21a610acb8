#pragma once
// slider: an item holding a value in a range, drawn as a bar with a knob. Containers use two as
// their scroll bars (range 0 to 1); the value editing, dragging and drawing come with the
// widget classes.

#include "kelm/gl/ui/velg/item.h"

namespace kelm::velg {

// The skin types of a slider and of a container's scroll bars.
inline constexpr int skin_slider = 4;
inline constexpr int skin_scroll_bar = 6;

class slider : public item {
public:
    slider(const std::string& label, int id, double value, double min_value, double max_value);

    int get_type() const override { return type_id::slider; }

    // Stores the type; the thickness (the height, or the width of a vertical slider) becomes
    // the height of the skin image of the type, at least 14 for the plain slider type 4. Without
    // an image of positive size the thickness stays; the length never changes.
    void set_skin_type(int skin_type);

    double get_value() const { return value_; }
    // Stored as given, without clamping or an event: code that sets a value tells nobody.
    void set_value(double value) { value_ = value; }
    double get_min_value() const { return min_value_; }
    double get_max_value() const { return max_value_; }
    bool is_vertical() const { return vertical_; }
    void set_vertical(bool vertical) { vertical_ = vertical; }
    void set_wheel_changes_value(bool enabled) { wheel_changes_value_ = enabled; }

private:
    double value_;
    double min_value_;
    double max_value_;
    bool vertical_ = false;
};

}  // namespace kelm::velg
