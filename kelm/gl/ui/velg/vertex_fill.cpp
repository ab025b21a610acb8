/*
 * Computes vertex colours, writes them over runs of vertices and works out how far a value bar is
 * filled. put_quad places four corners first and then has paint colour them, which leaves
 * positions alone.
 */
#include "kelm/gl/ui/velg/vertex_fill.h"

#include <algorithm>
#include <cmath>

namespace kelm::velg {

vertex_color rgb_of(const rgba& color, double alpha, double factor) {
    return {float(color[0] * factor), float(color[1] * factor), float(color[2] * factor), float(alpha)};
}

vertex_color faded(const rgba& color, double alpha) {
    return rgb_of(color, color[3] * alpha);
}

void paint(vertex_c4f_v2f* vertices, int count, const vertex_color& color) {
    for (vertex_c4f_v2f* v = vertices; v != vertices + count; ++v) {
        v->r = color[0];
        v->g = color[1];
        v->b = color[2];
        v->a = color[3];
    }
}

void put_quad(vertex_c4f_v2f* first, int x1, int y1, int x2, int y2, const vertex_color& color) {
    put_strip(first, float(x1), float(y1), float(x2), float(y2));
    paint(first, 4, color);
}

// Width 102, range 0 to 10 and value 2.5 give 0.25 * 100 = 25 pixels.
int bar_fill_length(double value, double min_value, double max_value, int width) {
    const int full = std::max(width - 2, 0);
    // The negated test also sends a NaN value to the full length, keeping it away from the
    // conversion.
    if (!(value < max_value && max_value > min_value)) return full;
    // Clamped before the conversion: a value far below the range must not overflow the int.
    const double length = std::trunc((value - min_value) / (max_value - min_value) * full);
    return static_cast<int>(std::clamp(length, 0.0, double(full)));
}

}  // namespace kelm::velg
