#pragma once
// menu_toggle: an on/off entry of a menu, coloured by its value and by its row among the menu's
// entries, with a white highlight while the pointer is on it in its open menu.
// sub_menu_toggle: the entry of a menu bar that opens a sub-menu; its value is the sub-menu
// being open, and an arrow stands at its right end.

#include <string>

#include "kelm/gl/ui/velg/button.h"
#include "kelm/gl/ui/velg/item.h"
#include "kelm/gl/ui/velg/menu_button.h"

namespace kelm::velg {

class menu_toggle : public item {
public:
    // Only an entry with an id shows a shortcut.
    menu_toggle(const std::string& label, int id, bool value);

    int get_type() const override { return type_id::menu_toggle; }
    // Fits the label into the width, keeping clear of the right end.
    void update_display() override;

    bool get_value() const { return value_; }
    void set_value(bool value) { value_ = value; }
    bool is_highlighted() const { return highlighted_; }
    void set_highlighted(bool highlighted) { highlighted_ = highlighted; }
    const std::string& get_shortcut_text() const { return shortcut_.text; }
    vec2i get_shortcut_size() const { return shortcut_.size; }
    // Kind 12 with the value, for the item the menu was opened for.
    void send_action_event(int context_id, const std::string& context_text);

    const vertex_list<vertex_c4f_v2f>& get_vertices() const { return vertices_; }

protected:
    // Text and shortcut room, without a minimum; the height is kept.
    void compute_size() override;
    void init_vertex_arrays() override;
    void fill_vertex_arrays(vec2i position, float alpha) override;
    // The dark frame, the inner quad by the value, the highlight, the label and the shortcut.
    void on_draw(vec2i position, float alpha) override;

    bool value_;
    bool highlighted_ = false;
    menu_shortcut shortcut_;
    vertex_list<vertex_c4f_v2f> vertices_;
};

class sub_menu_toggle : public menu_toggle {
public:
    sub_menu_toggle(const std::string& label, int id);

    int get_type() const override { return type_id::sub_menu_toggle; }

    int get_sub_menu_index() const { return sub_menu_index_; }
    void set_sub_menu_index(int index) { sub_menu_index_ = index; }
    // Kind 12 with the value, under its index among the bar's sub-menus.
    void send_value_event();

    const vertex_list<vertex_c4f_v2f>& get_open_vertices() const { return open_vertices_; }
    const button& get_arrow_button() const { return arrow_; }

protected:
    // The menu toggle's width, and room for the arrow beside the label.
    void compute_size() override;
    void init_vertex_arrays() override;
    // Draws no ranges: keeps the lists as they are.
    void fill_vertex_arrays(vec2i position, float alpha) override;
    // The open and highlight quads, the label centred beside the arrow, then the arrow.
    void on_draw(vec2i position, float alpha) override;

private:
    int sub_menu_index_ = -1;
    vertex_list<vertex_c4f_v2f> open_vertices_;
    button arrow_;
};

}  // namespace kelm::velg
