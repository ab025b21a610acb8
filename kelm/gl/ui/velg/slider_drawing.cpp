// How the three value sliders draw the vertices their fills wrote: the slider as a track, a
// scroll bar or a value bar (a vertical one turned a quarter), the two-axis slider as a frame with
// a cross and its texts, the timecode slider as a bar with its timecode. No texture is sampled.

#include <cmath>

#include "kelm/gl/ui/velg/colour_modes.h"
#include "kelm/gl/ui/velg/painter.h"
#include "kelm/gl/ui/velg/slider.h"
#include "kelm/gl/ui/velg/slider_2d.h"
#include "kelm/gl/ui/velg/slider_ltc.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg/vertex_fill.h"

namespace kelm::velg {
namespace {

constexpr rgba track_grey{0.32, 0.32, 0.32, 1};
constexpr rgba hover_grey{0.55, 0.55, 0.55, 1};
constexpr rgba knob_grey{0.4, 0.4, 0.4, 1};

// Scroll-bar parts the pointer can be on.
constexpr int part_first_button = 1;
constexpr int part_knob = 2;
constexpr int part_second_button = 3;

// A scroll bar stays opaque until its alpha falls below a quarter.
constexpr float scroll_bar_alpha_gain = 4;
constexpr int text_indent = 4;
constexpr int right_aligned = 2;
constexpr int centred = 0;

void colour_step(const rgba& colour, float alpha, float intensity) {
    velg_interface::instance().apply_color(colour, colour_mode::pure_colour, alpha, intensity, false);
}

void base_colour_step(float alpha, float intensity) {
    velg_interface::instance().apply_base_color(colour_mode::pure_colour, alpha, intensity, false);
}

template <typename vertex>
void draw_strip(const vertex_list<vertex>& vertices, int first) {
    get_painter().draw_vertices(vertices, first, 4, primitive_triangle_strip);
}

// The text in the item's own colour when it has one, else in the interface's.
void draw_item_text(font_text& cache, float x, float y, const std::string& text, float alpha,
                    const font_description& font, const rgba* own_colour) {
    velg_interface& ui = velg_interface::instance();
    const rgba saved = ui.get_text_color();
    if (own_colour) ui.set_text_color(*own_colour);
    ui.draw_text(cache, x, y, text, alpha, font);
    ui.set_text_color(saved);
}

// The part's colour: red while pressed on it, lighter under the pointer.
const rgba& part_colour(bool pressed, bool hovered, const rgba& idle) {
    if (pressed) return selected_row_red;
    return hovered ? hover_grey : idle;
}

// Intensity of a bar that lights up under the pointer and more while pressed.
float lit(bool hovered, bool pressed, float idle, float hover) {
    return (hovered ? hover : idle) + (pressed ? 0.1f : 0.0f);
}

// A value bar: the black frame, the lit white inset and the value in the base colour.
template <typename vertex>
void draw_bar_strips(const vertex_list<vertex>& vertices, bool hovered, bool pressed, float alpha) {
    const float intensity = lit(hovered, pressed, 0.35f, 0.45f);
    colour_step(black, alpha, 1.0f);
    draw_strip(vertices, 0);
    colour_step(white, alpha, intensity);
    draw_strip(vertices, 4);
    base_colour_step(alpha, intensity + 0.2f);
    draw_strip(vertices, 8);
}

}  // namespace

void slider::on_draw(vec2i position, float alpha) {
    const debug_group_scope group("slider::on_draw()");
    if (!vertical_) {
        draw_parts(position, pressed_, alpha);
        return;
    }
    // Turned about the top left so that the horizontal look runs downwards from it.
    painter& p = get_painter();
    const float thickness = float(lengthwise_size().y);
    p.push_matrix();
    p.translate(float(position.x) + thickness, float(position.y));
    p.rotate(90);
    p.translate(-float(position.x), -float(position.y));
    draw_parts(position, pressed_, alpha);
    p.pop_matrix();
}

void slider::draw_parts(vec2i position, bool pressed, float alpha) {
    switch (skin_type_) {
        case skin_slider:
            draw_track(position, pressed, alpha);
            break;
        case skin_scroll_bar:
            draw_scroll_bar(pressed, alpha);
            break;
        case skin_value_bar:
            draw_value_bar(position, pressed, alpha);
            break;
        default:
            break;
    }
}

void slider::draw_track(vec2i position, bool pressed, float alpha) {
    const float intensity = lit(hovered_, pressed, 1.0f, 1.1f);
    colour_step(black, alpha, 1.0f);
    draw_vertex_ranges(0, vertices_);
    colour_step(row_grey_even, alpha, intensity);
    draw_vertex_ranges(1, vertices_);
    colour_step(track_grey, alpha, intensity);
    draw_vertex_ranges(2, vertices_);
    if (!show_value_ || edit_enable_) return;
    const vec2i size = lengthwise_size();
    const int text_width = get_backend().text_width(value_text_, font_);
    const int x = h_alignment_ == centred ? (size.x - text_width) / 2
                  : h_alignment_ == right_aligned ? size.x - text_width
                                                  : text_indent;
    const int y = size.y / 2 + get_backend().text_height(font_) / 2;
    draw_item_text(text_cache_.edit(), float(position.x + x), float(position.y + y), value_text_, alpha, font_,
                   own_text_color());
}

void slider::draw_scroll_bar(bool pressed, float alpha) {
    const float a = alpha * scroll_bar_alpha_gain;
    colour_step(row_grey_odd, a, 1.0f);
    draw_vertex_ranges(0, vertices_);
    colour_step(part_colour(pressed_part_ == part_first_button, hovered_part_ == part_first_button, row_grey_odd),
                a, 1.0f);
    draw_vertex_ranges(1, vertices_);
    colour_step(knob_grey, a, 1.0f);
    draw_vertex_ranges(2, vertices_);
    colour_step(part_colour(pressed && pressed_part_ == part_knob, hovered_part_ == part_knob, knob_grey), a, 1.0f);
    draw_vertex_ranges(3, vertices_);
    colour_step(
        part_colour(pressed_part_ == part_second_button, hovered_part_ == part_second_button, row_grey_odd), a,
        1.0f);
    draw_vertex_ranges(4, vertices_);
}

void slider::draw_value_bar(vec2i position, bool pressed, float alpha) {
    draw_bar_strips(vertices_, hovered_, pressed, alpha);
    if (!show_value_ || edit_enable_) return;
    const int y = lengthwise_size().y / 2 + get_backend().text_height(font_) / 2;
    draw_item_text(text_cache_.edit(), float(position.x + text_indent), float(position.y + y), value_text_, alpha, font_,
                   own_text_color());
}

void slider_2d::on_draw(vec2i position, float alpha) {
    const debug_group_scope group("slider_2d::on_draw()");
    draw_parts(position, pressed_, alpha);
}

void slider_2d::draw_parts(vec2i position, bool pressed, float alpha) {
    painter& p = get_painter();
    base_colour_step(alpha, 1.0f);
    p.set_color({0, 0, 0, alpha});
    draw_strip(vertices_, 0);
    base_colour_step(alpha, lit(hovered_, pressed, 0.2f, 0.3f));
    p.set_color({1, 1, 1, alpha});
    draw_strip(vertices_, 4);
    const float cross_alpha = alpha * 0.4f;
    base_colour_step(cross_alpha, 0.6f);
    p.set_color({1, 1, 1, cross_alpha});

    // Unclamped: a value outside its range, or an empty range, leaves arms without room.
    // Worked in doubles: a far value would not fit a float.
    const double x = position.x, y = position.y, w = size_.x, h = size_.y;
    const double fx = (value_[0] - min_value_[0]) / (max_value_[0] - min_value_[0]);
    const double fy = 1 - (value_[1] - min_value_[1]) / (max_value_[1] - min_value_[1]);
    const double cx = (w - 3) * fx + x + 1;
    const double cy = (h - 3) * fy + y + 1;
    if (cy - 4 >= y + 1) draw_strip(vertices_, 8);
    if (y + h - 1 >= cy + 4) draw_strip(vertices_, 12);
    if (cx - 4 >= x + 1) draw_strip(vertices_, 16);
    if (x + w - 1 >= cx + 4) draw_strip(vertices_, 20);

    if (!show_value_) return;
    const backend& metrics = get_backend();
    const int fh = metrics.text_height(font_);
    const int label_width = metrics.text_width(label_text_, font_);
    const int value_width = metrics.text_width(value_text_, font_);
    const int gap = label_text_.empty() ? 0 : fh + 6;
    const int v = static_cast<int>(std::ceil((size_.y - gap - fh) * 0.5));
    const rgba* own = own_text_color();
    const int centre = position.x + size_.x / 2;
    draw_item_text(text_cache_.edit(), float(centre - label_width / 2), float(position.y + size_.y - 6 - v - fh), label_text_,
                   alpha, font_, own);
    draw_item_text(value_text_cache_, float(centre - value_width / 2), float(position.y + size_.y - v), value_text_,
                   alpha, font_, own);
}

void slider_ltc::on_draw(vec2i position, float alpha) {
    const debug_group_scope group("slider_ltc::on_draw()");
    draw_parts(position, pressed_, alpha);
}

void slider_ltc::draw_parts(vec2i position, bool pressed, float alpha) {
    draw_bar_strips(vertices_, hovered_, pressed, alpha);
    // The timecode shows whatever show_value says.
    const backend& metrics = get_backend();
    const int text_width = metrics.text_width(value_text_, font_);
    const int x = size_.x / 2 - text_width / 2;
    const int y = size_.y / 2 + metrics.text_height(font_) / 2;
    draw_item_text(text_cache_.edit(), float(position.x + x), float(position.y + y), value_text_, alpha, font_,
                   own_text_color());
}

}  // namespace kelm::velg
