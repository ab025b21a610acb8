#pragma once
// menu_toggle: an on/off entry of a menu, coloured by its value and by its row among the menu's
// entries, with a white highlight while the pointer is on it in its open menu.
// sub_menu_toggle: the entry that opens a sub-menu; its value is the sub-menu being open.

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

    bool get_value() const { return value_; }
    void set_value(bool value) { value_ = value; }
    bool is_highlighted() const { return highlighted_; }
    void set_highlighted(bool highlighted) { highlighted_ = highlighted; }
    const std::string& get_shortcut_text() const { return shortcut_.text; }
    vec2i get_shortcut_size() const { return shortcut_.size; }

    const vertex_list<vertex_c4f_v2f>& get_vertices() const { return vertices_; }

protected:
    void init_vertex_arrays() override;
    void fill_vertex_arrays(vec2i position, float alpha) override;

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

    const vertex_list<vertex_c4f_v2f>& get_open_vertices() const { return open_vertices_; }

protected:
    void init_vertex_arrays() override;
    // Draws no ranges: keeps the lists as they are.
    void fill_vertex_arrays(vec2i position, float alpha) override;

private:
    int sub_menu_index_ = -1;
    vertex_list<vertex_c4f_v2f> open_vertices_;
    button arrow_;
};

}  // namespace kelm::velg
