/*
 * Draws a straight rule as a four-vertex strip with an optional grip of three points, and turns
 * left-button drags into movement events. One array of seven vertices serves both parts: it is
 * sized first, then the strip and the grip are written for the given position, and drawing reads
 * the two ranges separately. The drag state lives between mouse calls: a press records the
 * position, each later move reports the distance from the last recorded one, and the release
 * reports a final step and ends the drag.
 */
#include "kelm/gl/ui/velg/line.h"

#include "kelm/gl/ui/velg/colour_modes.h"
#include "kelm/gl/ui/velg/painter_state_keepers.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg/vertex_fill.h"

namespace kelm::velg {
namespace {

constexpr int default_line_length = 120;
constexpr int default_line_height = 8;
constexpr int grip_spacing = 4;
constexpr int grip_gap = 2;
// The base colour's intensity for a line in automatic colours.
constexpr float automatic_intensity = 0.65f;

}  // namespace

line::line(const std::string& label, int id) : item(label, id) {
    set_size(default_line_length, default_line_height);
}

line::line(int width, int height, float line_width, bool vertical, int id)
    : item("", id), vertical_(vertical), line_width_(line_width), show_indicator_(false) {
    set_size(width, height);
}

void line::init_vertex_arrays() {
    // Slots 0 to 3 hold the strip, 4 to 6 the grip; a vertical line leaves the grip slots
    // unwritten and on_draw skips them.
    vertices_.resize(7);
}

void line::fill_vertex_arrays(vec2i position, float alpha) {
    item::fill_vertex_arrays(position, alpha);
    mapped_vertices<vertex_v2f> mapped(vertices_);
    if (!mapped) return;
    vertex_v2f* v = mapped.get();
    const int x = position.x, y = position.y, w = size_.x, h = size_.y;
    const float lw = line_width_;
    if (vertical_) {
        const float lx = float(x) + float(w - lw) * 0.5f;
        put_strip(v, lx, float(y), lx + lw, float(y + h));
        return;
    }
    const float ly = float(y) + float(h - lw) * 0.5f;
    put_strip(v, float(x), ly, float(x + w), ly + lw);
    // For x = 10, y = 20, a size of 120 x 8 and a thickness of 1, the rule runs from y 23.5 to
    // 24.5 and the points sit at x 66, 70 and 74, y 26.5.
    const int cx = x + w / 2;
    const float grip_y = ly + lw + grip_gap;
    for (int i = 0; i < 3; ++i) v[4 + i] = {float(cx + (i - 1) * grip_spacing), grip_y};
}

void line::on_draw(vec2i, float alpha) {
    const debug_group_scope group("line::on_draw()");
    velg_interface& ui = velg_interface::instance();
    if (automatic_colors_)
        ui.apply_base_color(colour_mode::colour_no_texture, alpha, automatic_intensity, false);
    else
        ui.apply_color(get_color(), colour_mode::colour_no_texture, alpha, 1.0f, false);
    painter& gl = get_painter();
    const float scale = ui.get_zoom() * ui.get_scale();
    // The width stays in force for the frame's later lines.
    gl.set_line_width(scale * line_width_);
    gl.draw_vertices(vertices_, 0, 4, primitive_triangle_strip);
    if (!manipulable_) return;
    const capability_keeper smoothing(capability::point_smooth);
    gl.set_enabled(capability::point_smooth, true);
    gl.set_point_size(2 * scale);
    if (!vertical_ && show_indicator_) gl.draw_vertices(vertices_, 4, 3, primitive_points);
}

bool line::mouse_event(const mouse_info& info) {
    if (info.button != mouse_button_left) return false;
    switch (info.action) {
        case mouse_press:
            // A line that is not manipulable still consumes the press, but starts no drag and so
            // sends nothing on later moves.
            if (manipulable_) {
                dragging_ = true;
                drag_start_ = info.position;
            }
            return true;
        case mouse_drag_move:
        case mouse_release:
            if (dragging_) {
                event step(get_type(), id_);
                step.event_type = event_kind::line_dragged;
                step.a_data = vertical_ ? info.position.x - drag_start_.x : 0;
                step.b_data = vertical_ ? 0 : info.position.y - drag_start_.y;
                // Restarting from here makes each event a difference: on a horizontal line, a
                // press at y 100 with moves to 103 and 108 sends 3, then 5.
                drag_start_ = info.position;
                if (info.action == mouse_release) dragging_ = false;
                send_event(std::move(step));
            }
            return true;
        case mouse_double_click:
            if (manipulable_) {
                event e(get_type(), id_);
                e.event_type = event_kind::double_click;
                send_event(std::move(e));
            }
            return true;
        default: return false;
    }
}

}  // namespace kelm::velg
