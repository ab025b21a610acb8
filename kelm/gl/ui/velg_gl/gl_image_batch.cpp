/*
 * Collects the vertices of skin images and later draws them together. A caller asks accepts()
 * before add(), and is_clear_of() before letting another draw overtake the batch; draw() empties
 * it for the next setting. The first image added fixes the setting for those that follow.
 */
#include "kelm/gl/ui/velg_gl/gl_image_batch.h"

#include <GL/glew.h>

#include <utility>

namespace kelm::velg {

// An empty batch takes an image of whatever size and setting, its old setting_ being ignored.
// Otherwise 4090 vertices held and 6 more still fit the limit of 4096, while 4091 and 6 do not.
bool gl_image_batch::accepts(const setting& wanted, size_t count) const {
    return empty() || (wanted.texture == setting_.texture && wanted.program.draws_like(setting_.program) &&
                       wanted.viewport == setting_.viewport && wanted.scissor == setting_.scissor &&
                       vertices_.size() + count <= batch_most_vertices);
}

void gl_image_batch::add(std::span<const gl::gl_vertex_t2f_v2f> image, int primitive,
                         const std::array<float, 4>& colour, const pixel_box& reach, const setting& wanted,
                         std::shared_ptr<const gl::shared_texture> texture) {
    if (image.empty()) return;
    if (empty()) {
        setting_ = wanted;
        texture_ = std::move(texture);
    }
    // The run's first index is the vertex count before this image's vertices are appended.
    runs_.add(primitive, static_cast<int>(vertices_.size()), static_cast<int>(image.size()));
    covered_.add(reach);
    for (const gl::gl_vertex_t2f_v2f& point : image) vertices_.push_back({point.u, point.v, colour, point.x, point.y});
}

// An unknown reach counts as meeting the batch, unless the batch is empty.
bool gl_image_batch::is_clear_of(const draw_placement& placement, const std::optional<pixel_box>& reach) const {
    return empty() || (reach && placement.viewport == setting_.viewport && !covered_.meets(*reach));
}

void gl_image_batch::draw() {
    if (empty()) return;
    const batch_draw_scope scope(setting_.scissor);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, setting_.texture);
    {
        // The inner block turns the arrays off again while vertices_ still holds what they point
        // at.
        const textured_colour_arrays arrays(vertices_);
        runs_.draw();
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    vertices_.clear();
    runs_.clear();
    covered_.clear();
    texture_.reset();
}

}  // namespace kelm::velg
