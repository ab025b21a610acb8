// How buttons draw themselves: the look chosen by the skin type (the capped skin image, the clip
// frame, the flat quad or the type's own image) tinted by the interface or the button's colours,
// the caption of the plain looks, and the event a held button sends every frame. The fold arrow
// of list rows draws two triangles about its centre instead.

#include <cmath>

#include "kelm/gl/ui/velg/button.h"
#include "kelm/gl/ui/velg/colour_modes.h"
#include "kelm/gl/ui/velg/program_mode_restorer.h"
#include "kelm/gl/ui/velg/skin_table.h"
#include "kelm/gl/ui/velg/texture_drawing.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg/vertex_fill.h"

namespace kelm::velg {
namespace {

constexpr int skin_clip = 15;
constexpr int skin_flat = 46;

// Below this size the fold arrow's coloured triangle covers its black one.
constexpr int arrow_border_size = 16;

}  // namespace

// Halves are integer divisions, and an alignment outside 0 to 2 leaves that axis at 0. For an item
// of 100 by 20 with a caption 40 wide and a font height of 12, centring gives x = 50 - 20 = 30 and
// y = 6 + 10 = 16.
vec2i button_label_offset(vec2i alignment, vec2i size, vec2i label_size, int font_height) {
    int x = 0;
    if (alignment.x == 0)
        x = size.x / 2 - label_size.x / 2;
    else if (alignment.x == 1)
        x = 4;
    else if (alignment.x == 2)
        x = size.x - label_size.x - 4;
    int y = 0;
    if (alignment.y == 0)
        y = font_height / 2 + size.y / 2;
    else if (alignment.y == 1)
        y = size.y - label_size.y - 4;
    else if (alignment.y == 2)
        y = 4;
    return {x, y};
}

// The capped, clip and flat looks draw from vertices_, which must already be filled for this
// position; only the image look takes the position itself. The caption follows the look, so it
// lies on top.
void button::on_draw(vec2i position, float alpha) {
    const debug_group_scope group("button::on_draw()");
    switch (skin_type_) {
        case skin_three_slice: draw_three_slice(alpha); break;
        case skin_clip: draw_clip(alpha); break;
        case skin_flat: draw_flat(alpha); break;
        default: draw_image_look(position, alpha); break;
    }
    if (plain_ && !display_label_.empty()) {
        const vec2i offset = button_label_offset(get_alignment(), size_, label_size_, get_backend().text_height(font_));
        velg_interface::instance().draw_text(text_cache_.edit(), static_cast<float>(position.x + offset.x),
                                             static_cast<float>(position.y + offset.y), display_label_, alpha, font_);
    }
    // Sent from the drawing itself, so the rate is the frame rate and a button that is not drawn
    // sends no held event.
    if (pressed_ && send_event_on_button_hold_) {
        event held;
        held.type = get_type();
        held.event_type = event_kind::action;
        held.id = id_;
        send_event(std::move(held));
    }
}

void button::draw_three_slice(float alpha) {
    velg_interface& ui = velg_interface::instance();
    // Pressed wins over hovered. Something dragged over the button changes only the brightness
    // below, not the image.
    int state = pressed_ ? skin_state_selected : hovered_ ? skin_state_hover : skin_state_free;
    // A skin drawn at its pixel size has no separate hover and pressed images.
    if (ui.get_skin().get_image_scale() <= 1) state = skin_state_free;
    const skin_image* image = ui.get_skin().get_texture(skin_three_slice, state, 0).image;
    if (!image) return;
    const program_mode_restorer restorer;
    ui.enable_fragment_program_for_image(image);
    const float intensity = hovered_ || drag_over_ ? 1.2f : 1.0f;
    // The button's own colours come first; with automatic colours a press is red and any other
    // state takes the interface's base colour. The hover brightness applies to all three.
    if (!automatic_colors_)
        ui.apply_color(pressed_ ? get_second_color() : get_color(), colour_mode::blend, alpha, intensity, false);
    else if (pressed_)
        ui.apply_color(selected_row_red, colour_mode::blend, alpha, intensity, false);
    else
        ui.apply_base_color(colour_mode::texture_only, alpha, intensity, false);
    // Eight vertices in one strip are four pairs, so three quads side by side: cap, stretched
    // middle, cap.
    get_painter().draw_image_vertices(*image, vertices_, 0, 8, primitive_triangle_strip);
}

// Two quads from one list: vertices 0 to 3 in black, then 4 to 7 in the button's colour. The
// second is painted over the first, so swapping them would bury the colour under the black.
void button::draw_clip(float alpha) {
    velg_interface& ui = velg_interface::instance();
    ui.apply_color(black, colour_mode::pure_colour, alpha, 1.0f, false);
    get_painter().draw_vertices(vertices_, 0, 4, primitive_triangle_strip);
    const bool lit = hovered_ || drag_over_;
    if (!automatic_colors_)
        ui.apply_color(pressed_ ? get_second_color() : get_color(), colour_mode::pure_colour, alpha,
                       pressed_ ? 1.0f : lit ? 0.95f : 0.9f, false);
    else if (pressed_)
        ui.apply_color(selected_row_red, colour_mode::pure_colour, alpha, 1.0f, false);
    else
        ui.apply_color(ui.get_base_color(), colour_mode::pure_colour, alpha, lit ? 0.6f : 0.4f, false);
    get_painter().draw_vertices(vertices_, 4, 4, primitive_triangle_strip);
}

void button::draw_flat(float alpha) {
    velg_interface& ui = velg_interface::instance();
    const bool lit = hovered_ || drag_over_;
    // Unlike the capped look, a press with automatic colours takes the base colour here, not red,
    // and at rest the quad is white at intensity 0.4, or 0.6 when hovered.
    if (!automatic_colors_)
        ui.apply_color(pressed_ ? get_second_color() : get_color(), colour_mode::colour_no_texture, alpha,
                       lit ? 1.2f : 1.0f, false);
    else if (pressed_)
        ui.apply_base_color(colour_mode::colour_no_texture, alpha, lit ? 0.6f : 0.4f, false);
    else
        ui.apply_color(white, colour_mode::pure_colour, alpha, lit ? 0.6f : 0.4f, false);
    get_painter().draw_vertices(vertices_, 0, 4, primitive_triangle_strip);
}

void button::draw_image_look(vec2i position, float alpha) {
    velg_interface& ui = velg_interface::instance();
    // A pressed button keeps the look of its hover.
    const int state = hovered_ || drag_over_ ? skin_state_selected : skin_state_free;
    // Only two of the type's images are used, so a press shows by colour alone: the second colour,
    // or with automatic colours another colour mode.
    const skin_image* image = ui.get_skin().get_texture(skin_type_, state, 0).image;
    if (!image) return;
    draw_skin_image(*image, position, size_, [&] {
        if (automatic_colors_)
            ui.apply_base_color(pressed_ ? colour_mode::keep_white : colour_mode::texture_only, alpha, 1.0f, false);
        else
            ui.apply_color(pressed_ ? get_second_color() : get_color(), colour_mode::keep_white, alpha, 1.0f, false);
    });
}

// The temporary button supplies the image's size and its drawing, and is gone after the call. An
// image of 16 by 16 in an item at {10, 0} of {200, 20} with inset 4 lands at x = 10 + 200 - 16 - 4
// = 190 and y = 0 + 10 - 8 = 2.
void button::draw_status_image(int skin_type, vec2i position, vec2i size, int inset, float alpha) {
    // A button of the skin type takes the size of its image.
    button icon("", invalid_id);
    icon.set_skin_type(skin_type);
    const vec2i image = icon.get_size();
    icon.draw({position.x + size.x - image.x - inset, position.y + size.y / 2 - image.y / 2}, alpha);
}

// Replaces button::on_draw without calling it, so a fold arrow has no skin look, no caption and no
// event while held.
void sub_list_button::on_draw(vec2i position, float alpha) {
    const debug_group_scope group("sub_list_button::on_draw()");
    velg_interface& ui = velg_interface::instance();
    ui.apply_color(black, colour_mode::pure_colour, alpha, 1.0f, false);
    draw_triangle(position, 4);
    const bool lit = hovered_ || drag_over_;
    if (!automatic_colors_) {
        ui.apply_color(pressed_ ? get_second_color() : get_color(), colour_mode::colour_no_texture, alpha,
                       lit ? 1.2f : 1.0f, false);
    } else {
        const float intensity = (folded_ ? 0.9f : 0.7f) + (lit ? 0.2f : 0.0f);
        if (pressed_)
            ui.apply_base_color(colour_mode::colour_no_texture, alpha, intensity, false);
        else
            ui.apply_color(ui.get_highlight_color(), colour_mode::colour_no_texture, alpha, intensity, false);
    }
    // Divisor 5 against the black triangle's 4 leaves a dark rim: at 20 pixels the half-legs are 4
    // inside 5, at 16 they are 3 inside 4.
    draw_triangle(position, size_.x < arrow_border_size || size_.y < arrow_border_size ? 4 : 5);
}

// Draws in the current colour, which the caller sets first. Unfolded, the right angle is the lower
// right corner {a, b}. Folded with a = b = 5, the turn takes it to {7.07, 0} and the other two
// corners to {0, 7.07} and {0, -7.07}, so the arrow points right.
void sub_list_button::draw_triangle(vec2i position, int divisor) const {
    const float a = static_cast<float>(size_.x / divisor);
    const float b = static_cast<float>(size_.y / divisor);
    const float cx = static_cast<float>(position.x + size_.x / 2);
    const float cy = static_cast<float>(position.y + size_.y / 2);
    // Folded, the arrow turns by -45 degrees: its right angle comes straight right of the centre.
    const float turn = folded_ ? -0.78539816f : 0.0f;
    const float c = std::cos(turn), s = std::sin(turn);
    const float corners[3][2] = {{-a, b}, {a, b}, {a, -b}};
    vertex_list<vertex_v2f> triangle;
    triangle.resize(3);
    {
        const mapped_vertices<vertex_v2f> mapped(triangle);
        for (int n = 0; n < 3; ++n)
            mapped.get()[n] = {cx + corners[n][0] * c - corners[n][1] * s, cy + corners[n][0] * s + corners[n][1] * c};
    }
    get_painter().draw_vertices(triangle, 0, 3, primitive_triangles);
}

}  // namespace kelm::velg
