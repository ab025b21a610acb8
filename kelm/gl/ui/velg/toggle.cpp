#include "kelm/gl/ui/velg/toggle.h"

#include <algorithm>
#include <initializer_list>

#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg/vertex_fill.h"
#include "kelm/gl/ui/velg/widget.h"

namespace kelm::velg {
namespace {

constexpr int skin_toggle = 15;
constexpr int skin_state_red = 16;
constexpr int skin_state_amber = 18;
constexpr int skin_state_green = 108;
constexpr int skin_underlined = 123;
constexpr int toggle_vertex_count = 120;
constexpr int arc_vertex_count = 35;
constexpr rgba underline_grey{0.55, 0.55, 0.55, 1.0};
constexpr rgba flat_grey{0.2, 0.2, 0.2, 1.0};
constexpr rgba black{0.0, 0.0, 0.0, 1.0};

enum class look { none, frame, box, flat, rounded };

bool is_one_of(int value, std::initializer_list<int> values) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// Skin types come first: a flat skin type with a rounded style stays flat.
look choose_look(int skin_type, int style) {
    if (is_one_of(skin_type, {15, 16, 18, 108, 123, 171}) || style == toggle_style_frame) return look::frame;
    if (skin_type == 78) return look::box;
    if (is_one_of(skin_type, {46, 57})) return look::flat;
    if (is_one_of(skin_type, {181, 182}) || is_one_of(style, {toggle_style_rounded, toggle_style_rounded_mirrored}))
        return look::rounded;
    return look::none;
}

}  // namespace

toggle::toggle(const std::string& label, int id, bool value) : item(label, id), value_(value) {
    auto_size_ = false;
    set_skin_type(skin_toggle);
}

toggle::~toggle() = default;

bool toggle::click() {
    value_ = !value_;
    return value_;
}

void toggle::send_value_event() {
    event e(get_type(), id_);
    e.event_type = event_kind::value_changed;
    e.b_value = value_;
    if (undo_flags_.get_bit_value(0)) e.attach_undo_and_redo([this](event& undo) { undo.b_value = !value_; });
    send_event(std::move(e));
}

bool toggle::is_in_side_area(vec2i local) const {
    if (!side_area_) return false;
    const vec2i size = get_size();
    const int width = std::min(size.x - 8, side_area_width_);
    const int height = std::min(size.y - 4, side_area_height_);
    return local.x > size.x - width - 4 && local.x < size.x - 4 && local.y > size.y / 2 - height / 2 &&
           local.y < size.y / 2 + height / 2;
}

bool toggle::arm_side_area(vec2i local) {
    pressed_ = false;
    side_area_armed_ = side_area_over_ = is_in_side_area(local);
    return side_area_armed_;
}

bool toggle::mouse_event(const mouse_info& info) {
    if (info.button != mouse_button_left) return false;
    switch (info.action) {
        case mouse_press:
            if (arm_side_area(info.local)) return true;
            pressed_ = true;
            if (action_on_mouse_down_) {
                click();
                send_value_event();
            }
            return true;
        case mouse_double_click: arm_side_area(info.local); return true;
        case mouse_release:
            if (!side_area_armed_ && !action_on_mouse_down_ && pressed_) {
                click();
                send_value_event();
            } else if (side_area_armed_ && side_area_over_) {
                event e(get_type(), id_);
                e.event_type = event_kind::action;
                e.b_value = value_;
                send_event(std::move(e));
            }
            side_area_armed_ = side_area_over_ = pressed_ = false;
            return true;
        case mouse_drag_move:
            if (side_area_armed_)
                side_area_over_ = is_in_side_area(info.local);
            else
                pressed_ = is_local_inside(info, get_size());
            return true;
        default: return true;
    }
}

void toggle::mouse_in(vec2i point) {
    hovered_ = true;
    side_area_hovered_ = is_in_side_area(point);
}

void toggle::mouse_out() {
    hovered_ = false;
    side_area_hovered_ = false;
}

void toggle::init_vertex_arrays() {
    vertices_.resize(toggle_vertex_count);
}

bool toggle::fill_custom_vertices(vec2i, float) {
    return false;
}

float toggle::overlay_alpha(float alpha) const {
    return ((hovered_ ? 0.25f : 0.0f) + (pressed_ && focused_ ? 0.25f : 0.0f)) * alpha;
}

std::optional<float> toggle::highlight_alpha(float alpha) const {
    if (drag_over_) return 0.6f * alpha;
    if (has_overlay()) return overlay_alpha(alpha);
    return std::nullopt;
}

std::array<float, 4> toggle::item_color(float alpha) const {
    return faded(value_ ? second_color_ : color_, alpha);
}

std::optional<rgba> toggle::state_color() const {
    switch (skin_type_) {
        case skin_state_red: return state_red;
        case skin_state_amber: return state_amber;
        case skin_state_green: return state_green;
        default: return std::nullopt;
    }
}

void toggle::fill_vertex_arrays(vec2i position, float alpha) {
    item::fill_vertex_arrays(position, alpha);
    if (fill_custom_vertices(position, alpha)) return;
    const look chosen = choose_look(skin_type_, style_);
    if (chosen == look::none) return;
    mapped_vertices<vertex_c4f_v2f> mapped(vertices_);
    if (!mapped) return;
    switch (chosen) {
        case look::frame: fill_frame_vertices(mapped.get(), position, alpha); break;
        case look::box: fill_box_vertices(mapped.get(), position, alpha); break;
        case look::flat: fill_flat_vertices(mapped.get(), position, alpha); break;
        case look::rounded: fill_rounded_vertices(mapped.get(), position, alpha); break;
        case look::none: break;
    }
}

void toggle::fill_frame_vertices(vertex_c4f_v2f* v, vec2i position, float alpha) const {
    const velg_interface& ui = velg_interface::instance();
    const int x = position.x, y = position.y, w = size_.x, h = size_.y;
    vertex_color left = rgb_of(frame_inset_ ? dark_frame_grey : frame_grey, alpha);
    vertex_color right = left;
    if (const std::optional<rgba> state = state_color())
        left = right = rgb_of(*state, alpha);
    else if (drag_over_)
        left = right = rgb_of(ui.get_base_color(), ui.get_base_color()[3] * alpha);
    else if (skin_type_ == skin_underlined)
        left = right = rgb_of(underline_grey, alpha);
    else if (value_)
        left = rgb_of(ui.get_highlight_color(), alpha), right = rgb_of(ui.get_accent_color(), alpha);
    if (skin_type_ == skin_underlined) {
        put_quad(v, x + 1, y + h - 1, x + w - 1, y + h, left);
    } else {
        put_strip(v, float(x), float(y), float(x + w), float(y + h));
        paint(v, 2, left);
        paint(v + 2, 2, right);
    }
    const vertex_color inner = !automatic_colors_ ? item_color(alpha)
                               : value_           ? rgb_of(ui.get_base_color(), alpha, 0.4)
                                                  : rgb_of(frame_grey, alpha);
    put_quad(v + 4, x + 1, y + 1, x + w - 1, y + h - 1, inner);
    if (!has_overlay()) return;
    const int e = value_ || frame_inset_ ? 1 : 0;
    put_quad(v + 8, x + e, y + e, x + w - e, y + h - e, rgb_of(white, overlay_alpha(alpha)));
}

void toggle::fill_box_vertices(vertex_c4f_v2f* v, vec2i position, float alpha) const {
    const rgba& base = velg_interface::instance().get_base_color();
    const int x = position.x, y = position.y, w = size_.x, h = size_.y;
    const std::optional<rgba> state = state_color();
    const vertex_color outer = state       ? rgb_of(*state, alpha)
                               : drag_over_ ? rgb_of(base, alpha, 0.55)
                                            : rgb_of(black, alpha);
    put_quad(v, x, y, x + w, y + h, outer);
    const vertex_color inner = !automatic_colors_ ? item_color(alpha)
                               : value_           ? rgb_of(base, base[3] * alpha)
                                                  : rgb_of(white, alpha);
    put_quad(v + 4, x + 1, y + 1, x + w - 1, y + h - 1, inner);
    if (has_overlay()) put_quad(v + 8, x + 1, y + 1, x + w - 1, y + h - 1, rgb_of(white, overlay_alpha(alpha)));
}

void toggle::fill_flat_vertices(vertex_c4f_v2f* v, vec2i position, float alpha) const {
    const rgba& base = velg_interface::instance().get_base_color();
    const int x = position.x, y = position.y, w = size_.x, h = size_.y;
    const vertex_color fill = !automatic_colors_ ? item_color(alpha)
                              : value_           ? rgb_of(base, alpha, 0.4)
                                                 : rgb_of(flat_grey, alpha);
    put_quad(v, x, y, x + w, y + h, fill);
    if (const std::optional<float> highlight = highlight_alpha(alpha))
        put_quad(v + 4, x, y, x + w, y + h, rgb_of(white, *highlight));
}

void toggle::fill_rounded_vertices(vertex_c4f_v2f* v, vec2i position, float alpha) {
    const velg_interface& ui = velg_interface::instance();
    const int x = position.x, y = position.y, w = size_.x, h = size_.y;
    const int r = h / 2;
    const arc_geometry outer{{x + r, y + r}, r, {x + r, y}, {w - r, h}};
    const arc_geometry inner{{x + r, y + r}, r - 1, {x + r, y + 1}, {w - r - 1, h - 2}};
    const vertex_color outer_color = value_ ? faded(ui.get_highlight_color(), alpha)
                                            : rgb_of(frame_inset_ ? dark_frame_grey : frame_grey, alpha);
    // The inner fill is not faded by the alpha.
    const rgba& own = value_ ? second_color_ : color_;
    const vertex_color inner_color = !automatic_colors_ ? rgb_of(own, own[3])
                                     : value_           ? rgb_of(ui.get_base_color(), 1.0, 0.4)
                                                        : rgb_of(frame_grey, 1.0);
    fill_arc_vertices(v, outer, outer_color, 0, 0);
    fill_arc_vertices(v, inner, inner_color, arc_vertex_count, 1);
    if (has_overlay())
        fill_arc_vertices(v, value_ || frame_inset_ ? inner : outer, rgb_of(white, overlay_alpha(alpha)),
                          2 * arc_vertex_count, 2);
}

}  // namespace kelm::velg
