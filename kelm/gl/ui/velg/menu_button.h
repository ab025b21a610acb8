#pragma once
// menu_button: an entry of a menu that runs an action, with the shortcut of its key binding
// shown at its right; highlighted while the pointer is on it in its open menu. Also the pieces
// every menu entry shares: its shortcut, its width rule, the fitting of its label, its event and
// the strength of its highlight.

#include <string>

#include "kelm/gl/ui/velg/item.h"

namespace kelm::velg {

// The shortcut a menu entry shows: the text of the first key binding that targets its id, and
// its size in the entry's font; empty when no binding does.
struct menu_shortcut {
    std::string text;
    vec2i size;
};
menu_shortcut find_menu_shortcut(int id, const font_description& font);

// The automatic width of an entry: its text and 8 pixels, and room for the shortcut (its width
// and 32 pixels) when it has one.
int menu_entry_width(const std::string& label, const font_description& font, const menu_shortcut& shortcut);
// The label an entry of `width` pixels shows, and its size: cut with "..." so that it ends more
// than 4 pixels before the entry's right end; nothing when not even "..." fits.
struct menu_entry_label {
    std::string text;
    vec2i size;
};
menu_entry_label fit_menu_entry_label(const std::string& label, int width, const font_description& font);
// The event of a chosen entry: the entry's type and id, the kind, and the item the menu was
// opened for in i_value and caller_id (its id) and in s_value and caller_string_id (its string id).
event make_menu_entry_event(const item& entry, int kind, int context_id, const std::string& context_text);
// The alpha of the white highlight over the entry under the pointer: stronger while a button is
// held, whatever the menu's fading.
float menu_highlight_alpha(int mouse_action);

class menu_button : public item {
public:
    menu_button(const std::string& label, int id);

    int get_type() const override { return type_id::menu_button; }
    // Fits the label into the width, keeping clear of the right end.
    void update_display() override;

    bool is_highlighted() const { return highlighted_; }
    void set_highlighted(bool highlighted) { highlighted_ = highlighted; }
    const std::string& get_shortcut_text() const { return shortcut_.text; }
    vec2i get_shortcut_size() const { return shortcut_.size; }
    // Kind 0 for the item the menu was opened for.
    void send_action_event(int context_id, const std::string& context_text);

    const vertex_list<vertex_v2f>& get_vertices() const { return vertices_; }

protected:
    // Text and shortcut room, at least 120 pixels; the height is kept.
    void compute_size() override;
    void init_vertex_arrays() override;
    void fill_vertex_arrays(vec2i position, float alpha) override;
    // The row's grey (or the entry's own colour), the highlight, the label and the shortcut.
    void on_draw(vec2i position, float alpha) override;

    bool highlighted_ = false;
    menu_shortcut shortcut_;
    vertex_list<vertex_v2f> vertices_;
};

// Draws an entry's label at its left and its shortcut (when it has one) at its right, both on
// the line through the entry's middle, through the entry's one text cache.
void draw_menu_entry_texts(font_text& cache, vec2i position, vec2i size, const std::string& label,
                           const menu_shortcut& shortcut, float alpha, const font_description& font);

}  // namespace kelm::velg
