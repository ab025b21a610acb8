#pragma once
// The flat shapes of a frame (coloured vertex lists, and plain ones in the colour current when
// they are added) gathered into one client vertex array and drawn with one GL call for each run
// of primitives of one kind. A shape of one colour goes in as the triangles GL makes of it, so
// that such shapes in a row make one list; a shape whose colours vary stays the primitive it is,
// its vertices as given. Either way the batch draws the pixels the shapes drawn one by one
// would. Shapes join while the program setting, the viewport and the scissor that cuts them are
// the batch's; a shape the scissor cuts nothing of joins whatever scissor is set. The matrices,
// switches and bound texture must stay as they were from the first shape to the draw. GL thread
// only.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "kelm/gl/gl_vertex_array.h"
#include "kelm/gl/ui/velg_gl/gl_batch_parts.h"
#include "kelm/gl/ui/velg_gl/gl_program_set.h"

namespace kelm::velg {

class gl_shape_batch {
public:
    // What a shape is drawn under; the scissor box (x, y, width, height) only when it cuts the shape.
    struct setting {
        program_settings program;
        std::array<int, 4> viewport{};
        std::optional<std::array<int, 4>> scissor;
    };

    bool empty() const { return vertices_.empty(); }
    // A shape of that many vertices drawn under the setting can join.
    bool accepts(const setting& wanted, size_t count) const;
    void add(std::span<const gl::gl_vertex_c4f_v2f> shape, int primitive, const setting& wanted);
    void add(std::span<const gl::gl_vertex_v2f> shape, int primitive, const std::array<float, 4>& colour,
             const setting& wanted);
    const program_settings& program() const { return setting_.program; }
    // Draws the batch with the program already set up, and empties it. The scissor test and
    // the colour come back as they were.
    void draw();

private:
    // A shape as the primitive it is.
    void add_primitive(std::span<const gl::gl_vertex_c4f_v2f> shape, int primitive);
    // A shape of one colour as the triangles GL makes of it, which rasterise to the same pixels
    // in any order of their corners.
    void add_triangles(std::span<const gl::gl_vertex_c4f_v2f> shape, int primitive);
    void draw_runs() const;

    std::vector<gl::gl_vertex_c4f_v2f> vertices_;
    std::vector<gl::gl_vertex_c4f_v2f> coloured_;  // a plain shape given its colour
    gl_primitive_runs runs_;
    setting setting_;
};

}  // namespace kelm::velg
