#include "kelm/gl/ui/velg/menu_button.h"

#include <vector>

#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg/vertex_fill.h"

namespace kelm::velg {

menu_shortcut find_menu_shortcut(int id, const font_description& font) {
    const std::vector<key_binding> bindings = velg_interface::instance().get_key_bindings_for_target(id);
    if (bindings.empty()) return {};
    menu_shortcut shortcut{bindings.front().shortcut_text(), {}};
    const backend& metrics = get_backend();
    shortcut.size = {metrics.text_width(shortcut.text, font), metrics.text_height(font)};
    return shortcut;
}

menu_button::menu_button(const std::string& label, int id) : item(label, id) {
    accept_all_buttons_ = false;
    shortcut_ = find_menu_shortcut(id, font_);
    update_size();
}

void menu_button::init_vertex_arrays() {
    vertices_.resize(4);
}

void menu_button::fill_vertex_arrays(vec2i position, float alpha) {
    item::fill_vertex_arrays(position, alpha);
    mapped_vertices<vertex_v2f> mapped(vertices_);
    if (!mapped) return;
    put_strip(mapped.get(), float(position.x), float(position.y), float(position.x + size_.x),
              float(position.y + size_.y));
}

}  // namespace kelm::velg
