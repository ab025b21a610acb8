#pragma once
// slider_2d: an item holding a pair of values, each in its own range, drawn as a frame with a
// cross at the value (larger y values higher).

#include <array>
#include <memory>
#include <string>

#include "kelm/gl/ui/velg/item.h"

namespace kelm::velg {

class pop_up_widget;

// x, y.
using value_pair = std::array<double, 2>;

class slider_2d : public item {
public:
    slider_2d(const std::string& label, int id, value_pair value, value_pair min_value, value_pair max_value);
    ~slider_2d() override;

    int get_type() const override { return type_id::slider_2d; }

    value_pair get_value() const { return value_; }
    // Stored as given, without clamping or an event.
    void set_value(value_pair value) { value_ = value; }
    value_pair get_min_value() const { return min_value_; }
    value_pair get_max_value() const { return max_value_; }
    const std::string& get_value_text() const { return value_text_; }
    // The label text (display label and " : ", empty without a label) and the two values.
    void update_value_text();

    const vertex_list<vertex_v2f>& get_vertices() const { return vertices_; }

protected:
    void init_vertex_arrays() override;
    void fill_vertex_arrays(vec2i position, float alpha) override;

    std::string label_text_;
    std::string value_text_;
    std::array<double, 2> drag_origin_{0, 0};
    value_pair value_;
    value_pair reference_value_;
    value_pair min_value_;
    value_pair max_value_;
    // Value change per pixel of pointer movement.
    double mouse_precision_ = 1.0;
    int slider_size_ = 120;
    int precision_ = 2;
    int edit_precision_ = -1;
    bool show_value_ = true;
    bool editable_ = true;
    bool edit_enable_ = false;
    std::unique_ptr<pop_up_widget> value_editor_w_;
    vertex_list<vertex_v2f> vertices_;
};

}  // namespace kelm::velg
