#pragma once
// A skin image or a texture drawn as one quad in the variant of the toolkit program that samples
// it: the colour step runs once the variant is bound, and the program mode the step found comes
// back at its end.

#include "kelm/gl/ui/velg/painter.h"
#include "kelm/gl/ui/velg/program_mode_restorer.h"
#include "kelm/gl/ui/velg/velg_interface.h"

namespace kelm::velg {

template <typename colour_step>
void draw_skin_image(const skin_image& image, vec2i at, vec2i size, colour_step&& apply) {
    const program_mode_restorer restorer;
    velg_interface::instance().enable_fragment_program_for_image(&image);
    apply();
    get_painter().draw_image(image, at.x, at.y, size.x, size.y);
}

template <typename colour_step>
void draw_texture_quad(const gl::texture& texture, vec2i at, vec2i size, colour_step&& apply) {
    const program_mode_restorer restorer;
    velg_interface::instance().enable_fragment_program_for_texture(&texture);
    apply();
    get_painter().draw_texture(texture, at.x, at.y, size.x, size.y);
}

}  // namespace kelm::velg
