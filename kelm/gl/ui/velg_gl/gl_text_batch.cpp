/*
 * Collects glyph quads in window pixels and draws them with one indexed call. The add method moves
 * each character through the placement, and add_quad cuts it to the scissor and appends four
 * vertices and six indices. Position, colour and cut are thus settled when a text is added, while
 * atlas, viewport and program are shared by the batch and set by the first text. The caller asks
 * accepts before add, and covered_ lets is_clear_of tell whether another draw may overtake the
 * batch.
 */
#include "kelm/gl/ui/velg_gl/gl_text_batch.h"

#include <GL/glew.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <utility>

#include "kelm/gl/state_keeper.h"

namespace kelm::velg {
namespace {

// One axis of a glyph quad in window pixels with its texture coordinate at both ends.
struct span {
    float low, high, low_texel, high_texel;
};

// The part of the span inside [from, to], its ends kept in their order and their texture
// coordinates interpolated; false when nothing is left.
bool cut(span& s, float from, float to) {
    // Negative when the placement flips the axis; the divisions below still come out right, as
    // both differences change sign.
    const float length = s.high - s.low;
    if (length == 0) return false;
    const auto texel_at = [&s, length](float p) {
        // The ends return their own coordinate exactly, so an uncut glyph picks up no rounding.
        if (p == s.low) return s.low_texel;
        if (p == s.high) return s.high_texel;
        return s.low_texel + (p - s.low) / length * (s.high_texel - s.low_texel);
    };
    // A span from 10 to 20 with texels 0 to 1, cut to [15, 30], becomes 15 to 20 with texels 0.5
    // to 1. A span wholly outside has both ends clamped to the same bound, which the next test
    // drops.
    const float low = std::clamp(s.low, from, to);
    const float high = std::clamp(s.high, from, to);
    if (low == high) return false;
    s = {low, high, texel_at(low), texel_at(high)};
    return true;
}

}  // namespace

// Colour and scissor are not compared, because each vertex already carries them. The size limit
// looks at what is held before the text, so the last text may run past it.
bool gl_text_batch::accepts(uint32_t atlas, const draw_placement& placement, const program_settings& program) const {
    return empty() || (atlas == atlas_ && placement.viewport == viewport_ && program.draws_like(program_) &&
                       vertices_.size() < batch_most_vertices);
}

// An unknown reach or another viewport counts as touching, so the batch is then drawn first.
bool gl_text_batch::is_clear_of(const draw_placement& placement, const std::optional<pixel_box>& reach) const {
    return empty() || (reach && placement.viewport == viewport_ && !covered_.meets(*reach));
}

void gl_text_batch::add(const gl::font_text& text, uint32_t atlas, float x, float y, const draw_placement& placement,
                        const program_settings& program) {
    if (empty()) {
        atlas_ = atlas;
        viewport_ = placement.viewport;
        program_ = program;
    }
    // Six vertices a character; the first and the fifth are opposite corners.
    const gl::gl_vertex_t2f_v2f* glyphs = text.vertices->data();
    // Gathers the visible glyphs of this text alone, so that covered_ gets one box for each text.
    pixel_box text_box;
    for (size_t character = 0; character < text.characters; ++character)
        add_quad(glyphs[character * 6], glyphs[character * 6 + 4], placement, x, y, text_box);
    covered_.add(text_box);
}

void gl_text_batch::add_quad(const gl::gl_vertex_t2f_v2f& low, const gl::gl_vertex_t2f_v2f& high,
                             const draw_placement& placement, float x, float y, pixel_box& text_box) {
    // The origin is added before scaling: scale 2, corner 3, origin 10 and offset 5 give 2 * 13 +
    // 5 = 31.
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
    // Returning here keeps a glyph that is cut away out of the text's box as well as out of the
    // arrays.
    if (!cut(across, bounds[0], bounds[2]) || !cut(down, bounds[1], bounds[3])) return;
    // A flipped axis has its low end above its high end, hence the minimum and maximum.
    text_box.add(pixel_box::spanning(std::min(across.low, across.high), std::min(down.low, down.high),
                                     std::max(across.low, across.high), std::max(down.low, down.high)));
    const textured_colour_vertex corners[4] = {
        {across.low_texel, down.low_texel, placement.colour, across.low, down.low},
        {across.low_texel, down.high_texel, placement.colour, across.low, down.high},
        {across.high_texel, down.low_texel, placement.colour, across.high, down.low},
        {across.high_texel, down.high_texel, placement.colour, across.high, down.high}};
    // Two triangles over the four corners, as the font manager's six vertices make them.
    const auto first = static_cast<uint32_t>(vertices_.size());
    vertices_.insert(vertices_.end(), std::begin(corners), std::end(corners));
    // Indices count from the quad's first vertex: the second full quad starts at 4 and adds 4 5 6
    // and 5 7 6.
    for (const int corner : {0, 1, 2, 1, 3, 2}) corners_.push_back(first + static_cast<uint32_t>(corner));
}

void gl_text_batch::draw() {
    if (empty()) return;
    const gl::scoped_value colour(GL_CURRENT_COLOR);
    const gl::scoped_value scissored(GL_SCISSOR_TEST);
    GLint matrix_mode = GL_MODELVIEW;
    glGetIntegerv(GL_MATRIX_MODE, &matrix_mode);
    // The glyphs were cut when added, and the scissor set by now may belong to something else.
    glDisable(GL_SCISSOR_TEST);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Maps window pixels onto the viewport: one at (100, 50) of 800 x 600 gives 100 to 900 and 50
    // to 650. The GL viewport must still be viewport_, as it is not set here.
    glOrtho(viewport_[0], viewport_[0] + viewport_[2], viewport_[1], viewport_[1] + viewport_[3], -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, atlas_);
    {
        const textured_colour_arrays arrays(vertices_);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(corners_.size()), GL_UNSIGNED_INT, corners_.data());
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    // The mode is still GL_MODELVIEW here, so this pops the matrix pushed last; the projection
    // follows, and the caller's mode comes back at the end.
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(static_cast<GLenum>(matrix_mode));
    vertices_.clear();
    corners_.clear();
    covered_.clear();
}

}  // namespace kelm::velg
