#pragma once
// Rectangles written into vertex storage in the order GL_TRIANGLE_STRIP fills them.

#include "kelm/gl/ui/velg/velg_types.h"
#include "kelm/gl/ui/velg/vertex_list.h"

namespace kelm::velg {

// (x1, y1), (x1, y2), (x2, y1), (x2, y2): four vertices from `v`.
inline void write_strip(vertex_v2f* v, int x1, int y1, int x2, int y2) {
    v[0] = {float(x1), float(y1)};
    v[1] = {float(x1), float(y2)};
    v[2] = {float(x2), float(y1)};
    v[3] = {float(x2), float(y2)};
}

// The outer quad of the rectangle, then the same quad inset by one pixel: eight vertices.
inline void write_frame_quads(vertex_v2f* v, vec2i position, vec2i size) {
    const auto [x, y] = position;
    const auto [w, h] = size;
    write_strip(v, x, y, x + w, y + h);
    write_strip(v + 4, x + 1, y + 1, x + w - 1, y + h - 1);
}

}  // namespace kelm::velg
