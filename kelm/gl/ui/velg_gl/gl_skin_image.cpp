#include "kelm/gl/ui/velg_gl/gl_skin_image.h"

#include <GL/glew.h>

#include "kelm/gl/picture.h"

namespace kelm::velg {

gl::texture_ui& gl_skin_image::texture_to_draw() const {
    if (!mipmapped_ && texture_->is_valid()) {
        texture_->generate_mipmaps();
        glTextureParameteri(texture_->get_gl_name(), GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTextureParameteri(texture_->get_gl_name(), GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        mipmapped_ = true;
    }
    return *texture_;
}

std::unique_ptr<skin_image> load_skin_image(const std::string& path, int scale_divisor) {
    gl::picture_rgba picture;
    if (!gl::picture::load_png(path, picture, false)) return nullptr;
    auto texture = std::make_unique<gl::texture_ui>(true);
    texture->set_scale(scale_divisor);
    texture->upload(picture.width(), picture.height(), picture.data(), GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE);
    if (!texture->is_valid() || !texture->has_data()) return nullptr;
    return std::make_unique<gl_skin_image>(std::move(texture));
}

}  // namespace kelm::velg
