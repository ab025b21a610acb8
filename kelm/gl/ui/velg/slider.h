#pragma once
// slider: an item holding a value in a range, drawn as a bar with a knob. Containers use two as
// their scroll bars (range 0 to 1); the value editing, dragging and drawing come with the
// widget classes.

#include "kelm/gl/ui/velg/item.h"

namespace kelm::velg {

class slider : public item {
public:
    slider(const std::string& label, int id, double value, double min_value, double max_value);

    int get_type() const override { return type_id::slider; }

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
