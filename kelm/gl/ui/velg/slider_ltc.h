#pragma once
// slider_ltc: an item holding a time in seconds in a range that starts at 0 or later, shown as a
// timecode and drawn as a frame with a value bar.

#include <memory>
#include <string>

#include "kelm/gl/ui/velg/item.h"
#include "kelm/timing/time.h"

namespace kelm::velg {

class pop_up_widget;

class slider_ltc : public item {
public:
    // A negative minimum becomes 0, a maximum below the minimum becomes the minimum.
    slider_ltc(const std::string& label, int id, double value, double min_value, double max_value);
    ~slider_ltc() override;

    int get_type() const override { return type_id::slider_ltc; }

    double get_value() const { return value_; }
    // Stored as given, without clamping or an event.
    void set_value(double value) { value_ = value; }
    double get_min_value() const { return min_value_; }
    double get_max_value() const { return max_value_; }
    const std::string& get_value_text() const { return value_text_; }
    // The value as a time and its timecode.
    void update_value_text();

    const vertex_list<vertex_v2f>& get_vertices() const { return vertices_; }

protected:
    void init_vertex_arrays() override;
    void fill_vertex_arrays(vec2i position, float alpha) override;

    kelm::time time_;
    std::string value_text_;
    double value_;
    double min_value_;
    double max_value_;
    bool show_value_ = true;
    bool editable_ = true;
    std::unique_ptr<pop_up_widget> value_editor_w_;
    vertex_list<vertex_v2f> vertices_;
};

}  // namespace kelm::velg
