/*
 * Measures and draws the menu entries that hold an on/off value: menu_toggle, which reports its
 * value for the item the menu was opened for, and sub_menu_toggle, the menu bar's entry, whose
 * value says that its sub-menu is open. The vertices carry their colours, chosen from the value
 * and the highlight when the arrays are filled. Drawing tests the same two flags to pick the
 * quads, so after a change of either the arrays must be filled again before the next draw.
 */
#include "kelm/gl/ui/velg/menu_toggle.h"

#include <optional>
#include <utility>

#include "kelm/gl/ui/velg/colour_modes.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg/vertex_fill.h"

namespace kelm::velg {
namespace {

constexpr rgba off_outline{0.1, 0.1, 0.1, 1.0};
constexpr int arrow_skin_type = 74;
// Pixels between the arrow and the entry's right end.
constexpr int arrow_gap = 5;

void draw_strip(const vertex_list<vertex_c4f_v2f>& vertices, int first) {
    get_painter().draw_vertices(vertices, first, 4, primitive_triangle_strip);
}

}  // namespace

menu_toggle::menu_toggle(const std::string& label, int id, bool value) : item(label, id), value_(value) {
    accept_all_buttons_ = false;
    // Entries without an id, such as those the menu bar creates, have no key binding to look for.
    if (id != invalid_id) shortcut_ = find_menu_shortcut(id, font_);
    // Inside this constructor virtual calls reach only this class's compute_size, which is why
    // sub_menu_toggle calls update_size again in its own.
    update_size();
}

void menu_toggle::compute_size() {
    if (!auto_size_) return;
    // There is no 120 pixel minimum here, unlike menu_button.
    size_.x = clamp_to(menu_entry_width(label_, font_, shortcut_), min_size_.x, max_size_.x);
}

void menu_toggle::update_display() {
    menu_entry_label fitted = fit_menu_entry_label(label_, get_width(), font_);
    display_label_ = std::move(fitted.text);
    label_size_ = fitted.size;
}

void menu_toggle::send_action_event(int context_id, const std::string& context_text) {
    // The event carries the value as it stands, so a new value must be set before this call.
    event e = make_menu_entry_event(*this, event_kind::value_changed, context_id, context_text);
    e.b_value = value_;
    send_event(std::move(e));
}

void menu_toggle::init_vertex_arrays() {
    // Three quads of four vertices: the outline at 0, the inside at 4 and the highlight at 8.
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
    // One pixel smaller on each side, so the first quad shows as a border: for x 10 and width 100
    // the outline spans 10 to 110 and the inside 11 to 109.
    put_quad(v + 4, x + 1, y + 1, x + w - 1, y + h - 1,
             value_ ? rgb_of(ui.get_base_color(), alpha, 0.4) : rgb_of(ui.get_item_background_color(this), alpha));
    // Without a highlight the last four vertices are not written, and on_draw skips them. The
    // highlight's strength is fixed here, from the mouse action at filling time.
    if (highlighted_)
        put_quad(v + 8, x + 1, y + 1, x + w - 1, y + h - 1,
                 rgb_of(white, menu_highlight_alpha(ui.get_mouse_info().action)));
}

void menu_toggle::on_draw(vec2i position, float alpha) {
    const debug_group_scope group("menu_toggle::on_draw()");
    velg_interface& ui = velg_interface::instance();
    // The vertices carry the colours: the steps set the program's mode and intensity.
    ui.apply_color(black, colour_mode::pure_colour, alpha, 1.0f, false);
    // The order matters: the inside covers all of this quad but its border, and the highlight goes
    // over the inside.
    draw_strip(vertices_, 0);
    if (value_)
        ui.apply_base_color(colour_mode::colour_no_texture, alpha, 1.0f, false);
    else
        ui.apply_color(white, colour_mode::pure_colour, alpha, 1.0f, false);
    draw_strip(vertices_, 4);
    if (highlighted_) {
        ui.apply_color(white, colour_mode::pure_colour, 1.0f, 1.0f, false);
        draw_strip(vertices_, 8);
    }
    draw_menu_entry_texts(text_cache_.edit(), position, size_, display_label_, shortcut_, alpha, font_);
}

sub_menu_toggle::sub_menu_toggle(const std::string& label, int id)
    : menu_toggle(label, id, false), arrow_("", invalid_id) {
    update_size();  // now with the arrow's room
}

void sub_menu_toggle::compute_size() {
    menu_toggle::compute_size();
    // The base returns early for a fixed size too, but only from itself; without this test the
    // arrow's room would be added at every call.
    if (!auto_size_) return;
    // The label is centred in what the arrow leaves: without this room the arrow covers its end.
    const std::optional<vec2i> arrow = get_backend().skin_image_size(arrow_skin_type, 1);
    // Without a usable arrow image the entry keeps the plain toggle width.
    if (!arrow || arrow->x <= 0 || arrow->y <= 0) return;
    // A 60 wide label gives 68, and a 10 wide arrow adds 10 + 2 * 5 + 1, making 89.
    size_.x = clamp_to(size_.x + arrow->x + 2 * arrow_gap + 1, min_size_.x, max_size_.x);
}

void sub_menu_toggle::send_value_event() {
    // The event's id is the sub-menu index, because the bar creates its entries with invalid_id
    // and that could not tell them apart.
    event e(get_type(), sub_menu_index_);
    e.event_type = event_kind::value_changed;
    e.b_value = value_;
    send_event(std::move(e));
}

void sub_menu_toggle::init_vertex_arrays() {
    // The open background uses vertices 0 to 3 and the highlight 4 to 7. The base class's array is
    // neither sized, filled nor drawn by these overrides.
    open_vertices_.resize(8);
}

void sub_menu_toggle::fill_vertex_arrays(vec2i position, float alpha) {
    // A closed entry without highlight draws neither quad, so there is nothing to write.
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
        // This highlight fades with the menu and ignores held buttons, unlike menu_toggle's: at
        // alpha 0.8 it is 0.2.
        paint(v + 4, 4, rgb_of(white, alpha * 0.25));
    }
}

void sub_menu_toggle::on_draw(vec2i position, float alpha) {
    const debug_group_scope group("sub_menu_toggle::on_draw()");
    velg_interface& ui = velg_interface::instance();
    if (value_) {
        ui.apply_base_color(colour_mode::colour_no_texture, alpha, 0.4f, false);
        draw_strip(open_vertices_, 0);
    }
    if (highlighted_) {
        ui.apply_color(white, colour_mode::pure_colour, alpha, 1.0f, false);
        draw_strip(open_vertices_, 4);
    }
    // The arrow takes the size of its skin image (when the skin has one) and is drawn as an image.
    arrow_.set_skin_type(arrow_skin_type);
    const vec2i arrow = arrow_.get_size();
    const int w = size_.x, h = size_.y;
    const int font_height = get_backend().text_height(font_);
    // In the 89 wide entry at x 0 the label starts at (89 - 10 + 5) / 2 - 30 = 12 and ends at 72,
    // two pixels before the arrow at 74.
    const int text_x = position.x + (w - arrow.x + arrow_gap) / 2 - label_size_.x / 2;
    ui.draw_text(text_cache_.edit(), float(text_x), float(position.y + (font_height + h) / 2), display_label_, alpha, font_);
    arrow_.draw({position.x + w - arrow.x - arrow_gap, position.y + h / 2 - arrow.y / 2}, alpha);
}

}  // namespace kelm::velg
