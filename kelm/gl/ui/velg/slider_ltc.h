#pragma once
// slider_ltc: an item holding a frame count in a range that starts at 0 or later, shown as a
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
    std::ostream& save(std::ostream& stream) const override;
    void load(std::istream& stream) override;

    // A frame count.
    double get_value() const { return value_; }
    // Stored as given, without clamping or an event.
    void set_value(double value) { value_ = value; }
    double get_min_value() const { return min_value_; }
    double get_max_value() const { return max_value_; }
    void set_editable(bool editable) { editable_ = editable; }
    void set_free_editor_entry(bool free) { free_editor_entry_ = free; }
    const kelm::time& get_time() const { return time_; }
    const std::string& get_value_text() const { return value_text_; }
    // The value as frames of the slider's time and its timecode.
    void update_value_text();
    // A value event addressed to the slider sets its value as it comes, without clamping.
    void process_event(const event& e) override;

    // Dragged along its width with the pointer hidden and put back to the press point after
    // every step (shift a tenth); a double-click on an editable slider opens the value editor.
    bool mouse_event(const mouse_info& info) override;
    // F2 opens the value editor of an editable slider; the key still goes on to the parents.
    bool key_event(int virtual_key, int& key_state) override;
    void set_undoable(bool undoable) { undoable_ = undoable; }
    // Kind 12 with the frames in d_value; `first` marks the first event of a drag, `final` the
    // last. With undo, the copies carry the values before and after.
    void send_value_event(bool final, bool first);
    void send_value_event_with_undo(bool final, bool first, double before);

    // The inline value editor: a timecode label; a leading "+" or "-" moves from the current time.
    void open_value_editor();
    bool is_value_editor_open() const { return edit_enable_; }
    pop_up_widget* get_value_editor() const { return value_editor_w_.get(); }

    const vertex_list<vertex_v2f>& get_vertices() const { return vertices_; }

protected:
    void init_vertex_arrays() override;
    void fill_vertex_arrays(vec2i position, float alpha) override;
    void on_draw(vec2i position, float alpha) override;
    void draw_parts(vec2i position, bool pressed, float alpha);

    kelm::time time_;
    std::string value_text_;
    double value_before_edit_ = 0;
    double value_;
    double min_value_;
    double max_value_;
    bool show_value_ = true;
    bool editable_ = true;
    bool edit_enable_ = false;
    bool free_editor_entry_ = true;
    std::unique_ptr<pop_up_widget> value_editor_w_;
    bool undoable_ = false;
    vertex_list<vertex_v2f> vertices_;

private:
    template <typename dragged>
    friend bool run_value_drag(dragged& slider, const mouse_info& info, bool& moved);
    event make_value_event(bool final, bool first) const;
    void press_value(const mouse_info& info);
    void release_value();
    bool drag_value(const mouse_info& info);
    void on_value_editor_event(event& e);
    void commit_value_editor(const std::string& text);
};

}  // namespace kelm::velg
