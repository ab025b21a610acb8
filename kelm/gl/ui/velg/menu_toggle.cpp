#include "kelm/gl/ui/velg/menu_toggle.h"

#include "kelm/gl/ui/velg/mouse_data.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg/vertex_fill.h"

namespace kelm::velg {
namespace {

constexpr rgba off_outline{0.1, 0.1, 0.1, 1.0};

// The highlight is stronger while a button is held, whatever the menu's fading.
float highlight_alpha(int mouse_action) {
    const bool held =
        mouse_action == mouse_press || mouse_action == mouse_drag_move || mouse_action == mouse_double_click;
    return held ? 0.5f : 0.25f;
}

}  // namespace

menu_toggle::menu_toggle(const std::string& label, int id, bool value) : item(label, id), value_(value) {
    accept_all_buttons_ = false;
    if (id != invalid_id) shortcut_ = find_menu_shortcut(id, font_);
    update_size();
}

void menu_toggle::init_vertex_arrays() {
    vertices_.resize(12);
}

void menu_toggle::fill_vertex_arrays(vec2i position, float alpha) {
    item::fill_vertex_arrays(position, alpha);
    mapped_vertices<vertex_c4f_v2f> mapped(vertices_);
    if (!mapped) return;
    const velg_interface& ui = velg_interface::instance();
    vertex_c4f_v2f* v = mapped.get();
    const int x = position.x, y = position.y, w = size_.x, h = size_.y;
    put_quad(v, x, y, x + w, y + h, rgb_of(value_ ? ui.get_highlight_color() : off_outline, alpha));
    put_quad(v + 4, x + 1, y + 1, x + w - 1, y + h - 1,
             value_ ? rgb_of(ui.get_base_color(), alpha, 0.4) : rgb_of(ui.get_item_background_color(this), alpha));
    if (highlighted_)
        put_quad(v + 8, x + 1, y + 1, x + w - 1, y + h - 1, rgb_of(white, highlight_alpha(ui.get_mouse_info().action)));
}

sub_menu_toggle::sub_menu_toggle(const std::string& label, int id)
    : menu_toggle(label, id, false), arrow_("", invalid_id) {}

void sub_menu_toggle::init_vertex_arrays() {
    open_vertices_.resize(8);
}

void sub_menu_toggle::fill_vertex_arrays(vec2i position, float alpha) {
    if (!value_ && !highlighted_) return;
    mapped_vertices<vertex_c4f_v2f> mapped(open_vertices_);
    if (!mapped) return;
    const velg_interface& ui = velg_interface::instance();
    vertex_c4f_v2f* v = mapped.get();
    const float x = float(position.x), y = float(position.y), w = float(size_.x), h = float(size_.y);
    // Both quads start at the right edge, in the order the drawing expects.
    if (value_) {
        put_strip(v, x + w, y, x, y + h);
        paint(v, 4, faded(ui.get_base_color(), 1.0));
    }
    if (highlighted_) {
        put_strip(v + 4, x + w - 1, y + 1, x + 1, y + h - 1);
        paint(v + 4, 4, rgb_of(white, alpha * 0.25));
    }
}

}  // namespace kelm::velg
