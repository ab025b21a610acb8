#pragma once
// label: an item that shows its text on one or more display lines and can be edited in place.
// It draws a frame for the framed skin types and a background behind the text being edited;
// the text itself is drawn by the text drawing.

#include <array>
#include <string>
#include <vector>

#include "kelm/gl/ui/velg/font_text.h"
#include "kelm/gl/ui/velg/item.h"
#include "kelm/gl/ui/velg/label_layout.h"

namespace kelm::velg {

inline constexpr int skin_label = 46;

class label : public item {
public:
    label(const std::string& text, int id);
    label(const label& other) = default;
    // Ends an edit in progress with its text event.
    ~label() override;

    int get_type() const override { return type_id::label; }
    // Lays a new text out (new lines kept); an edit in progress keeps its own text until it ends.
    void set_label(const std::string& text) override;

    bool is_editable() const { return editable_; }
    void set_editable(bool editable) { editable_ = editable; }
    bool is_editing() const { return editing_; }
    int get_text_mode() const { return text_mode_; }
    // Lays the text out again in the mode (2 and 8: one display line per text line, wrapped).
    void set_text_mode(int mode);
    const std::vector<label_text_line>& get_text_lines() const { return label_text_lines_; }
    const std::string& get_placeholder() const { return placeholder_; }

    const vertex_list<vertex_v2f>& get_vertices() const { return vertices_; }

protected:
    // The label measures its own text.
    bool fits_label_after_size() const override { return false; }
    void init_vertex_arrays() override;
    void fill_vertex_arrays(vec2i position, float alpha) override;
    // The background by skin type, then the text clipped to the label, or, while editing, the
    // caret or selection under the text.
    void on_draw(vec2i position, float alpha) override;
    label_layout_settings layout_settings() const;

    bool editable_ = false;
    bool editing_ = false;
    bool edit_changed_ = false;
    std::vector<label_text_line> label_text_lines_;
    // Selection anchor, caret (character indexes) and caret blink counter.
    std::array<int, 3> cursor_{0, 0, 0};
    bool selecting_ = false;
    int text_margin_ = 4;
    int line_spacing_ = 2;
    int text_mode_ = 0;
    std::string validation_regex_;
    std::string placeholder_ = "Search";
    vertex_list<vertex_v2f> vertices_;
    int button_zone_ = 0;
    // The drawing caches of the display lines, and of the placeholder.
    std::vector<font_text> line_caches_;
    font_text placeholder_cache_;

private:
    // Lays the label's text out into its display lines and measures it.
    void layout_text();
    // The outer quad in range list 0, the quad inset by one pixel in list 1.
    void fill_frame_vertices(vertex_v2f* vertices, vec2i position);

    // The drawing steps of on_draw.
    void draw_background(vec2i position, float alpha);
    void draw_framed_background(float alpha);
    void draw_search_field(vec2i position, float alpha);
    void draw_status_icon(vec2i position, float alpha) const;
    void draw_clipped_text(vec2i position, float alpha);
    void draw_edited_text(vec2i position, float alpha);
    void draw_selection(vec2i position, float alpha);
    void draw_lines(vec2i position, float alpha);
    // Where a line of `width` pixels starts, and where the first of `line_count` lines starts
    // (its top), in the label.
    int line_x(int width) const;
    int lines_top(int line_count, int line_height) const;
};

}  // namespace kelm::velg
