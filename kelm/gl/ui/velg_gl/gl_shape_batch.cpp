/*
 * Gathers flat shapes into one vertex array and a list of runs, so that many shapes go to GL
 * together. The add methods check neither setting nor size, so accepts has to be asked before each
 * of them. A shape of one colour passes through add_triangles and any other through add_primitive;
 * both extend vertices_ and runs_ in step, because a run is a start and a count within that array.
 */
#include "kelm/gl/ui/velg_gl/gl_shape_batch.h"

#include <GL/glew.h>

#include <algorithm>

namespace kelm::velg {

// The scissors are compared as optionals: two shapes without one match, but a shape without one
// does not join a batch that has one.
bool gl_shape_batch::accepts(const setting& wanted, size_t count) const {
    return empty() || (wanted.program.draws_like(setting_.program) && wanted.viewport == setting_.viewport &&
                       wanted.scissor == setting_.scissor && vertices_.size() + count <= batch_most_vertices);
}

void gl_shape_batch::add(std::span<const gl::gl_vertex_c4f_v2f> shape, int primitive, const setting& wanted) {
    if (empty()) setting_ = wanted;
    const auto one_colour = [&shape](const gl::gl_vertex_c4f_v2f& point) {
        return point.r == shape[0].r && point.g == shape[0].g && point.b == shape[0].b && point.a == shape[0].a;
    };
    if (!shape.empty() && std::all_of(shape.begin(), shape.end(), one_colour))
        add_triangles(shape, primitive);
    else
        add_primitive(shape, primitive);
}

void gl_shape_batch::add(std::span<const gl::gl_vertex_v2f> shape, int primitive, const std::array<float, 4>& colour,
                         const setting& wanted) {
    coloured_.clear();
    for (const gl::gl_vertex_v2f& point : shape)
        coloured_.push_back({colour[0], colour[1], colour[2], colour[3], point.x, point.y});
    // One colour throughout: no need to look.
    if (empty()) setting_ = wanted;
    add_triangles(coloured_, primitive);
}

void gl_shape_batch::add_primitive(std::span<const gl::gl_vertex_c4f_v2f> shape, int primitive) {
    // The run goes in before the vertices, while the size of the array is still the index of the
    // shape's first vertex.
    runs_.add(primitive, static_cast<int>(vertices_.size()), static_cast<int>(shape.size()));
    vertices_.insert(vertices_.end(), shape.begin(), shape.end());
}

void gl_shape_batch::add_triangles(std::span<const gl::gl_vertex_c4f_v2f> shape, int primitive) {
    const size_t at = vertices_.size();
    // The shape must not be a view of vertices_, whose memory may move as it grows; the plain add
    // passes coloured_, a separate vector.
    const auto put = [this, &shape](size_t a, size_t b, size_t c) {
        for (const size_t corner : {a, b, c}) vertices_.push_back(shape[corner]);
    };
    const size_t count = shape.size();
    // Each triangle turned as GL turns it, so that culling, were it on, would see the same faces.
    if (primitive == GL_TRIANGLE_STRIP) {
        // Five points give 0 1 2, then 2 1 3, then 2 3 4. Writing i + 2 < count rather than i <
        // count - 2 keeps the unsigned count from wrapping below two points.
        for (size_t i = 0; i + 2 < count; ++i) i % 2 == 0 ? put(i, i + 1, i + 2) : put(i + 1, i, i + 2);
    } else if (primitive == GL_TRIANGLE_FAN) {
        for (size_t i = 1; i + 1 < count; ++i) put(0, i, i + 1);
    } else {
        // Points left over after the last full triangle are dropped: seven points give two
        // triangles.
        for (size_t i = 0; i + 2 < count; i += 3) put(i, i + 1, i + 2);
    }
    const auto added = static_cast<int>(vertices_.size() - at);
    if (added == 0) return;
    // The last shape ends where this one starts: triangles after triangles make one list.
    if (runs_.ends_in_triangles()) {
        runs_.lengthen_last(added);
        return;
    }
    runs_.add(GL_TRIANGLES, static_cast<int>(at), added);
}

void gl_shape_batch::draw() {
    if (empty()) return;
    const batch_draw_scope scope(setting_.scissor);
    draw_runs();
    // Cleared only after the draw, since GL reads the vertices straight from this memory.
    vertices_.clear();
    runs_.clear();
}

void gl_shape_batch::draw_runs() const {
    for (const GLenum state : {GL_TEXTURE_COORD_ARRAY, GL_NORMAL_ARRAY}) glDisableClientState(state);
    for (const GLenum state : {GL_VERTEX_ARRAY, GL_COLOR_ARRAY}) glEnableClientState(state);
    // Colour and position are interleaved, so both pointers step by a whole vertex and differ only
    // in the field they start at.
    glColorPointer(4, GL_FLOAT, sizeof(gl::gl_vertex_c4f_v2f), &vertices_.front().r);
    glVertexPointer(2, GL_FLOAT, sizeof(gl::gl_vertex_c4f_v2f), &vertices_.front().x);
    runs_.draw();
    for (const GLenum state : {GL_VERTEX_ARRAY, GL_COLOR_ARRAY}) glDisableClientState(state);
}

}  // namespace kelm::velg
