#include "kelm/gl/ui/velg_gl/gl_shape_batch.h"

#include <GL/glew.h>

#include <algorithm>

#include "kelm/gl/state_keeper.h"

namespace kelm::velg {
namespace {

// As the text batch: llvmpipe draws client arrays of a few thousand vertices far faster per
// vertex than one of tens of thousands.
constexpr size_t most_vertices = 4096;

}  // namespace

bool gl_shape_batch::accepts(const setting& wanted, size_t count) const {
    return empty() || (wanted.program.draws_like(setting_.program) && wanted.viewport == setting_.viewport &&
                       wanted.scissor == setting_.scissor && vertices_.size() + count <= most_vertices);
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
    primitives_.push_back(primitive);
    firsts_.push_back(static_cast<int>(vertices_.size()));
    counts_.push_back(static_cast<int>(shape.size()));
    vertices_.insert(vertices_.end(), shape.begin(), shape.end());
}

void gl_shape_batch::add_triangles(std::span<const gl::gl_vertex_c4f_v2f> shape, int primitive) {
    const size_t at = vertices_.size();
    const auto put = [this, &shape](size_t a, size_t b, size_t c) {
        for (const size_t corner : {a, b, c}) vertices_.push_back(shape[corner]);
    };
    const size_t count = shape.size();
    // Each triangle turned as GL turns it, so that culling, were it on, would see the same faces.
    if (primitive == GL_TRIANGLE_STRIP) {
        for (size_t i = 0; i + 2 < count; ++i) i % 2 == 0 ? put(i, i + 1, i + 2) : put(i + 1, i, i + 2);
    } else if (primitive == GL_TRIANGLE_FAN) {
        for (size_t i = 1; i + 1 < count; ++i) put(0, i, i + 1);
    } else {
        for (size_t i = 0; i + 2 < count; i += 3) put(i, i + 1, i + 2);
    }
    const auto added = static_cast<int>(vertices_.size() - at);
    if (added == 0) return;
    // The last shape ends where this one starts: triangles after triangles make one list.
    if (!primitives_.empty() && primitives_.back() == GL_TRIANGLES) {
        counts_.back() += added;
        return;
    }
    primitives_.push_back(GL_TRIANGLES);
    firsts_.push_back(static_cast<int>(at));
    counts_.push_back(added);
}

void gl_shape_batch::draw() {
    if (empty()) return;
    // The colour arrays leave their last colour behind.
    const gl::scoped_value colour(GL_CURRENT_COLOR);
    const gl::scoped_value box(GL_SCISSOR_BOX);
    const gl::scoped_value test(GL_SCISSOR_TEST);
    if (setting_.scissor) {
        const std::array<int, 4>& cut = *setting_.scissor;
        glScissor(cut[0], cut[1], cut[2], cut[3]);
        glEnable(GL_SCISSOR_TEST);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    draw_runs();
    vertices_.clear();
    primitives_.clear();
    firsts_.clear();
    counts_.clear();
}

void gl_shape_batch::draw_runs() const {
    for (const GLenum state : {GL_TEXTURE_COORD_ARRAY, GL_NORMAL_ARRAY}) glDisableClientState(state);
    for (const GLenum state : {GL_VERTEX_ARRAY, GL_COLOR_ARRAY}) glEnableClientState(state);
    glColorPointer(4, GL_FLOAT, sizeof(gl::gl_vertex_c4f_v2f), &vertices_.front().r);
    glVertexPointer(2, GL_FLOAT, sizeof(gl::gl_vertex_c4f_v2f), &vertices_.front().x);
    // One call for the shapes of one primitive kind in a row, each drawn as a primitive of its own.
    size_t run = 0;
    while (run < primitives_.size()) {
        size_t end = run + 1;
        while (end < primitives_.size() && primitives_[end] == primitives_[run]) ++end;
        glMultiDrawArrays(static_cast<GLenum>(primitives_[run]), &firsts_[run], &counts_[run],
                          static_cast<GLsizei>(end - run));
        run = end;
    }
    for (const GLenum state : {GL_VERTEX_ARRAY, GL_COLOR_ARRAY}) glDisableClientState(state);
}

}  // namespace kelm::velg
