#include "kelm/gl/ui/velg_gl/gl_skin_image.h"

#include <GL/glew.h>

#include "kelm/gl/picture.h"

namespace kelm::velg {

std::unique_ptr<skin_image> load_skin_image(const std::string& path, int scale_divisor) {
    gl::picture_rgba picture;
    if (!gl::picture::load_png(path, picture, false)) return nullptr;
    auto texture = std::make_unique<gl::texture_ui>(true);
    texture->set_scale(scale_divisor);
    texture->upload(picture.width(), picture.height(), picture.data(), GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE);
    if (!texture->is_valid() || !texture->has_data()) return nullptr;
    // Items draw the images at a quarter of their size and smaller: mipmaps keep them smooth.
    texture->generate_mipmaps();
    glTextureParameteri(texture->get_gl_name(), GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTextureParameteri(texture->get_gl_name(), GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return std::make_unique<gl_skin_image>(std::move(texture));
}

}  // namespace kelm::velg
