/*
 * Measures and draws menu entries that run an action, and holds the helpers that toggle entries
 * use too. The constructor looks up the shortcut once; the automatic width is made from label and
 * shortcut, and the label is then cut to the width the entry really has. Drawing uses that cut
 * label and one four-vertex strip, which serves for both the background and the highlight.
 */
#include "kelm/gl/ui/velg/menu_button.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "kelm/gl/ui/velg/colour_modes.h"
#include "kelm/gl/ui/velg/mouse_data.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg/vertex_fill.h"

namespace kelm::velg {
namespace {

// Twice text_inset: the inset on the left of the label plus the one at the entry's right end.
constexpr int entry_text_room = 8;
// The gap between the end of the label and the start of the shortcut at automatic width.
constexpr int shortcut_room = 32;
constexpr int min_button_width = 120;
constexpr int text_inset = 4;

}  // namespace

menu_shortcut find_menu_shortcut(int id, const font_description& font) {
    const std::vector<key_binding> bindings = velg_interface::instance().get_key_bindings_for_target(id);
    // The empty text is the mark for no shortcut that the width rule and the drawing test.
    if (bindings.empty()) return {};
    menu_shortcut shortcut{bindings.front().shortcut_text(), {}};
    const backend& metrics = get_backend();
    shortcut.size = {metrics.text_width(shortcut.text, font), metrics.text_height(font)};
    return shortcut;
}

int menu_entry_width(const std::string& label, const font_description& font, const menu_shortcut& shortcut) {
    const int text = get_backend().text_width(label, font) + entry_text_room;
    // A label of 90 and a shortcut of 40 give 90 + 8 + 40 + 32 = 170.
    return shortcut.text.empty() ? text : text + shortcut.size.x + shortcut_room;
}

menu_entry_label fit_menu_entry_label(const std::string& label, int width, const font_description& font) {
    // The shared rule keeps the text within its room; an entry keeps it strictly before the
    // 4 pixels at its end.
    fitted_text fitted = fit_text(label, width - text_inset - 1, font);
    return {std::move(fitted.text), {fitted.width, get_backend().text_height(font)}};
}

event make_menu_entry_event(const item& entry, int kind, int context_id, const std::string& context_text) {
    event e(entry.get_type(), entry.get_id());
    e.event_type = kind;
    e.i_value = context_id;
    e.caller_id = context_id;
    e.s_value = context_text;
    e.caller_string_id = context_text;
    return e;
}

float menu_highlight_alpha(int mouse_action) {
    const bool held =
        mouse_action == mouse_press || mouse_action == mouse_drag_move || mouse_action == mouse_double_click;
    return held ? 0.5f : 0.25f;
}

void draw_menu_entry_texts(font_text& cache, vec2i position, vec2i size, const std::string& label,
                           const menu_shortcut& shortcut, float alpha, const font_description& font) {
    velg_interface& ui = velg_interface::instance();
    // The baseline lies half the text height below the entry's middle: for y 100, height 20 and
    // text height 12 it is 116.
    const int baseline = position.y + get_backend().text_height(font) / 2 + size.y / 2;
    ui.draw_text(cache, float(position.x + text_inset), float(baseline), label, alpha, font);
    if (shortcut.text.empty()) return;
    // In the 170 wide entry at x 0 the shortcut starts at 126 and ends at 166; the label, from 4
    // to 94, stays 32 clear of it.
    const int shortcut_x = position.x + size.x - shortcut.size.x - text_inset;
    ui.draw_text(cache, float(shortcut_x), float(baseline), shortcut.text, alpha, font);
}

menu_button::menu_button(const std::string& label, int id) : item(label, id) {
    accept_all_buttons_ = false;
    // This must come before update_size, because compute_size adds the shortcut's room.
    shortcut_ = find_menu_shortcut(id, font_);
    update_size();
}

void menu_button::compute_size() {
    if (!auto_size_) return;
    const int width = std::max(menu_entry_width(label_, font_, shortcut_), min_button_width);
    // The item's own limits come last, so a maximum below 120 overrides the usual minimum width.
    size_.x = clamp_to(width, min_size_.x, max_size_.x);
}

void menu_button::update_display() {
    menu_entry_label fitted = fit_menu_entry_label(label_, get_width(), font_);
    display_label_ = std::move(fitted.text);
    label_size_ = fitted.size;
}

void menu_button::send_action_event(int context_id, const std::string& context_text) {
    send_event(make_menu_entry_event(*this, event_kind::action, context_id, context_text));
}

void menu_button::init_vertex_arrays() {
    vertices_.resize(4);
}

void menu_button::fill_vertex_arrays(vec2i position, float alpha) {
    item::fill_vertex_arrays(position, alpha);
    mapped_vertices<vertex_v2f> mapped(vertices_);
    // When the vertices cannot be mapped they keep their former contents.
    if (!mapped) return;
    put_strip(mapped.get(), float(position.x), float(position.y), float(position.x + size_.x),
              float(position.y + size_.y));
}

void menu_button::on_draw(vec2i position, float alpha) {
    const debug_group_scope group("menu_button::on_draw()");
    velg_interface& ui = velg_interface::instance();
    // The row's grey in the pure colour: the same GL colour and program state as setting them
    // one by one. An entry with its own colours is drawn in its first one.
    const rgba& fill = automatic_colors_ ? ui.get_item_background_color(this) : get_color();
    // The vertices hold positions only, so the colour has to be set before each draw.
    ui.apply_color(fill, colour_mode::pure_colour, alpha, 1.0f, false);
    painter& gl = get_painter();
    gl.draw_vertices(vertices_, 0, 4, primitive_triangle_strip);
    if (highlighted_) {
        ui.apply_color(white, colour_mode::colour_no_texture, menu_highlight_alpha(ui.get_mouse_info().action), 1.0f,
                       false);
        // The same strip is drawn again, now in translucent white over the background.
        gl.draw_vertices(vertices_, 0, 4, primitive_triangle_strip);
    }
    draw_menu_entry_texts(text_cache_.edit(), position, size_, display_label_, shortcut_, alpha, font_);
}

}  // namespace kelm::velg
