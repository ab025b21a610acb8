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

// x and y in fixed notation with `decimals` decimals, one blank between; a value that is not
// finite is written as 0.
std::string format_pair(value_pair value, int decimals);

class slider_2d : public item {
public:
    slider_2d(const std::string& label, int id, value_pair value, value_pair min_value, value_pair max_value);
    ~slider_2d() override;

    int get_type() const override { return type_id::slider_2d; }
    std::ostream& save(std::ostream& stream) const override;
    void load(std::istream& stream) override;

    value_pair get_value() const { return value_; }
    // Stored as given, without clamping or an event.
    void set_value(value_pair value) { value_ = value; }
    value_pair get_min_value() const { return min_value_; }
    value_pair get_max_value() const { return max_value_; }
    void set_precision(int precision);
    void set_edit_precision(int precision) { edit_precision_ = precision; }
    void set_show_value(bool shown) { show_value_ = shown; }
    void set_editable(bool editable) { editable_ = editable; }
    void set_free_editor_entry(bool free) { free_editor_entry_ = free; }
    // The display label and " : ", empty without a label.
    const std::string& get_label_text() const { return label_text_; }
    // x and y separated by a blank.
    const std::string& get_value_text() const { return value_text_; }
    void update_value_text();
    // The label with the value and the range, then the item's own tooltip.
    std::string get_tooltip() const override;
    // A value event addressed to the slider sets both values as they come.
    void process_event(const event& e) override;

    // Dragged with the pointer hidden and put back to the press point after every step: right
    // and up raise the values by their range per width and height; shift a tenth, ctrl both by
    // the same step. A double-click on an editable slider opens the value editor.
    bool mouse_event(const mouse_info& info) override;
    // F2 opens the value editor of an editable slider; the key still goes on to the parents.
    bool key_event(int virtual_key, int& key_state) override;
    void set_reference_value(value_pair value) { reference_value_ = value; }
    void set_undoable(bool undoable) { undoable_ = undoable; }
    // Kind 12 with the two values in a_data and b_data; `first` marks the first event of a
    // drag, `final` the last. With undo, the copies carry the values before and after.
    void send_value_event(bool final, bool first);
    void send_value_event_with_undo(bool final, bool first, value_pair before);

    // The inline value editor: "x y" typed into a number-pair label; one number sets both.
    void open_value_editor();
    bool is_value_editor_open() const { return edit_enable_; }
    pop_up_widget* get_value_editor() const { return value_editor_w_.get(); }

    const vertex_list<vertex_v2f>& get_vertices() const { return vertices_; }

protected:
    void init_vertex_arrays() override;
    void fill_vertex_arrays(vec2i position, float alpha) override;
    void on_draw(vec2i position, float alpha) override;
    void draw_parts(vec2i position, bool pressed, float alpha);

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
    bool free_editor_entry_ = true;
    std::unique_ptr<pop_up_widget> value_editor_w_;
    font_text value_text_cache_;
    vertex_list<vertex_v2f> vertices_;
    bool undoable_ = false;

private:
    template <typename dragged>
    friend bool run_value_drag(dragged& slider, const mouse_info& info, bool& moved);
    event make_value_event(bool final, bool first) const;
    void press_value(const mouse_info& info);
    // A move with the button held; false when the pointer did not move.
    bool drag_value(const mouse_info& info);
    void release_value();
    void on_value_editor_event(event& e);
    void commit_value_editor(const std::string& text);
};

}  // namespace kelm::velg
