#pragma once
// menu_button: an entry of a menu that runs an action, with the shortcut of its key binding
// shown at its right; highlighted while the pointer is on it in its open menu.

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

class menu_button : public item {
public:
    menu_button(const std::string& label, int id);

    int get_type() const override { return type_id::menu_button; }

    bool is_highlighted() const { return highlighted_; }
    void set_highlighted(bool highlighted) { highlighted_ = highlighted; }
    const std::string& get_shortcut_text() const { return shortcut_.text; }
    vec2i get_shortcut_size() const { return shortcut_.size; }

    const vertex_list<vertex_v2f>& get_vertices() const { return vertices_; }

protected:
    void init_vertex_arrays() override;
    void fill_vertex_arrays(vec2i position, float alpha) override;

    bool highlighted_ = false;
    menu_shortcut shortcut_;
    vertex_list<vertex_v2f> vertices_;
};

}  // namespace kelm::velg
