#pragma once
// label: an item that shows its text on one or more display lines and can be edited in place.
// It draws a frame for the framed skin types and a background behind the text being edited;
// the text itself is drawn by the text drawing.

#include <array>
#include <string>
#include <vector>

#include "kelm/gl/ui/velg/font_text.h"
#include "kelm/gl/ui/velg/item.h"
#include "kelm/gl/ui/velg/label_extras.h"
#include "kelm/gl/ui/velg/label_layout.h"
#include "kelm/gl/ui/velg/on_demand.h"

namespace kelm::velg {

inline constexpr int skin_label = 46;
// The search field: a label with a clear button and a search button at its right end, the
// search image 3 pixels from the edge and the clear image 5 pixels left of it.
inline constexpr int skin_search_field = 185;
inline constexpr int skin_clear_search = 183;
inline constexpr int skin_search = 184;
inline constexpr int search_icon_gap = 3;
inline constexpr int clear_icon_gap = 5;
// Pointer zones of the search field.
inline constexpr int zone_clear_button = 1;
inline constexpr int zone_search_button = 2;
inline constexpr int zone_field = 3;

class label : public item {
public:
    label(const std::string& text, int id);
    label(const label& other) = default;
    // Ends an edit in progress with its text event.
    ~label() override;

    int get_type() const override { return type_id::label; }
    std::ostream& save(std::ostream& stream) const override;
    void load(std::istream& stream) override;
    // Lays a new text out (new lines kept); an edit in progress keeps its own text until it ends.
    void set_label(const std::string& text) override;
    // While editing, at least as large as the text being typed, so that hit tests and the
    // parent's layout follow it.
    vec2i get_size() const override;
    // Kind 7 addressed to the label sets its text.
    void process_event(const event& e) override;

    // The frames, the plain look and the search field are drawn by the label itself, text
    // included, at any size; the search field aligns its text left. Other types as for items.
    void set_skin_type(int skin_type);

    bool is_editable() const { return editable_; }
    // Also the hover cursor: the I-beam over an editable label.
    void set_editable(bool editable);
    bool is_editing() const { return editing_; }
    // Starting an edit keeps the text for Escape and selects it all (the first number of a
    // number pair); ending it re-lays the text out and sends the text event.
    void set_edit_mode(bool editing);
    // Replaces the selection with the text when the text mode accepts the result.
    void insert_text(const std::string& text);
    // Text mode 7: every edit must leave a text that matches the whole pattern.
    void set_validation_regex(const std::string& pattern);
    // Selection anchor and caret, character indexes into the text.
    int get_anchor() const { return cursor_[0]; }
    int get_caret() const { return cursor_[1]; }
    void set_selection(int anchor, int caret);

    // Caret, selection, deletion, field jumps, clipboard, commit and cancel while editing.
    bool key_event(int virtual_key, int& key_state) override;
    bool char_event(char character) override;
    // A press starts the edit of an editable label; while editing, presses place the caret,
    // moves and the release select, a double-click selects a word.
    bool mouse_event(const mouse_info& info) override;
    // Over a search field the pointer zone follows the pointer: its two buttons or the field.
    void mouse_in(vec2i point) override;
    void mouse_out() override;
    // The search field's zones: 1 the clear button, 2 the search button, 3 elsewhere (also for a
    // skin without the two images).
    int get_button_zone(vec2i point) const;
    // The clear button empties the field and ends the edit; the field starts the edit; the
    // search button is not taken.
    bool on_button_click(const mouse_info& info);
    // Losing the focus commits an edit.
    bool focus_out(item* gaining) override;
    int get_text_mode() const { return text_mode_; }
    // Lays the text out again in the mode (2 and 8: one display line per text line, wrapped).
    void set_text_mode(int mode);
    const std::vector<label_text_line>& get_text_lines() const { return label_text_lines_; }
    const std::string& get_placeholder() const { return more_.get().placeholder; }
    // The text a search field shows while it is empty.
    void set_placeholder(const std::string& text) { more_.edit().placeholder = text; }

    const vertex_list<vertex_v2f>& get_vertices() const { return vertices_; }

protected:
    // The laid-out text with the left and right margins; both sides clamped.
    void compute_size() override;
    // The label measures its own text.
    bool fits_label_after_size() const override { return false; }
    void init_vertex_arrays() override;
    void fill_vertex_arrays(vec2i position, float alpha) override;
    // The background by skin type, then the text clipped to the label, or, while editing, the
    // caret or selection under the text.
    void on_draw(vec2i position, float alpha) override;
    label_layout_settings layout_settings() const;

    // Ordered by size, so that the many labels of a large table carry no padding.
    std::vector<label_text_line> label_text_lines_;
    // The drawing caches of the display lines, made by the first draw.
    on_demand<std::vector<font_text>> line_caches_;
    vertex_list<vertex_v2f> vertices_;
    on_demand<label_extras> more_;
    // Selection anchor, caret (character indexes) and caret blink counter.
    std::array<int, 3> cursor_{0, 0, 0};
    int text_margin_ = 4;
    int line_spacing_ = 2;
    int text_mode_ = 0;
    int button_zone_ = 0;
    bool editable_ = false;
    bool editing_ = false;
    bool edit_changed_ = false;
    bool selecting_ = false;

private:
    // Lays the label's text out into its display lines and measures it.
    void layout_text();
    // Stores a new text (shown as it is) and lays it out.
    void replace_text(const std::string& text);
    // The steps of key_event: Escape, Enter and the Ctrl commands; the caret keys and erasing.
    bool run_edit_command(int virtual_key, const key_modifier_state& live);
    bool run_caret_key(int virtual_key, const key_modifier_state& live);
    bool run_caret_key_without_selection(int virtual_key, const key_modifier_state& live);
    bool run_caret_key_with_selection(int virtual_key, const key_modifier_state& live);
    void erase(int from, int count);
    // The pointer steps of mouse_event while editing, on display line `line` at column `column`.
    void select_word(int line, int column);
    void drag_caret(int line, int column);
    // The field selections of Tab and Space in the number-pair and time-code modes, from `from`.
    void select_field_for_tab(int from, bool backwards);
    void select_second_number();
    // One caret step on its display line (Ctrl: by words), as a character index.
    int caret_left(int index, bool by_word) const;
    int caret_right(int index, bool by_word) const;
    int caret_to_line(int index, int line_step) const;
    line_and_column line_and_column_of(int index) const;
    int index_of(int line, int column) const;
    int first_line_length() const;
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
