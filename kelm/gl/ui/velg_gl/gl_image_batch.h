#pragma once
// The skin images of a frame that share a 2D texture and a draw setting, gathered into one
// client vertex array with the colour current when each is added, and drawn with one GL call for
// each run of primitives of one kind. Each image stays the primitive it is, its vertices as given,
// so the batch draws the pixels the images drawn one by one would. Images join while the texture,
// the program setting, the viewport and the scissor that cuts them are the batch's; an image the
// scissor cuts nothing of joins whatever scissor is set. The batch knows the pixels each image
// covers, so that a draw elsewhere need not wait for it. The matrices and switches must stay as
// they were from the first image to the draw, the texture matrix the identity. GL thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "kelm/gl/gl_vertex_array.h"
#include "kelm/gl/texture.h"
#include "kelm/gl/ui/velg_gl/gl_batch_parts.h"
#include "kelm/gl/ui/velg_gl/gl_draw_placement.h"
#include "kelm/gl/ui/velg_gl/gl_program_set.h"

namespace kelm::velg {

class gl_image_batch {
public:
    // What an image is drawn under; the scissor box (x, y, width, height) only when it cuts the image.
    struct setting {
        uint32_t texture = 0;  // the GL name of a 2D texture
        program_settings program;
        std::array<int, 4> viewport{};
        std::optional<std::array<int, 4>> scissor;
    };

    bool empty() const { return vertices_.empty(); }
    // An image of that many vertices drawn under the setting can join.
    bool accepts(const setting& wanted, size_t count) const;
    // The image's vertices drawn as the primitive in the colour, over the pixels of its reach; the
    // texture stays alive while the batch holds it.
    void add(std::span<const gl::gl_vertex_t2f_v2f> image, int primitive, const std::array<float, 4>& colour,
             const pixel_box& reach, const setting& wanted, std::shared_ptr<const gl::shared_texture> texture);
    const program_settings& program() const { return setting_.program; }
    // A draw of that reach, made now, touches none of the batch's pixels: it may go first.
    bool is_clear_of(const draw_placement& placement, const std::optional<pixel_box>& reach) const;
    // Draws the batch with the program already set up, and empties it. The scissor test and the
    // colour come back as they were; 2D texturing is left off and unbound, as a texture's own
    // draw leaves it.
    void draw();

private:
    std::vector<textured_colour_vertex> vertices_;
    gl_primitive_runs runs_;
    covered_pixels covered_;
    setting setting_;
    std::shared_ptr<const gl::shared_texture> texture_;
};

}  // namespace kelm::velg
