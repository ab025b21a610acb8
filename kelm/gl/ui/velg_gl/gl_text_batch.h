#pragma once
// The texts of a frame that share a font atlas and a program setting, gathered into one vertex
// array and drawn with one call. A text is moved to window pixels when it is added, with the
// colour and cut to the scissor in force then, so the batch draws the same pixels as the texts
// one by one whatever the matrices, colour and scissor are when it is drawn. Texts under a turn
// or a perspective cannot be cut so and are not taken. The batch knows the pixels each text covers,
// so that a draw elsewhere need not wait for it. GL thread only.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "kelm/gl/font.h"
#include "kelm/gl/ui/velg_gl/gl_batch_parts.h"
#include "kelm/gl/ui/velg_gl/gl_draw_placement.h"
#include "kelm/gl/ui/velg_gl/gl_program_set.h"

namespace kelm::velg {

class gl_text_batch {
public:
    bool empty() const { return vertices_.empty(); }
    // The text can join the batch (an empty batch takes any).
    bool accepts(uint32_t atlas, const draw_placement& placement, const program_settings& program) const;
    // Adds the text, drawn with the atlas, with its origin at (x, y) in the placement's
    // coordinates; the program is the setting it is drawn in.
    void add(const gl::font_text& text, uint32_t atlas, float x, float y, const draw_placement& placement,
             const program_settings& program);
    const program_settings& program() const { return program_; }
    // A draw of that reach, made now, touches none of the batch's pixels: it may go first.
    bool is_clear_of(const draw_placement& placement, const std::optional<pixel_box>& reach) const;
    // Draws the batch with the program already set up, and empties it. The matrices, scissor
    // test, colour and texture binding come back as they were.
    void draw();

private:
    // Adds the glyph's quad, cut to the scissor, to the text's box.
    void add_quad(const gl::gl_vertex_t2f_v2f& low, const gl::gl_vertex_t2f_v2f& high, const draw_placement& placement,
                  float x, float y, pixel_box& text_box);

    std::vector<textured_colour_vertex> vertices_;
    std::vector<uint32_t> corners_;  // three vertex numbers a triangle
    uint32_t atlas_ = 0;
    std::array<int, 4> viewport_{};
    covered_pixels covered_;  // by each text
    program_settings program_;
};

}  // namespace kelm::velg
