/*
 * Works out which window pixels a draw can touch, so that batches can tell whether two draws may
 * change places. current() takes a snapshot of the GL matrices, viewport, scissor and colour;
 * extent() maps a draw's bounds through it to a pixel_box, and reach() cuts that box to the
 * scissor. An extent that cannot be told comes back as nullopt, which callers must treat as
 * possibly touching anything.
 */
#include "kelm/gl/ui/velg_gl/gl_draw_placement.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

namespace kelm::velg {
namespace {

// Farther out than any framebuffer reaches, and still exact as an int.
constexpr float beyond_any_window = 1 << 24;

// The comparison is false for a NaN and for infinity too, so neither gets as far as the casts to
// int in spanning.
bool within_any_window(float value) { return std::abs(value) < beyond_any_window; }

}  // namespace

// Bounds are inclusive, hence <=: a box ending at column 9 meets one starting at 9, but not one
// starting at 10.
bool pixel_box::meets(const pixel_box& other) const {
    return !empty() && !other.empty() && left <= other.right && other.left <= right && bottom <= other.top &&
           other.bottom <= top;
}

void pixel_box::add(const pixel_box& other) {
    if (other.empty()) return;
    // Taking min and max with the empty default would pull the result towards pixel 0, so the
    // first box replaces it whole.
    if (empty()) {
        *this = other;
        return;
    }
    left = std::min(left, other.left);
    bottom = std::min(bottom, other.bottom);
    right = std::max(right, other.right);
    top = std::max(top, other.top);
}

// From 2.0 to 5.0 gives pixels 2 to 4, from 2.5 to 5.2 gives 2 to 5. A shape without width on a
// pixel's edge, 3.0 to 3.0, gives 3 to 2, an empty box.
pixel_box pixel_box::spanning(float low_x, float low_y, float high_x, float high_y) {
    // A pixel's samples lie inside it: a shape ending on a pixel's edge covers none of them.
    return {static_cast<int>(std::floor(low_x)), static_cast<int>(std::floor(low_y)),
            static_cast<int>(std::ceil(high_x)) - 1, static_cast<int>(std::ceil(high_y)) - 1};
}

draw_placement draw_placement::current() {
    std::array<float, 16> projection{};
    std::array<float, 16> model_view{};
    glGetFloatv(GL_PROJECTION_MATRIX, projection.data());
    glGetFloatv(GL_MODELVIEW_MATRIX, model_view.data());
    // Column-major product projection x model view.
    std::array<float, 16> m{};
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            for (int k = 0; k < 4; ++k) m[column * 4 + row] += projection[k * 4 + row] * model_view[column * 4 + k];
    draw_placement placement;
    glGetIntegerv(GL_VIEWPORT, placement.viewport.data());
    // Only x to x and y to y, no perspective and depth 0: a rectangle stays an upright rectangle.
    placement.axis_aligned = m[1] == 0 && m[4] == 0 && m[3] == 0 && m[7] == 0 && m[15] == 1 && m[2] == 0 &&
                             m[6] == 0 && m[14] == 0;
    // Clip coordinates -1 to 1 are stretched over the viewport. For a top-left projection of 800
    // by 600 and a viewport of that size at 0, 0, m[0] is 2/800 and m[12] is -1, so scale_x is 1
    // and offset_x 0; m[5] is -2/600 and m[13] is 1, so scale_y is -1 and offset_y 600.
    const auto half_width = static_cast<float>(placement.viewport[2]) / 2;
    const auto half_height = static_cast<float>(placement.viewport[3]) / 2;
    placement.scale_x = m[0] * half_width;
    placement.scale_y = m[5] * half_height;
    placement.offset_x = static_cast<float>(placement.viewport[0]) + (m[12] + 1) * half_width;
    placement.offset_y = static_cast<float>(placement.viewport[1]) + (m[13] + 1) * half_height;
    placement.scissored = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    glGetIntegerv(GL_SCISSOR_BOX, placement.scissor.data());
    glGetFloatv(GL_CURRENT_COLOR, placement.colour.data());
    return placement;
}

std::optional<pixel_box> draw_placement::extent(std::array<float, 2> low, std::array<float, 2> high,
                                                int primitive) const {
    if (!axis_aligned || glIsEnabled(GL_POLYGON_SMOOTH) == GL_TRUE) return std::nullopt;
    const float x1 = scale_x * low[0] + offset_x;
    const float x2 = scale_x * high[0] + offset_x;
    const float y1 = scale_y * low[1] + offset_y;
    const float y2 = scale_y * high[1] + offset_y;
    if (!within_any_window(x1) || !within_any_window(x2) || !within_any_window(y1) || !within_any_window(y2))
        return std::nullopt;
    // A negative scale, as y has under a top-left projection, swaps low and high, so the corners
    // are put in order again.
    pixel_box box = pixel_box::spanning(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
    if (primitive == GL_POINTS || primitive == GL_LINES || primitive == GL_LINE_LOOP || primitive == GL_LINE_STRIP) {
        // Wide and smoothed lines and points spread around their vertices.
        float line_width = 1;
        float point_size = 1;
        glGetFloatv(GL_LINE_WIDTH, &line_width);
        glGetFloatv(GL_POINT_SIZE, &point_size);
        const int spread = static_cast<int>(std::ceil(std::max(line_width, point_size) / 2)) + 1;
        box = {box.left - spread, box.bottom - spread, box.right + spread, box.top + spread};
    }
    return box;
}

std::optional<pixel_box> draw_placement::reach(std::array<float, 2> low, std::array<float, 2> high,
                                               int primitive) const {
    const std::optional<pixel_box> box = extent(low, high, primitive);
    if (!box) return std::nullopt;
    return cut_to_scissor(*box);
}

// A box wholly outside comes back empty: columns 0 to 9 cut to a scissor at x 20, 10 wide, become
// 20 to 9, which meets nothing.
pixel_box draw_placement::cut_to_scissor(pixel_box box) const {
    if (!scissored) return box;
    return {std::max(box.left, scissor[0]), std::max(box.bottom, scissor[1]),
            std::min(box.right, scissor[0] + scissor[2] - 1), std::min(box.top, scissor[1] + scissor[3] - 1)};
}

bool draw_placement::scissor_cuts(const pixel_box& box) const {
    return scissored && !box.empty() &&
           (box.left < scissor[0] || box.bottom < scissor[1] || box.right > scissor[0] + scissor[2] - 1 ||
            box.top > scissor[1] + scissor[3] - 1);
}

}  // namespace kelm::velg
