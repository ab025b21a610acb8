// How toggles and list rows draw themselves from the coloured vertices their fill wrote: the look
// chosen by skin type and style (frame, box, flat, selection, rounded, mirrored rounded or the
// skin image), then the caption, the status image of the state types, the toggle's image and the
// image of its side area, each over the last. Only the colour mode and intensity of a colour
// step show on coloured vertices; the steps still run so that the program gets them.

#include <algorithm>
#include <cmath>

#include "kelm/gl/ui/velg/button.h"
#include "kelm/gl/ui/velg/colour_modes.h"
#include "kelm/gl/ui/velg/item_text_drawing.h"
#include "kelm/gl/ui/velg/list_item.h"
#include "kelm/gl/ui/velg/painter_state_keepers.h"
#include "kelm/gl/ui/velg/skin_table.h"
#include "kelm/gl/ui/velg/texture_drawing.h"
#include "kelm/gl/ui/velg/toggle.h"
#include "kelm/gl/ui/velg/vertex_fill.h"

namespace kelm::velg {
namespace {

constexpr int skin_flat = 46;
constexpr int skin_selection = 57;
constexpr int skin_check_square = 113;

// The range lists of the rounded look.
constexpr int outer_ranges = 0;
constexpr int inner_ranges = 1;
constexpr int overlay_ranges = 2;

// A quad is four consecutive vertices, so `first` names its start: 0, 4 or 8 in the calls here.
// The fill must have written up to `first` + 3, and the colour must be applied beforehand.
void draw_strip(const vertex_list<vertex_c4f_v2f>& vertices, int first) {
    get_painter().draw_vertices(vertices, first, 4, primitive_triangle_strip);
}

}  // namespace

// A class that paints its own background returns true from draw_custom, and the look chosen by
// choose_look is then skipped. The caption, status image and images that follow are drawn in
// either case.
void toggle::on_draw(vec2i position, float alpha) {
    const debug_group_scope group("toggle::on_draw()");
    if (!draw_custom(position, alpha)) draw_look(position, alpha);
    if (!label_editor_.open && plain_) draw_caption(position, alpha);
    // The fourth argument is 5 without a side area icon; a side area 20 wide makes it 5 + 20 + 5 =
    // 30.
    if (has_status_image())
        button::draw_status_image(skin_type_, position, size_, 5 + (has_skin_icon() ? side_area_width_ + 5 : 0), alpha);
    draw_image(position, alpha);
    draw_side_area_image(position, alpha);
}

bool toggle::draw_custom(vec2i, float) {
    return false;
}

// The fill wrote vertices at their final place, so looks built from strips alone need no position.
// It goes to those that also place a skin image or mirror the vertices.
void toggle::draw_look(vec2i position, float alpha) {
    switch (choose_look()) {
        case look::frame: draw_frame_look(position, alpha); break;
        case look::box: draw_box_look(alpha); break;
        case look::flat: draw_flat_look(alpha); break;
        case look::selection: draw_selection_look(alpha); break;
        case look::rounded: draw_rounded(position, alpha); break;
        case look::rounded_mirrored: draw_mirrored_rounded(position, alpha); break;
        case look::skin_image: draw_skin_image_look(position, alpha); break;
    }
}

// Must come last in a look, since it lies over the strips and replaces the colour they were drawn
// with. `first` depends on the look: 8 after two quads, 4 after one.
void toggle::draw_overlay(int first) const {
    velg_interface::instance().apply_color(white, colour_mode::pure_colour, 1.0f, 1.0f, false);
    draw_strip(vertices_, first);
}

// Sets the colour for the strip the caller draws next. A toggle with its own colours ignores both
// intensities and uses 1.0; an automatic one takes the base colour while on and white while off.
// With the box look's 0.4 and 0.2, an automatic toggle gets 0.4 when on and 0.2 when off.
void toggle::apply_value_colour(float alpha, float on_intensity, float off_intensity) const {
    velg_interface& ui = velg_interface::instance();
    if (!automatic_colors_)
        ui.apply_color(value_ ? get_second_color() : get_color(), colour_mode::colour_no_texture, alpha, 1.0f, false);
    else if (value_)
        ui.apply_base_color(colour_mode::colour_no_texture, alpha, on_intensity, false);
    else
        ui.apply_color(white, colour_mode::pure_colour, alpha, off_intensity, false);
}

// Vertices 0 to 3 are the frame, 4 to 7 the face and 8 to 11 the overlay. The first match decides
// the frame's colour, so a state colour wins over a drag, and a drag over the underlined skin.
void toggle::draw_frame_look(vec2i position, float alpha) {
    velg_interface& ui = velg_interface::instance();
    if (const std::optional<rgba> state = state_color())
        ui.apply_color(*state, colour_mode::pure_colour, alpha, 1.0f, false);
    else if (drag_over_)
        ui.apply_base_color(colour_mode::colour_no_texture, alpha, 1.0f, false);
    else if (skin_type_ == skin_underlined)
        ui.apply_base_color(colour_mode::colour_no_texture, alpha, 0.6f, false);
    else
        ui.apply_color(black, colour_mode::pure_colour, alpha, 1.0f, false);
    draw_strip(vertices_, 0);
    apply_value_colour(alpha, 1.0f, 1.0f);
    // An automatic underlined toggle shows only its underline while off.
    if (skin_type_ != skin_underlined || !automatic_colors_ || value_) draw_strip(vertices_, 4);
    // Drawn between face and overlay, so that the overlay also covers the image.
    if (show_skin_image_) draw_skin_image(position, alpha);
    if (has_overlay()) draw_overlay(8);
}

// Shares the frame look's vertex order, but its border shows just the drag and no state colour,
// and no skin image is drawn.
void toggle::draw_box_look(float alpha) {
    velg_interface& ui = velg_interface::instance();
    if (drag_over_)
        ui.apply_base_color(colour_mode::colour_no_texture, alpha, 1.0f, false);
    else
        ui.apply_color(black, colour_mode::pure_colour, alpha, 1.0f, false);
    draw_strip(vertices_, 0);
    apply_value_colour(alpha, 0.4f, 0.2f);
    draw_strip(vertices_, 4);
    if (has_overlay()) draw_overlay(8);
}

// With no border quad, the face starts at 0 and the overlay at 4 instead of 8.
void toggle::draw_flat_look(float alpha) {
    apply_value_colour(alpha, 0.2f, 0.05f);
    draw_strip(vertices_, 0);
    if (has_overlay()) draw_overlay(4);
}

void toggle::draw_selection_look(float alpha) {
    if (value_) {
        // The off intensity has no effect here, because this branch runs only while the toggle is
        // on.
        apply_value_colour(alpha, 0.4f, 0.0f);
        draw_strip(vertices_, 0);
    }
    if (has_overlay() || drag_over_) draw_overlay(4);
}

void toggle::draw_rounded(vec2i position, float alpha) {
    draw_rounded_from(position, alpha, vertices_);
}

// Takes the vertices as a parameter so that the plain and the mirrored form share one drawing
// order. The range lists index into them, so a substitute list must keep the count and order of
// vertices_.
void toggle::draw_rounded_from(vec2i position, float alpha, const vertex_list<vertex_c4f_v2f>& vertices) {
    velg_interface& ui = velg_interface::instance();
    ui.apply_color(white, colour_mode::pure_colour, alpha, 1.0f, false);
    draw_vertex_ranges(outer_ranges, vertices);
    apply_value_colour(alpha, 1.0f, 1.0f);
    draw_vertex_ranges(inner_ranges, vertices);
    if (show_skin_image_) draw_skin_image(position, alpha);
    if (!has_overlay()) return;
    // White must be applied again: the value colour, and perhaps the skin image, have changed the
    // colour since the outer ranges.
    ui.apply_color(white, colour_mode::pure_colour, 1.0f, 1.0f, false);
    draw_vertex_ranges(overlay_ranges, vertices);
}

void toggle::draw_mirrored_rounded(vec2i position, float alpha) {
    // The half disc goes to the right end: x mirrored about the toggle's vertical centre line.
    const capability_keeper depth_test(capability::depth_test);
    get_painter().set_enabled(capability::depth_test, false);
    vertex_list<vertex_c4f_v2f> mirrored;
    mirrored.resize(vertices_.count());
    {
        // The block ends the mapping before the list is drawn, as OpenGL does not allow drawing
        // from a buffer that is still mapped in the ordinary way.
        const mapped_vertices<vertex_c4f_v2f> mapped(mirrored);
        // This is twice the centre's x, so subtracting a vertex's x reflects it. For a toggle at
        // 100 that is 40 wide the axis is 240: a vertex at 100 goes to 140, and one at 130 to 110.
        const float axis = static_cast<float>(size_.x + 2 * position.x);
        for (uint32_t n = 0; n < vertices_.count(); ++n) {
            // The whole vertex is copied first to carry over its colour and y; x alone is then
            // replaced.
            mapped.get()[n] = vertices_[n];
            mapped.get()[n].x = axis - vertices_[n].x;
        }
    }
    draw_rounded_from(position, alpha, mirrored);
}

void toggle::draw_skin_image_look(vec2i position, float alpha) {
    velg_interface& ui = velg_interface::instance();
    // Being on wins over hovering, so a hovered toggle that is on keeps the selected image and
    // shows the hover through the intensity below.
    const int state = value_ ? skin_state_selected : hovered_ ? skin_state_hover : skin_state_free;
    const skin_image* image = ui.get_skin().get_texture(skin_type_, state, 0).image;
    if (!image) return;
    // Ranges from 1.0 to 1.4: hovering gives 1.2, and a press adds 0.2 only while the toggle has
    // the focus.
    const float intensity = (hovered_ ? 1.2f : 1.0f) + (pressed_ && focused_ ? 0.2f : 0.0f);
    // The qualifier is needed: inside the class, the member draw_skin_image hides the free
    // function of that name.
    velg::draw_skin_image(*image, position, size_, [&] {
        if (!automatic_colors_) {
            ui.apply_color(value_ ? get_second_color() : get_color(), colour_mode::keep_white, alpha, intensity, false);
        } else if (value_) {
            ui.apply_base_color(colour_mode::keep_white, alpha, intensity, false);
            const rgba& highlight = ui.get_highlight_color();
            // Set after apply_base_color so that the highlight is the last colour given. The
            // intensity goes into the alpha: 0.5 at intensity 1.2 becomes 0.6.
            get_painter().set_color({static_cast<float>(highlight[0]), static_cast<float>(highlight[1]),
                                     static_cast<float>(highlight[2]), alpha * intensity});
        } else {
            ui.apply_base_color(colour_mode::texture_only, alpha, intensity, false);
        }
    });
}

// Centres the image in its own size. One too large in either direction takes the toggle's size
// without keeping its proportions: 64 by 16 in a 40 by 20 toggle is shown at 40 by 20.
void toggle::draw_skin_image(vec2i position, float alpha) {
    velg_interface& ui = velg_interface::instance();
    const skin_image* image =
        ui.get_skin().get_texture(skin_type_, value_ ? skin_state_selected : skin_state_free, 0).image;
    if (!image) return;
    const int w = size_.x, h = size_.y;
    vec2i shown = image->size();
    if (shown.x > w || shown.y > h) shown = size_;
    // An image that fills the toggle leaves its one-pixel frame visible.
    if ((style_ != toggle_style_by_skin || frame_inset_) && shown.x > 2 && shown.y > 2 && w - shown.x < 2 &&
        h - shown.y < 2)
        shown = {shown.x - 2, shown.y - 2};
    const vec2i at{position.x + static_cast<int>(std::trunc((w - shown.x) * 0.5)),
                   position.y + static_cast<int>(std::trunc((h - shown.y) * 0.5))};
    velg::draw_skin_image(*image, at, shown,
                          [&] { ui.apply_base_color(colour_mode::texture_only, alpha, 1.0f, false); });
}

// Works in coordinates relative to the toggle and adds the position at the end. The y passed on is
// the text's lower edge, which is why centring adds half the font height.
void toggle::draw_caption(vec2i position, float alpha) {
    const int w = size_.x, h = size_.y;
    const int tw = label_size_.x, th = label_size_.y;
    const int fh = get_backend().text_height(font_);
    const bool has_image = get_painter().is_texture_valid(image_.get());
    int x0 = 4, y0 = 0, room = w, height = h;
    // The image of a wide toggle takes a square of side h on the left: 120 by 20 gives x0 = 28 and
    // room = 96.
    if (has_image && w > h) x0 = h + 8, room = w - 4 - h;
    if (has_skin_icon()) room -= side_area_width_ + 4;
    // A tall toggle has its image above the caption: 40 by 60 leaves y0 = 40 and height = 20. A
    // square one matches neither case, so its caption is placed as if there were no image.
    if (has_image && h > w) y0 = w, height = h - w;
    int tx = x0;
    if (h_alignment_ == 0) {
        // Centred on the full width rather than on the remaining room; the maximum keeps it from
        // starting over the image.
        tx = std::max(x0, w / 2 - tw / 2);
        // The caption moves left out of the side area.
        const int overlap = has_skin_icon() ? side_area_width_ - w + tx + tw + 4 : 0;
        // With w = 100, tw = 80 and a side area of 16, tx starts at 10, the overlap is 16 - 100 +
        // 10 + 80 + 4 = 10, and the caption runs from 0 to 80. This shift may pass x0.
        if (overlap > 0) tx -= overlap;
    } else if (h_alignment_ == 1) {
        tx = x0 + 4;
    } else if (h_alignment_ == 2) {
        tx = x0 + room - tw - 4;
    }
    int ty = y0;
    if (v_alignment_ == 0)
        ty = y0 + height / 2 + fh / 2;
    else if (v_alignment_ == 1)
        ty = y0 + th + 2;
    else if (v_alignment_ == 2)
        ty = y0 + height - 2;
    draw_text_in_colour(text_cache_.edit(), {position.x + tx, position.y + ty}, display_label_, alpha, font_,
                        own_text_color());
}

void toggle::draw_image(vec2i position, float alpha) const {
    painter& gl = get_painter();
    if (!gl.is_texture_valid(image_.get())) return;
    const vec2i texels = gl.get_texture_size(image_.get());
    // An image without texels has no shape to keep.
    if (texels.x <= 0 || texels.y <= 0) return;
    const int w = size_.x, h = size_.y;
    vec2i at, shown;
    // In a wide toggle the height sets the scale: 100 by 22 at factor 1 shows a 64 by 32 texture
    // at 40 by 20, offset by 5 and 1.
    if (w - 8 > h) {
        shown.y = static_cast<int>(std::trunc((h - 2) * image_factor_));
        shown.x = texels.x * shown.y / texels.y;
        at = {position.x + (h - shown.y) / 2 + 4, position.y + (h - shown.y) / 2};
    } else {
        shown.x = static_cast<int>(std::trunc((w - 2) * image_factor_));
        shown.y = texels.y * shown.x / texels.x;
        // The side margin serves as the top margin too, so the image stays at the top, where
        // draw_caption leaves it room.
        at = {position.x + (w - shown.x) / 2, position.y + (w - shown.x) / 2};
    }
    velg_interface& ui = velg_interface::instance();
    draw_texture_quad(*image_, at, shown,
                      [&] { ui.apply_base_color(colour_mode::texture_only, alpha, 1.0f, true); });
}

void toggle::draw_side_area_image(vec2i position, float alpha) const {
    if (!has_skin_icon() || !(value_ || hovered_)) return;
    velg_interface& ui = velg_interface::instance();
    const int state = side_area_hovered_ ? skin_state_selected : skin_state_free;
    const skin_image* image = ui.get_skin().get_texture(side_area_skin_type_, state, 0).image;
    if (!image) return;
    // Capped to fit inside the toggle: an area of 16 by 24 in a 100 by 20 toggle is shown at 16 by
    // 16, offset by 80 and 2.
    const vec2i shown{std::min(size_.x - 4, side_area_width_), std::min(size_.y - 4, side_area_height_)};
    const vec2i at{position.x + size_.x - shown.x - 4, position.y + size_.y / 2 - shown.y / 2};
    velg::draw_skin_image(*image, at, shown, [&] {
        ui.apply_base_color(side_area_over_ ? colour_mode::keep_white : colour_mode::texture_only, alpha, 1.0f, false);
    });
}

// Handles the row skins itself and returns false for the others, which sends on_draw back to the
// toggle looks. The row is the strip at 0 and its overlay the one at 4.
bool list_item::draw_custom(vec2i position, float alpha) {
    velg_interface& ui = velg_interface::instance();
    switch (skin_type_) {
        case skin_underlined:
            if (automatic_colors_)
                ui.apply_color(value_ ? selected_row_red : get_background_color(), colour_mode::pure_colour, alpha,
                               1.0f, false);
            else
                ui.apply_color(value_ ? get_second_color() : get_color(), colour_mode::colour_no_texture, alpha, 1.0f,
                               false);
            break;
        case skin_flat:
        case skin_selection:
            if (automatic_colors_)
                ui.apply_color(get_background_color(), colour_mode::pure_colour, alpha, 1.0f, false);
            else
                ui.apply_color(value_ ? get_second_color() : get_color(), colour_mode::colour_no_texture, alpha, 1.0f,
                               false);
            break;
        case skin_check_square: draw_check_square(position, alpha); return true;
        default: return false;
    }
    draw_strip(vertices_, 0);
    // A row under a drag is the drop target: its highlight (filled at 0.6) shows in every row look.
    if (has_overlay() || drag_over_) draw_overlay(4);
    return true;
}

void list_item::draw_check_square(vec2i position, float alpha) const {
    velg_interface& ui = velg_interface::instance();
    const int state = value_ ? skin_state_selected : skin_state_free;
    const skin_image* image = ui.get_skin().get_texture(skin_check_square, state, 0).image;
    if (!image) return;
    // The square's side is the row height, so a 200 by 18 row gets an 18 by 18 image at its left
    // end.
    velg::draw_skin_image(*image, position, {size_.y, size_.y}, [&] {
        if (!automatic_colors_) {
            ui.apply_color(pressed_ ? get_second_color() : get_color(), colour_mode::keep_white, alpha, alpha, false);
        } else if (value_) {
            ui.apply_base_color(colour_mode::keep_white, alpha, 1.0f, false);
            get_painter().set_color({1.0f, 1.0f, 1.0f, alpha});
        } else {
            ui.apply_base_color(colour_mode::texture_only, alpha, 1.0f, false);
        }
    });
}

// Selection is tested before the striping, so a selected row is red whatever its index.
rgba list_item::get_background_color() const {
    if (value_) return selected_row_red;
    // The low bit: a row not placed yet (-1) counts as odd.
    return (row_index_ & 1) != 0 ? row_grey_odd : row_grey_even;
}

}  // namespace kelm::velg
