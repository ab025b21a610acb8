#include "kelm/gl/ui/velg_gl/gl_text_batch.h"

#include <GL/glew.h>

#include <algorithm>
#include <limits>
#include <utility>

namespace kelm::velg {
namespace {

// One axis of a glyph quad in window pixels with its texture coordinate at both ends.
struct span {
    float low, high, low_texel, high_texel;
};

// The part of the span inside [from, to], its ends kept in their order and their texture
// coordinates interpolated; false when nothing is left.
bool cut(span& s, float from, float to) {
    const float length = s.high - s.low;
    if (length == 0) return false;
    const auto texel_at = [&s, length](float p) {
        if (p == s.low) return s.low_texel;
        if (p == s.high) return s.high_texel;
        return s.low_texel + (p - s.low) / length * (s.high_texel - s.low_texel);
    };
    const float low = std::clamp(s.low, from, to);
    const float high = std::clamp(s.high, from, to);
    if (low == high) return false;
    s = {low, high, texel_at(low), texel_at(high)};
    return true;
}

}  // namespace

text_placement text_placement::current() {
    std::array<float, 16> projection{};
    std::array<float, 16> model_view{};
    glGetFloatv(GL_PROJECTION_MATRIX, projection.data());
    glGetFloatv(GL_MODELVIEW_MATRIX, model_view.data());
    // Column-major product projection x model view.
    std::array<float, 16> m{};
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            for (int k = 0; k < 4; ++k) m[column * 4 + row] += projection[k * 4 + row] * model_view[column * 4 + k];
    text_placement placement;
    glGetIntegerv(GL_VIEWPORT, placement.viewport.data());
    // Only x to x and y to y, no perspective and depth 0: a glyph stays an upright rectangle.
    placement.axis_aligned = m[1] == 0 && m[4] == 0 && m[3] == 0 && m[7] == 0 && m[15] == 1 && m[2] == 0 &&
                             m[6] == 0 && m[14] == 0;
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

bool gl_text_batch::accepts(uint32_t atlas, const text_placement& placement, const program_settings& program) const {
    return empty() || (atlas == atlas_ && placement.viewport == viewport_ && program.draws_like(program_));
}

void gl_text_batch::add(const gl::font_text& text, uint32_t atlas, float x, float y, const text_placement& placement,
                        const program_settings& program) {
    if (empty()) {
        atlas_ = atlas;
        viewport_ = placement.viewport;
        program_ = program;
    }
    // Six vertices a character; the first and the fifth are opposite corners.
    const gl::gl_vertex_t2f_v2f* glyphs = text.vertices->data();
    for (size_t character = 0; character < text.characters; ++character)
        add_quad(glyphs[character * 6], glyphs[character * 6 + 4], placement, x, y);
}

void gl_text_batch::add_quad(const gl::gl_vertex_t2f_v2f& low, const gl::gl_vertex_t2f_v2f& high,
                             const text_placement& placement, float x, float y) {
    span across{placement.scale_x * (low.x + x) + placement.offset_x,
                placement.scale_x * (high.x + x) + placement.offset_x, low.u, high.u};
    span down{placement.scale_y * (low.y + y) + placement.offset_y,
              placement.scale_y * (high.y + y) + placement.offset_y, low.v, high.v};
    // Without a scissor the cut only drops empty glyphs.
    const std::array<int, 4>& box = placement.scissor;
    const float unlimited = std::numeric_limits<float>::max();
    const std::array<float, 4> bounds =
        placement.scissored ? std::array<float, 4>{static_cast<float>(box[0]), static_cast<float>(box[1]),
                                                   static_cast<float>(box[0] + box[2]),
                                                   static_cast<float>(box[1] + box[3])}
                            : std::array<float, 4>{-unlimited, -unlimited, unlimited, unlimited};
    if (!cut(across, bounds[0], bounds[2]) || !cut(down, bounds[1], bounds[3])) return;
    const vertex corners[4] = {{across.low_texel, down.low_texel, placement.colour, across.low, down.low},
                               {across.low_texel, down.high_texel, placement.colour, across.low, down.high},
                               {across.high_texel, down.low_texel, placement.colour, across.high, down.low},
                               {across.high_texel, down.high_texel, placement.colour, across.high, down.high}};
    for (const int corner : {0, 1, 2, 1, 3, 2}) vertices_.push_back(corners[corner]);
}

void gl_text_batch::draw() {
    if (empty()) return;
    std::array<float, 4> colour{};
    glGetFloatv(GL_CURRENT_COLOR, colour.data());
    GLint matrix_mode = GL_MODELVIEW;
    glGetIntegerv(GL_MATRIX_MODE, &matrix_mode);
    const bool scissored = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    glDisable(GL_SCISSOR_TEST);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(viewport_[0], viewport_[0] + viewport_[2], viewport_[1], viewport_[1] + viewport_[3], -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, atlas_);
    glDisableClientState(GL_NORMAL_ARRAY);
    for (const GLenum state : {GL_VERTEX_ARRAY, GL_TEXTURE_COORD_ARRAY, GL_COLOR_ARRAY}) glEnableClientState(state);
    glTexCoordPointer(2, GL_FLOAT, sizeof(vertex), &vertices_.front().u);
    glColorPointer(4, GL_FLOAT, sizeof(vertex), vertices_.front().colour.data());
    glVertexPointer(2, GL_FLOAT, sizeof(vertex), &vertices_.front().x);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices_.size()));
    for (const GLenum state : {GL_VERTEX_ARRAY, GL_TEXTURE_COORD_ARRAY, GL_COLOR_ARRAY}) glDisableClientState(state);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(static_cast<GLenum>(matrix_mode));
    if (scissored) glEnable(GL_SCISSOR_TEST);
    glColor4fv(colour.data());
    vertices_.clear();
}

}  // namespace kelm::velg
