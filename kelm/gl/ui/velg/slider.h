#pragma once
// slider: an item holding a value in a range. Drawn as a value bar (skin type 15), a track with
// its fill (4) or, for the containers' scroll bars (range 0 to 1), a bar with two end buttons and
// a knob sized by the share of the content in view (6).

#include <algorithm>
#include <memory>
#include <string>

#include "kelm/gl/ui/velg/item.h"

namespace kelm::velg {

class pop_up_widget;

// The skin types of a slider and of a container's scroll bars.
inline constexpr int skin_slider = 4;
inline constexpr int skin_scroll_bar = 6;
inline constexpr int skin_value_bar = 15;

class slider : public item {
public:
    slider(const std::string& label, int id, double value, double min_value, double max_value);
    ~slider() override;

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
    int get_precision() const { return precision_; }
    const std::string& get_value_text() const { return value_text_; }
    // The value with the shown precision.
    void update_value_text();
    // For a scroll bar: the container's visible extent over its content extent along the
    // slider, 1 when everything is in view, 0.2 without a container.
    double get_visible_ratio() const;

    // Dragged with the pointer hidden and put back to the press point after every step, so
    // that a drag goes on without limit; the wheel steps the value when it may.
    bool mouse_event(const mouse_info& info) override;
    void mouse_in(vec2i point) override;
    void mouse_out() override;
    // The scroll-bar part at a local point: 1 first arrow, 2 knob, 3 second arrow, 4 track
    // before the knob, 5 track after it.
    int get_scroll_zone(vec2i local) const;
    int get_pressed_part() const { return pressed_part_; }
    int get_hovered_part() const { return hovered_part_; }
    void set_reference_value(double value) { reference_value_ = value; }
    // Releases then carry undo and redo copies of the value before and after the drag.
    void set_undoable(bool undoable) { undoable_ = undoable; }
    // Kind 12 with the value; `first` marks the first event of a drag, `final` the last.
    void send_value_event(bool final, bool first);
    void send_value_event_with_undo(bool final, bool first, double before);

    const vertex_list<vertex_t2f_v2f>& get_vertices() const { return vertices_; }

protected:
    void init_vertex_arrays() override;
    void fill_vertex_arrays(vec2i position, float alpha) override;

    std::string value_text_;
    double value_before_edit_ = 0;
    double value_;
    double reference_value_;
    double min_value_;
    double max_value_;
    int precision_ = 2;
    // -1: the editor shows the value with the shown precision.
    int edit_precision_ = -1;
    bool vertical_ = false;
    bool show_value_ = true;
    bool editable_ = true;
    bool edit_enable_ = false;
    std::unique_ptr<pop_up_widget> value_editor_w_;
    int pressed_part_ = 0;
    int hovered_part_ = 0;
    bool undoable_ = false;
    vertex_list<vertex_t2f_v2f> vertices_;

private:
    // Along the slider's axis, whichever way its size is stored: sliders are longer than thick.
    int track_length() const { return std::max(size_.x, size_.y); }
    int along(vec2i point) const { return vertical_ ? point.y : point.x; }
    void press_knob(const mouse_info& info);
    void release_knob();
    bool drag_knob(const mouse_info& info);
    bool step_by_wheel(const mouse_info& info);
    void clamp_value() { value_ = std::clamp(value_, min_value_, max_value_); }
    event make_value_event(bool final, bool first) const;
    void fill_value_bar(vertex_t2f_v2f* vertices, vec2i position, int fill);
    void fill_track(vertex_t2f_v2f* vertices, vec2i position, int fill);
    void fill_scroll_bar(vertex_t2f_v2f* vertices, vec2i position);
};

}  // namespace kelm::velg
