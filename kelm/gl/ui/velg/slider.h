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

// The value in fixed notation with `decimals` decimals (none when negative, 30 at most); a value that rounds
// to zero is written without a minus sign.
std::string format_fixed(double value, int decimals);

class slider : public item {
public:
    slider(const std::string& label, int id, double value, double min_value, double max_value);
    ~slider() override;

    int get_type() const override { return type_id::slider; }
    std::ostream& save(std::ostream& stream) const override;
    void load(std::istream& stream) override;

    // Stores the type; the thickness (the height, or the width of a vertical slider) becomes
    // the height of the skin image of the type, at least 14 for the plain slider type 4. Without
    // an image of positive size the thickness stays; the length never changes.
    void set_skin_type(int skin_type);

    double get_value() const { return value_; }
    // Nothing when the value is already x; otherwise stores it, kept in the range unless
    // `unclamped`, and rebuilds the value text. Code that sets a value tells nobody.
    void set_value(double x, bool unclamped = true);
    double get_min_value() const { return min_value_; }
    double get_max_value() const { return max_value_; }
    bool is_vertical() const { return vertical_; }
    void set_vertical(bool vertical) { vertical_ = vertical; }
    void set_wheel_changes_value(bool enabled) { wheel_changes_value_ = enabled; }
    int get_precision() const { return precision_; }
    void set_precision(int precision);
    // Decimals of the value editor's text; negative: 6.
    void set_edit_precision(int precision) { edit_precision_ = precision; }
    void set_show_value(bool shown) { show_value_ = shown; }
    bool is_editable() const { return editable_; }
    void set_editable(bool editable) { editable_ = editable; }
    // Values typed into the editor are taken as they are, outside the range too (the default).
    void set_free_editor_entry(bool free) { free_editor_entry_ = free; }
    const std::string& get_value_text() const { return value_text_; }
    // The value with the shown precision, after the display label and ": " when there is one.
    void update_value_text();
    // The label, then the value text follows it.
    void set_label(const std::string& label) override;
    // For a scroll bar: the container's visible extent over its content extent along the
    // slider, 1 when everything is in view, 0.2 without a container.
    double get_visible_ratio() const;
    // The label with the value and the range, then the item's own tooltip; empty for scroll bars.
    std::string get_tooltip() const override;
    // A value event addressed to the slider sets its value as it comes, without clamping.
    void process_event(const event& e) override;

    // Dragged with the pointer hidden and put back to the press point after every step, so
    // that a drag goes on without limit; the wheel steps the value when it may. A double-click
    // on an editable slider opens the value editor.
    bool mouse_event(const mouse_info& info) override;
    void mouse_in(vec2i point) override;
    void mouse_out() override;
    // F2 opens the value editor of an editable slider; the key still goes on to the parents.
    bool key_event(int virtual_key, int& key_state) override;
    // The scroll-bar part at a local point: 1 first arrow, 2 knob or none, 3 second arrow,
    // 4 track before the knob, 5 track after it; always 0 for other skin types.
    int get_scroll_zone(vec2i local) const;
    int get_pressed_part() const { return pressed_part_; }
    int get_hovered_part() const { return hovered_part_; }
    void set_reference_value(double value) { reference_value_ = value; }
    // Releases then carry undo and redo copies of the value before and after the drag.
    void set_undoable(bool undoable) { undoable_ = undoable; }
    // Kind 12 with the value; `first` marks the first event of a drag, `final` the last.
    void send_value_event(bool final, bool first);
    void send_value_event_with_undo(bool final, bool first, double before);

    // The inline value editor: an editable number label in a pop-up over the slider. Its commit
    // stores the typed value and sends the value event (with undo copies when the value changed
    // and undo is on); closing it from outside drops the edit.
    void open_value_editor();
    void close_value_editor();
    bool is_value_editor_open() const { return edit_enable_; }
    pop_up_widget* get_value_editor() const { return value_editor_w_.get(); }

    const vertex_list<vertex_t2f_v2f>& get_vertices() const { return vertices_; }

protected:
    void init_vertex_arrays() override;
    void fill_vertex_arrays(vec2i position, float alpha) override;
    // A vertical slider draws its horizontal look turned a quarter.
    void on_draw(vec2i position, float alpha) override;
    void draw_parts(vec2i position, bool pressed, float alpha);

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
    bool free_editor_entry_ = true;
    std::unique_ptr<pop_up_widget> value_editor_w_;
    int pressed_part_ = 0;
    int hovered_part_ = 0;
    bool undoable_ = false;
    vertex_list<vertex_t2f_v2f> vertices_;

private:
    // A scroll bar's parts along it: the arrows' length, the knob's start and length.
    struct scroll_bar_parts {
        int arrow = 0;
        int knob_start = 0;
        int knob_length = 0;
    };
    scroll_bar_parts get_scroll_bar_parts() const;
    // The size along the slider and across it: the horizontal look's width and height.
    vec2i lengthwise_size() const { return vertical_ ? vec2i{size_.y, size_.x} : size_; }
    int along(vec2i point) const { return vertical_ ? point.y : point.x; }
    int across(vec2i point) const { return vertical_ ? point.x : point.y; }
    template <typename dragged>
    friend bool run_value_drag(dragged& slider, const mouse_info& info, bool& moved);
    void press_value(const mouse_info& info);
    void release_value();
    bool drag_value(const mouse_info& info);
    bool step_by_wheel(const mouse_info& info);
    void clamp_value() { value_ = std::clamp(value_, min_value_, max_value_); }
    event make_value_event(bool final, bool first) const;
    void on_value_editor_event(event& e);
    void commit_value_editor(const std::string& text);
    void fill_value_bar(vertex_t2f_v2f* vertices, vec2i position, vec2i size, int fill);
    void fill_track(vertex_t2f_v2f* vertices, vec2i position, vec2i size, int fill);
    void fill_scroll_bar(vertex_t2f_v2f* vertices, vec2i position, vec2i size);
    void draw_track(vec2i position, bool pressed, float alpha);
    void draw_scroll_bar(bool pressed, float alpha);
    void draw_value_bar(vec2i position, bool pressed, float alpha);
};

}  // namespace kelm::velg
