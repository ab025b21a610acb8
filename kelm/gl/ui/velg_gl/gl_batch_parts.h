#pragma once
// What the GL half's batches share: the vertex record of a textured quad in its own colour, the
// pixels a batch's draws cover, the scissor and colour kept around a batch's draw, and the
// primitives of a batch drawn with one GL call for each run of primitives of one kind in a row,
// each still a primitive of its own. GL thread only.

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "kelm/gl/state_keeper.h"
#include "kelm/gl/ui/velg_gl/gl_draw_placement.h"

namespace kelm::velg {

// The vertices a batch gathers before it draws: llvmpipe drew one client array of some 20,000
// glyph vertices at times thirty times slower than the same vertices in arrays of a few thousand.
inline constexpr size_t batch_most_vertices = 4096;

struct textured_colour_vertex {
    float u, v;
    std::array<float, 4> colour;
    float x, y;
};

// The boxes of a batch's draws and the box around them all.
class covered_pixels {
public:
    void add(const pixel_box& box);
    // The box meets one of the draws'.
    bool meets(const pixel_box& box) const;
    void clear();

private:
    pixel_box around_;
    std::vector<pixel_box> boxes_;
};

// While it lasts, the scissor is the batch's (none: the test off); the scissor test, its box and
// the colour come back as they were, for colour arrays leave their last colour behind.
class batch_draw_scope {
public:
    explicit batch_draw_scope(const std::optional<std::array<int, 4>>& scissor);
    batch_draw_scope(const batch_draw_scope&) = delete;
    batch_draw_scope& operator=(const batch_draw_scope&) = delete;

private:
    gl::scoped_value colour_;
    gl::scoped_value box_;
    gl::scoped_value test_;
};

// While it lasts, the client arrays are the vertices' texture coordinates, colours and positions.
class textured_colour_arrays {
public:
    explicit textured_colour_arrays(const std::vector<textured_colour_vertex>& vertices);
    ~textured_colour_arrays();
    textured_colour_arrays(const textured_colour_arrays&) = delete;
    textured_colour_arrays& operator=(const textured_colour_arrays&) = delete;
};

class gl_primitive_runs {
public:
    bool empty() const { return primitives_.empty(); }
    void add(int primitive, int first, int count);
    // The last primitive when it is a list of triangles: one that follows it can lengthen it.
    bool ends_in_triangles() const;
    void lengthen_last(int count) { counts_.back() += count; }
    // Draws from the vertex arrays set up.
    void draw() const;
    void clear();

private:
    // Each primitive's kind, first vertex and vertex count.
    std::vector<int> primitives_;
    std::vector<int> firsts_;
    std::vector<int> counts_;
};

}  // namespace kelm::velg
