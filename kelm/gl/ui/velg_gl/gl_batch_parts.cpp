/*
 * Gathers, sets up and issues the parts of a batched draw. A batch notes each draw's pixels in
 * covered_pixels and its vertex range in gl_primitive_runs; to draw, it opens a batch_draw_scope,
 * points the client arrays at its vertices and lets the runs issue the GL calls.
 */
#include "kelm/gl/ui/velg_gl/gl_batch_parts.h"

#include <GL/glew.h>

#include <algorithm>

namespace kelm::velg {

void covered_pixels::add(const pixel_box& box) {
    // An empty box touches no pixel, so it is not worth a place in the list.
    if (box.empty()) return;
    around_.add(box);
    boxes_.push_back(box);
}

// With boxes over columns 0 to 9 and 90 to 99 of one row, a draw over 40 to 49 meets the
// surrounding 0 to 99 but neither box, so the answer is false.
bool covered_pixels::meets(const pixel_box& box) const {
    // The cells of a table lie apart: a draw between them meets none.
    return box.meets(around_) &&
           std::any_of(boxes_.begin(), boxes_.end(), [&box](const pixel_box& drawn) { return box.meets(drawn); });
}

void covered_pixels::clear() {
    around_ = {};
    boxes_.clear();
}

// The old values are saved in the initialiser list, before the body changes the scissor.
batch_draw_scope::batch_draw_scope(const std::optional<std::array<int, 4>>& scissor)
    : colour_(GL_CURRENT_COLOR), box_(GL_SCISSOR_BOX), test_(GL_SCISSOR_TEST) {
    if (scissor) {
        const std::array<int, 4>& cut = *scissor;
        glScissor(cut[0], cut[1], cut[2], cut[3]);
        glEnable(GL_SCISSOR_TEST);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
}

namespace {

constexpr GLenum textured_colour_states[] = {GL_VERTEX_ARRAY, GL_TEXTURE_COORD_ARRAY, GL_COLOR_ARRAY};

}  // namespace

textured_colour_arrays::textured_colour_arrays(const std::vector<textured_colour_vertex>& vertices) {
    glDisableClientState(GL_NORMAL_ARRAY);
    for (const GLenum state : textured_colour_states) glEnableClientState(state);
    // GL keeps just these addresses and reads the vertices at the draw: the vector must not be
    // empty, nor grow or be cleared before then.
    glTexCoordPointer(2, GL_FLOAT, sizeof(textured_colour_vertex), &vertices.front().u);
    glColorPointer(4, GL_FLOAT, sizeof(textured_colour_vertex), vertices.front().colour.data());
    glVertexPointer(2, GL_FLOAT, sizeof(textured_colour_vertex), &vertices.front().x);
}

textured_colour_arrays::~textured_colour_arrays() {
    for (const GLenum state : textured_colour_states) glDisableClientState(state);
}

void gl_primitive_runs::add(int primitive, int first, int count) {
    primitives_.push_back(primitive);
    firsts_.push_back(first);
    counts_.push_back(count);
}

bool gl_primitive_runs::ends_in_triangles() const { return !empty() && primitives_.back() == GL_TRIANGLES; }

void gl_primitive_runs::draw() const {
    size_t run = 0;
    while (run < primitives_.size()) {
        size_t end = run + 1;
        while (end < primitives_.size() && primitives_[end] == primitives_[run]) ++end;
        // Kinds triangles, triangles, strip give two calls, of two primitives and of one.
        glMultiDrawArrays(static_cast<GLenum>(primitives_[run]), &firsts_[run], &counts_[run],
                          static_cast<GLsizei>(end - run));
        run = end;
    }
}

void gl_primitive_runs::clear() {
    primitives_.clear();
    firsts_.clear();
    counts_.clear();
}

}  // namespace kelm::velg
