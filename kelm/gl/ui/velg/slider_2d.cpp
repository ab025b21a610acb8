/*
 * Holds a pair of values and derives from it the texts and the vertices that show it. The
 * constructor and value events store the pair as given and rebuild the texts; the range limits
 * only where the cross is placed. The fill writes frame and cross as strips of four vertices, at
 * offsets draw_parts() relies on.
 */
#include "kelm/gl/ui/velg/slider_2d.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "kelm/gl/ui/velg/slider.h"
#include "kelm/gl/ui/velg/vertex_fill.h"
#include "kelm/gl/ui/velg/widget.h"

namespace kelm::velg {
namespace {

constexpr int skin_slider_2d = 15;
// Six strips of four: frame, inset, then the arms above, below, left and right of the centre.
constexpr int slider_2d_vertex_count = 24;
// The arms of the cross stop this far from its centre.
constexpr float arm_gap = 4;

// The share of the value, clamped into its range, in that range; 0 (the minimum) for a range
// without extent.
double axis_fraction(double value, double min_value, double max_value) {
    // Negated so that a NaN bound ends here too, as equal bounds do, which would divide by zero.
    if (!(max_value > min_value)) return 0;
    return (std::min(std::max(value, min_value), max_value) - min_value) / (max_value - min_value);
}

constexpr int tooltip_digits = 8;

double finite_or_zero(double value) { return std::isfinite(value) ? value : 0.0; }

}  // namespace

std::string format_pair(value_pair value, int decimals) {
    return format_fixed(finite_or_zero(value[0]), decimals) + ' ' + format_fixed(finite_or_zero(value[1]), decimals);
}

slider_2d::slider_2d(const std::string& label, int id, value_pair value, value_pair min_value, value_pair max_value)
    : item(label, id), value_(value), reference_value_(value), min_value_(min_value), max_value_(max_value) {
    update_value_text();
    set_skin_type(skin_slider_2d);
    set_size(120, 40);
}

// Defaulted here because the header only forward-declares pop_up_widget, which unique_ptr must see
// complete to delete.
slider_2d::~slider_2d() = default;

void slider_2d::set_precision(int precision) {
    precision_ = precision;
    update_value_text();
}

// set_value() does not refresh the texts, so this must follow it for them to match.
void slider_2d::update_value_text() {
    label_text_ = display_label_.empty() ? "" : display_label_ + " : ";
    value_text_ = format_pair(value_, precision_);
}

std::string slider_2d::get_tooltip() const {
    std::ostringstream text;
    // Significant digits, independent of precision_: 1234.56789 shows as 1234.5679.
    text.precision(tooltip_digits);
    text << label_ << "\nvalue : " << value_[0] << ' ' << value_[1] << "\nmin : " << finite_or_zero(min_value_[0])
         << ' ' << finite_or_zero(min_value_[1]) << "\nmax : " << finite_or_zero(max_value_[0]) << ' '
         << finite_or_zero(max_value_[1]);
    if (!extras_.get().tooltip.empty()) text << '\n' << extras_.get().tooltip;
    return text.str();
}

void slider_2d::process_event(const event& e) {
    if (e.id != id_ || e.event_type != event_kind::value_changed) return;
    value_ = {e.a_data, e.b_data};
    update_value_text();
}

void slider_2d::init_vertex_arrays() {
    vertices_.resize(slider_2d_vertex_count);
}

void slider_2d::fill_vertex_arrays(vec2i position, float alpha) {
    item::fill_vertex_arrays(position, alpha);
    mapped_vertices<vertex_v2f> mapped(vertices_);
    if (!mapped) return;
    vertex_v2f* v = mapped.get();
    put_frame_quads(v, position, size_);
    const float x = float(position.x), y = float(position.y), w = float(size_.x), h = float(size_.y);
    const float fx = float(axis_fraction(value_[0], min_value_[0], max_value_[0]));
    const float fy = 1 - float(axis_fraction(value_[1], min_value_[1], max_value_[1]));
    // The centre stays inside the one-pixel border: at x 0, width 120 and a quarter of the range,
    // kx is 117 * 0.25 + 1 = 30.25, so the side arms span 1 to 26.25 and 34.25 to 119.
    const float kx = (w - 3) * fx + x + 1;
    const float ky = (h - 3) * fy + y + 1;
    // Each arm that has room takes the next four vertices.
    vertex_v2f* next = v + 8;
    const auto arm = [&next](bool room, float x1, float y1, float x2, float y2) {
        if (!room) return;
        put_strip(next, x1, y1, x2, y2);
        next += 4;
    };
    // From a size of 3 by 3 up the clamped centre passes all four tests, so the arms start at
    // vertices 8, 12, 16 and 20. An arm shorter than the gap is still written; draw_parts() leaves
    // it out.
    arm(ky >= y + 1, kx, y + 1, kx + 1, ky - arm_gap);
    arm(y + h - 1 >= ky, kx, ky + arm_gap, kx + 1, y + h - 1);
    arm(kx >= x + 1, x + 1, ky, kx - arm_gap, ky + 1);
    arm(x + w - 1 >= kx, kx + arm_gap, ky, x + w - 1, ky + 1);
}

}  // namespace kelm::velg
