#include "kelm/gl/ui/velg/slider.h"

#include <algorithm>
#include <cmath>

#include "kelm/gl/ui/velg/container.h"
#include "kelm/gl/ui/velg/vertex_fill.h"
#include "kelm/gl/ui/velg/widget.h"
#include "kelm/string_utils.h"

namespace kelm::velg {
namespace {

constexpr int slider_vertex_count = 24;
constexpr int min_slider_thickness = 14;
constexpr double parentless_visible_ratio = 0.2;

}  // namespace

slider::slider(const std::string& label, int id, double value, double min_value, double max_value)
    : item(label, id), value_(value), reference_value_(value), min_value_(min_value), max_value_(max_value) {
    h_alignment_ = 1;
    update_value_text();
    set_skin_type(skin_slider);
}

slider::~slider() = default;

void slider::set_skin_type(int skin_type) {
    assign_skin_type(skin_type);
    plain_ = false;
    const std::optional<vec2i> image = get_backend().skin_image_size(skin_type, 1);
    if (!image || image->x <= 0 || image->y <= 0) return;
    const int thickness = skin_type == skin_slider ? std::max(image->y, min_slider_thickness) : image->y;
    if (vertical_)
        set_size(thickness, get_height());
    else
        set_size(get_width(), thickness);
}

void slider::update_value_text() {
    value_text_ = string_format("%.*f", std::max(precision_, 0), value_);
}

double slider::get_visible_ratio() const {
    if (!parent_) return parentless_visible_ratio;
    const container& owner = *parent_;
    const int visible = vertical_ ? owner.get_height() : owner.get_width();
    const int content = vertical_ ? owner.get_content_size().y : owner.get_content_size().x;
    return content > visible ? double(visible) / content : 1.0;
}

void slider::init_vertex_arrays() {
    vertices_.resize(slider_vertex_count);
}

void slider::fill_vertex_arrays(vec2i position, float alpha) {
    item::fill_vertex_arrays(position, alpha);
    if (skin_type_ != skin_value_bar && skin_type_ != skin_slider && skin_type_ != skin_scroll_bar) return;
    mapped_vertices<vertex_t2f_v2f> mapped(vertices_);
    if (!mapped) return;
    const int fill = bar_fill_length(value_, min_value_, max_value_, size_.x);
    if (skin_type_ == skin_value_bar)
        fill_value_bar(mapped.get(), position, fill);
    else if (skin_type_ == skin_slider)
        fill_track(mapped.get(), position, fill);
    else
        fill_scroll_bar(mapped.get(), position);
}

void slider::fill_value_bar(vertex_t2f_v2f* v, vec2i position, int fill) {
    const float x = float(position.x), y = float(position.y), w = float(size_.x), h = float(size_.y);
    put_frame_quads(v, position, size_);
    put_strip(v + 8, x + 1, y + 1, x + 1 + float(fill), y + h - 1);
    put_strip(v + 20, x + w - 2, y, x + w, y + h);
    add_draw_range(5, {20, 4, primitive_triangle_strip});
}

void slider::fill_track(vertex_t2f_v2f* v, vec2i position, int fill) {
    for (int list = 0; list < 3; ++list) add_draw_range(list, {4 * list, 4, primitive_triangle_strip});
    const float x = float(position.x), y = float(position.y), w = float(size_.x), h = float(size_.y);
    const float d = float(fill);
    // Row-major corners: the strip still covers each rectangle.
    const vertex_v2f corners[12] = {{x, y},         {x + w, y},         {x, y + h},         {x + w, y + h},
                                    {x + 1, y + 1}, {x + w - 1, y + 1}, {x + 1, y + h - 1}, {x + w - 1, y + h - 1},
                                    {x + 1, y + 1}, {x + 1 + d, y + 1}, {x + 1, y + h - 1}, {x + 1 + d, y + h - 1}};
    for (int i = 0; i < 12; ++i) v[i].x = corners[i].x, v[i].y = corners[i].y;
}

void slider::fill_scroll_bar(vertex_t2f_v2f* v, vec2i position) {
    const int x = position.x, y = position.y, w = size_.x, h = size_.y;
    const int button = h + 5;
    const int track = w - 2 * h - 10;
    const double ratio = get_visible_ratio();
    const int knob = int(std::trunc(ratio * track));
    const int offset = int(std::trunc((1 - ratio) * value_ * track)) + button;
    const auto quad = [&](int list, int first, int x1, int x2) {
        put_strip(v + first, float(x1), float(y), float(x2), float(y + h));
        add_draw_range(list, {first, 4, primitive_triangle_strip});
    };
    const auto separator = [&](int first, int sx) {
        v[first].x = float(sx), v[first].y = float(y);
        v[first + 1].x = float(sx), v[first + 1].y = float(y + h);
        add_draw_range(2, {first, 2, primitive_lines});
    };
    quad(0, 0, x, x + w);
    quad(1, 4, x, x + button);
    separator(8, x + button);
    quad(3, 10, x + offset, x + offset + knob);
    separator(14, x + w - button);
    quad(4, 16, x + w - button, x + w);
    quad(5, 20, x + w - 2, x + w);
}

}  // namespace kelm::velg
