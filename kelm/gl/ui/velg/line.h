#pragma once
// line: a horizontal or vertical rule of a given thickness; a horizontal one shows a grip of
// three points at its middle. A manipulable line can be dragged.

#include <string>

#include "kelm/gl/ui/velg/item.h"
#include "kelm/gl/ui/velg/slab_pool.h"

namespace kelm::velg {

class line : public item, public slab_allocated {
public:
    // Horizontal, one pixel thick, 120 x 8, with the grip shown.
    line(const std::string& label, int id);
    // No label, the given size, orientation and thickness, without the grip.
    line(int width, int height, float line_width, bool vertical, int id);

    int get_type() const override { return type_id::line; }
    std::ostream& save(std::ostream& stream) const override;
    void load(std::istream& stream) override;

    bool is_vertical() const { return vertical_; }
    float get_line_width() const { return line_width_; }
    bool is_manipulable() const { return manipulable_; }
    void set_manipulable(bool manipulable) { manipulable_ = manipulable; }
    // A manipulable line dragged with the left button sends kind 8 with the movement since the
    // last step across its direction; a double-click sends kind 5.
    bool mouse_event(const mouse_info& info) override;
    bool shows_indicator() const { return show_indicator_; }

    const vertex_list<vertex_v2f>& get_vertices() const { return vertices_; }

protected:
    void init_vertex_arrays() override;
    void fill_vertex_arrays(vec2i position, float alpha) override;
    // The rule in the base colour (or its own), then the grip of a manipulable horizontal line.
    void on_draw(vec2i position, float alpha) override;

    bool vertical_ = false;
    float line_width_ = 1.0f;
    bool manipulable_ = false;
    bool show_indicator_ = true;
    bool dragging_ = false;
    vec2i drag_start_;
    vertex_list<vertex_v2f> vertices_;
};

}  // namespace kelm::velg
