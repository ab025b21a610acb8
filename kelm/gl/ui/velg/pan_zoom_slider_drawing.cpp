// How the range selector draws itself, without vertex lists: a black background, the track
// between the knob margins, the selected window with a knob on each side, and the visible markers.

#include <cmath>

#include "kelm/gl/ui/velg/colour_modes.h"
#include "kelm/gl/ui/velg/pan_zoom_slider.h"
#include "kelm/gl/ui/velg/painter.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg/vertex_fill.h"

namespace kelm::velg {
namespace {


void fill_corners(double x1, double y1, double x2, double y2) {
    // The extents are subtracted as doubles and only then narrowed to float.
    get_painter().fill_rect(float(x1), float(y1), float(x2 - x1), float(y2 - y1));
}

}  // namespace

void pan_zoom_slider::draw(vec2i position, float alpha) {
    const debug_group_scope group("pan_zoom_slider::draw()");
    velg_interface& ui = velg_interface::instance();
    const int k = knob_size_;
    const double x = position.x, y = position.y, w = size_.x, h = size_.y;
    const double span = max_value_ - min_value_;
    // The same mapping as value_x, an offset from the slider's left edge, but left untruncated so
    // that markers can fall between pixels.
    const auto at = [&](double u) { return span > 0 ? (u - min_value_) * (w - 2 * k) / span + k : -1.0; };
    const float lift = (hovered_ ? 0.2f : 0.0f) + (pressed_ ? 0.1f : 0.0f);
    // Only the zone under the pointer is raised: the track idles at 0.2, and shows 0.4 when
    // hovered and 0.5 while pressed as well.
    const auto lit_when = [&](pan_zoom_zone zone, float idle) { return hover_zone_ == zone ? lift + idle : idle; };

    ui.apply_color(black, colour_mode::pure_colour, alpha, 1.0f, false);
    fill_corners(x, y, x + w, y + h);
    ui.apply_color(white, colour_mode::pure_colour, alpha, lit_when(pan_zoom_zone::track, 0.2f), false);
    fill_corners(x + k, y + 1, x + w - k, y + h - 1);

    // Truncating the offset along the track puts the window on whole pixels, where value_x has it
    // for the hit test: with 108 pixels of track, 0.505 of the range gives 54.54, so 54, and left
    // is x + 60.
    const double left = x + k + std::trunc(at(low_value_) - k);
    const double right = x + k + std::trunc(at(high_value_) - k);
    ui.apply_base_color(colour_mode::colour_no_texture, alpha, lit_when(pan_zoom_zone::selected_range, 0.3f), false);
    fill_corners(left - 1, y + 1, right + 1, y + h - 1);
    ui.apply_color(white, colour_mode::pure_colour, alpha, lit_when(pan_zoom_zone::low_knob, 1.0f), false);
    // With knobs of 6 the low knob is painted between left - 5 and left - 1, outside the window,
    // and the high knob mirrors it, so both stay visible however narrow the window gets.
    fill_corners(left - 1, y + 1, left - (k - 1), y + h - 1);
    ui.apply_color(white, colour_mode::pure_colour, alpha, lit_when(pan_zoom_zone::high_knob, 1.0f), false);
    fill_corners(right + 1, y + 1, right + (k - 1), y + h - 1);

    // Markers come last and so lie over the window and knobs; where they overlap, the higher key
    // is on top.
    for (const auto& [key, marker] : markers_) {
        if (!marker.visible) continue;
        const double x1 = x + at(marker.start);
        const bool point = marker.start == marker.end;
        // A marker without length would have no width, so it gets one pixel. Otherwise the knob
        // margin cancels out in the difference: 0.25 to 0.5 on a 108-pixel track is 27 pixels
        // wide.
        const double x2 = point ? x1 + 1 : x1 + at(marker.end) - at(marker.start);
        ui.apply_color(marker.color, colour_mode::pure_colour, alpha, 1.0f, false);
        fill_corners(x1, y + 1, x2, y + h - 1);
        if (point) continue;
        // A one-pixel edge marks where the marker ends.
        ui.apply_color(marker.color, colour_mode::colour_no_texture, alpha, 1.0f, false);
        fill_corners(x2, y + 1, x2 + 1, y + h - 1);
    }
}

}  // namespace kelm::velg
