// How the colour picker draws itself, straight through the painter without vertex lists of its
// own: a swatch of the picked colour, a hue and saturation disc at the picked value with a cursor
// on the picked hue and saturation, and either a chevron under the disc (compact) or six colour
// strips with carets and value labels and twelve preset swatches (extended). The picked colour's
// own alpha is not drawn.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <vector>

#include "kelm/gl/ui/velg/color_picker.h"
#include "kelm/gl/ui/velg/colour_modes.h"
#include "kelm/gl/ui/velg/painter_state_keepers.h"
#include "kelm/gl/ui/velg/velg_interface.h"

namespace kelm::velg {
namespace {

constexpr float pi_f = 3.14159265f;
constexpr int strip_height = 10;

// Alpha and intensity stay at 1 here; the fade comes from the alpha in the colours that are set
// afterwards or stored per vertex.
void apply_base(int mode) { velg_interface::instance().apply_base_color(mode, 1.0f, 1.0f, false); }

void set_rgb(const rgb& colour, float alpha) {
    get_painter().set_color({float(colour[0]), float(colour[1]), float(colour[2]), alpha});
}

// The points are relative to the current matrix. The list lives for this one call and is unmapped
// before it is drawn.
void draw_shape(std::initializer_list<vertex_v2f> points, int primitive) {
    vertex_list<vertex_v2f> list;
    list.resize(static_cast<uint32_t>(points.size()));
    vertex_v2f* out = list.map();
    for (const vertex_v2f& point : points) *out++ = point;
    list.unmap();
    get_painter().draw_vertices(list, 0, static_cast<int>(list.count()), primitive);
}

// A smoothed outline of the rectangle in the current colour.
void outline(float x, float y, float w, float h, float line_width) {
    // Only the smoothing is kept and put back; the line width stays as set, so each line drawing
    // here sets its own.
    const capability_keeper smoothing(capability::line_smooth);
    get_painter().set_enabled(capability::line_smooth, true);
    get_painter().set_line_width(line_width);
    draw_shape({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}, primitive_line_loop);
}

vertex_c4f_v2f coloured(const rgb& colour, float alpha, float x, float y) {
    return {float(colour[0]), float(colour[1]), float(colour[2]), alpha, x, y};
}

// A strip from its start colour at the left to its end colour at the right, through the stops.
void draw_gradient(const std::vector<rgb>& stops, float length, float alpha) {
    // Needs at least two stops, as the spacing divides by their count less one. Each stop is a
    // vertical pair of vertices and the colours blend in between: seven stops over 50 pixels stand
    // 8.33 apart.
    vertex_list<vertex_c4f_v2f> list;
    list.resize(static_cast<uint32_t>(stops.size() * 2));
    vertex_c4f_v2f* out = list.map();
    for (size_t k = 0; k < stops.size(); ++k) {
        const float x = length * float(k) / float(stops.size() - 1);
        *out++ = coloured(stops[k], alpha, x, 0);
        *out++ = coloured(stops[k], alpha, x, strip_height);
    }
    list.unmap();
    get_painter().draw_vertices(list, 0, static_cast<int>(list.count()), primitive_triangle_strip);
}

}  // namespace

void color_picker::draw(vec2i position, float alpha) {
    const debug_group_scope group("color_picker::draw()");
    if (extended_)
        draw_extended(position, alpha);
    else
        draw_compact(position, alpha);
}

void color_picker::draw_compact(vec2i position, float alpha) {
    draw_swatch(position, alpha);
    draw_disc(position, alpha);
    draw_chevron(position, alpha);
}

void color_picker::draw_extended(vec2i position, float alpha) {
    draw_swatch(position, alpha);
    draw_disc(position, alpha);
    draw_strips(position, alpha);
    draw_presets(position, alpha);
}

void color_picker::draw_swatch(vec2i position, float alpha) const {
    painter& gl = get_painter();
    apply_base(colour_mode::pure_colour);
    set_rgb({color_[0], color_[1], color_[2]}, alpha);
    gl.push_matrix();
    gl.translate(float(position.x + 10), float(position.y + 10));
    const float w = float(size_.x - 20);
    gl.fill_rect(0, 0, w, 20);
    gl.set_color({1, 1, 1, alpha});
    outline(0, 0, w, 20, 1);
    gl.pop_matrix();
    apply_base(colour_mode::keep_white);
}

// At a width of 140 the radius d is 60 and the centre lies at {70, 100} from the picker's corner,
// so the disc spans 40 to 160 downwards. get_part_at goes by the geometry of the drawing, so
// moving a part here has to be matched there.
void color_picker::draw_disc(vec2i position, float alpha) const {
    painter& gl = get_painter();
    const int d = (size_.x - 20) / 2;
    const double value = hsv_[2];
    gl.push_matrix();
    gl.translate(float(position.x + 10 + d), float(position.y + 40 + d));
    apply_base(colour_mode::pure_colour);
    // The grey of the value at the centre, the full hues on the rim every 4 degrees, hue 0 below.
    vertex_list<vertex_c4f_v2f> fan;
    // One centre, 90 rim points (360 / 4) and the first rim point again, which closes the fan.
    fan.resize(92);
    vertex_c4f_v2f* out = fan.map();
    *out++ = coloured(hsv_to_rgb({0, 0, value}), alpha, 0, 0);
    for (int k = 0; k < 360; k += 4) {
        // With y growing downwards, -sin and cos start at the bottom and run clockwise: hue 0.25
        // is at the left, 0.5 at the top.
        const float t = float(k) * pi_f / 180.0f;
        *out++ = coloured(hsv_to_rgb({k / 360.0, 1, value}), alpha, -float(d) * std::sin(t), float(d) * std::cos(t));
    }
    *out++ = coloured(hsv_to_rgb({0, 1, value}), alpha, 0, float(d));
    fan.unmap();
    gl.draw_vertices(fan, 0, static_cast<int>(fan.count()), primitive_triangle_fan);
    // A grey's hue (-1) puts the cursor where hue 0 is.
    const float u = 2 * pi_f * float(hsv_[0]);
    // The cursor follows the angle rule of the rim, with the saturation as its share of the
    // radius: hue 0.5 and saturation 0.5 at d = 60 put it 30 pixels above the centre.
    const float reach = float(hsv_[1]) * float(d);
    gl.push_matrix();
    gl.translate(-reach * std::sin(u), reach * std::cos(u));
    gl.set_color({0, 0, 0, 0.8f * alpha});
    outline(-2, -2, 4, 4, 2);
    gl.pop_matrix();
    gl.pop_matrix();
    apply_base(colour_mode::keep_white);
}

void color_picker::draw_chevron(vec2i position, float alpha) const {
    painter& gl = get_painter();
    apply_base(colour_mode::pure_colour);
    const capability_keeper smoothing(capability::line_smooth);
    gl.set_enabled(capability::line_smooth, true);
    gl.set_line_width(2);
    // At a width of 140 the tip stands at y = 2 * 60 + 70 = 190, 30 pixels below the disc, and
    // points down.
    const int d = (size_.x - 20) / 2;
    gl.push_matrix();
    gl.translate(float(position.x + size_.x * 0.5), float(position.y + 2 * d + 70));
    gl.set_color({1, 1, 1, alpha});
    draw_shape({{-6, -6}, {0, 0}, {6, -6}}, primitive_line_strip);
    gl.pop_matrix();
    apply_base(colour_mode::keep_white);
}

void color_picker::draw_strips(vec2i position, float alpha) {
    painter& gl = get_painter();
    velg_interface& ui = velg_interface::instance();
    const double r = color_[0], g = color_[1], b = color_[2];
    const double h = hsv_[0], s = hsv_[1], v = hsv_[2];
    const int d = (size_.x - 20) / 2;
    const float top = float(position.y + 2 * d + 70);
    // Two columns with outer margins of 10 and a gap of 20: at a width of 140 each strip is 50
    // long, from 10 to 60 and from 80 to 130.
    const float length = float(size_.x * 0.5 - 20);
    struct strip {
        const char* letter;
        std::vector<rgb> stops;
        double value;
    };
    // Each strip but the hue's shows what the picked colour becomes as that one component runs
    // from 0 to 1 with the others held. A grey passes h = -1, which hsv_to_rgb takes as 0, so its
    // S strip runs towards red.
    const strip strips[] = {
        {"R", {{0, g, b}, {1, g, b}}, r},
        {"G", {{r, 0, b}, {r, 1, b}}, g},
        {"B", {{r, g, 0}, {r, g, 1}}, b},
        {"H", {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}, h},
        {"S", {hsv_to_rgb({h, 0, v}), hsv_to_rgb({h, 1, v})}, s},
        {"V", {hsv_to_rgb({h, s, 0}), hsv_to_rgb({h, s, 1})}, v},
    };
    // The strips' vertex colours show as they are.
    apply_base(colour_mode::pure_colour);
    for (int n = 0; n < 6; ++n) {
        const float column = n < 3 ? float(position.x + 10) : float(position.x + 30 + length);
        const float row = top + float(30 * (n % 3));
        const double value = strips[n].value;
        gl.push_matrix();
        gl.translate(column, row);
        draw_gradient(strips[n].stops, length, alpha);
        gl.pop_matrix();
        {
            // The block ends the smoothing before the label is drawn.
            const capability_keeper smoothing(capability::line_smooth);
            gl.set_enabled(capability::line_smooth, true);
            gl.set_line_width(2);
            gl.push_matrix();
            // A grey's hue (-1) puts its caret where hue 0 is, on the strip.
            gl.translate(column + length * float(std::clamp(value, 0.0, 1.0)), row + 13);
            gl.set_color({1, 1, 1, alpha});
            // The tip, 3 above row + 13, touches the strip's lower edge at strip_height 10.
            draw_shape({{-3, 0}, {0, -3}, {3, 0}}, primitive_line_strip);
            gl.pop_matrix();
        }
        char text[48];
        // The label prints the value unclamped, so a grey reads "H : -1.000" while its caret
        // stands at 0.
        std::snprintf(text, sizeof text, "%s : %.3f", strips[n].letter, value);
        ui.draw_text(strip_text_caches_[n], std::trunc(column), std::trunc(row - 1), text, alpha, font_);
        // Set again after the text, so that the next strip starts in the mode it needs.
        apply_base(colour_mode::pure_colour);
    }
}

void color_picker::draw_presets(vec2i position, float alpha) const {
    painter& gl = get_painter();
    apply_base(colour_mode::keep_white);
    apply_base(colour_mode::pure_colour);
    const int d = (size_.x - 20) / 2;
    // The 70 is two margins of 10 and five gaps of 10. At a width of 140 the side is 11.67 and the
    // rows start at 285 and 306.67, the last ending at 318.33, inside the extended height of 320.
    const float side = float(size_.x - 70) / 6;
    const float first_row = float(position.y + 2 * d + 130) + 3 * side;
    for (int n = 0; n < 12; ++n) {
        const rgba preset = get_preset_color(n);
        gl.push_matrix();
        // Column n % 6 and row n / 6: preset 7, the grey 0.2, is the second swatch of the second
        // row.
        gl.translate(float(position.x + 10) + float(n % 6) * (side + 10), first_row + float(n / 6) * (side + 10));
        gl.set_color({float(preset[0]), float(preset[1]), float(preset[2]), alpha});
        gl.fill_rect(0, 0, side, side);
        gl.pop_matrix();
    }
    apply_base(colour_mode::keep_white);
}

}  // namespace kelm::velg
