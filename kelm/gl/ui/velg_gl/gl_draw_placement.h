#pragma once
// Where a draw made now lands in window pixels: the current matrices, viewport, scissor and
// colour of GL, and the block of pixels a draw can touch. Two draws whose blocks do not meet
// touch no pixel in common, so they may reach GL in either order. GL thread only.

#include <array>
#include <optional>

namespace kelm::velg {

// Window pixels, bounds included; empty when right < left or top < bottom.
struct pixel_box {
    int left = 0, bottom = 0, right = -1, top = -1;

    bool empty() const { return right < left || top < bottom; }
    bool meets(const pixel_box& other) const;
    // The smallest box holding both.
    void add(const pixel_box& other);
    // The pixels a shape spanning [low, high] on both axes (window coordinates) can cover.
    static pixel_box spanning(float low_x, float low_y, float high_x, float high_y);
};

struct draw_placement {
    // Window pixels of a point: x' = scale_x x + offset_x, y' likewise.
    float scale_x = 1, scale_y = 1, offset_x = 0, offset_y = 0;
    bool axis_aligned = true;
    std::array<int, 4> viewport{};
    bool scissored = false;
    std::array<int, 4> scissor{};  // x, y, width, height
    std::array<float, 4> colour{};

    static draw_placement current();

    // The pixels a draw of a primitive over vertices within [low, high] (drawing coordinates)
    // can touch, widened for lines and points, before the scissor; none when that cannot be
    // told (turned or smoothed drawing, coordinates beyond any window).
    std::optional<pixel_box> extent(std::array<float, 2> low, std::array<float, 2> high, int primitive) const;
    // The extent cut to the scissor.
    std::optional<pixel_box> reach(std::array<float, 2> low, std::array<float, 2> high, int primitive) const;
    pixel_box cut_to_scissor(pixel_box box) const;
    // The scissor test leaves out some of the box's pixels.
    bool scissor_cuts(const pixel_box& box) const;
};

}  // namespace kelm::velg
