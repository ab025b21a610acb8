/*
 * Writes the left half of a disc and a rectangle into one vertex array, adds a draw range for
 * each, then paints all 35 vertices in one colour and returns that count.
 */
#include "kelm/gl/ui/velg/item.h"

#include <cmath>
#include <numbers>

#include "kelm/gl/ui/velg/vertex_fill.h"

namespace kelm::velg {
namespace {

constexpr int arc_segments = 30;
// Starts the arc a quarter turn in: at the top of the circle.
constexpr int arc_offset = 15;

}  // namespace

int item::fill_arc_vertices(vertex_c4f_v2f* vertices, const arc_geometry& arc, const std::array<float, 4>& color,
                            int first, int list) {
    // Both ends are included, so 30 segments need 31 points: j = 0 gives pi/2, j = 15 gives pi
    // (leftmost), j = 30 gives 3pi/2. The fan needs no centre vertex because a half disc is
    // convex.
    for (int j = 0; j <= arc_segments; ++j) {
        const double angle = double(j + arc_offset) / arc_segments * std::numbers::pi;
        vertex_c4f_v2f& v = vertices[first + j];
        v.x = float(arc.centre.x + std::cos(angle) * arc.radius);
        v.y = float(arc.centre.y - std::sin(angle) * arc.radius);
    }
    add_draw_range(list, {first, arc_segments + 1, primitive_triangle_fan});
    const int rect = first + arc_segments + 1;
    const vec2i p = arc.rect_position;
    put_strip(vertices + rect, float(p.x), float(p.y), float(p.x + arc.rect_size.x), float(p.y + arc.rect_size.y));
    add_draw_range(list, {rect, 4, primitive_triangle_strip});
    paint(vertices + first, arc_segments + 5, color);
    return arc_segments + 5;
}

}  // namespace kelm::velg
