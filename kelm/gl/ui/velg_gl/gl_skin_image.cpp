#include "kelm/gl/ui/velg_gl/gl_skin_image.h"

#include <GL/glew.h>

#include <algorithm>

#include "kelm/gl/picture.h"

namespace kelm::velg {
namespace {

// The next mipmap level: each texel the mean of the 2 x 2 texels it covers (the last row or
// column of an odd side counts twice where it pairs with nothing).
gl::picture_rgba half_size(const gl::picture_rgba& level) {
    gl::picture_rgba half;
    if (!half.resize(std::max(1, level.width() / 2), std::max(1, level.height() / 2))) return half;
    for (int32_t y = 0; y < half.height(); ++y) {
        const int32_t top = std::min(2 * y, level.height() - 1);
        const int32_t bottom = std::min(2 * y + 1, level.height() - 1);
        for (int32_t x = 0; x < half.width(); ++x) {
            const int32_t left = std::min(2 * x, level.width() - 1);
            const int32_t right = std::min(2 * x + 1, level.width() - 1);
            const uint8_t* corners[] = {level.pixel(left, top), level.pixel(right, top), level.pixel(left, bottom),
                                        level.pixel(right, bottom)};
            for (int channel = 0; channel < 4; ++channel)
                half.pixel(x, y)[channel] = static_cast<uint8_t>(
                    (corners[0][channel] + corners[1][channel] + corners[2][channel] + corners[3][channel] + 2) / 4);
        }
    }
    return half;
}

// Items draw the images at a quarter of their size and smaller: mipmaps keep them smooth. Made
// here rather than by the driver, which spends far longer on a skin's hundreds of small images.
// False when a level could not be made: the texture is then drawn from its first level alone.
bool upload_mipmaps(gl::texture_ui& texture, const gl::picture_rgba& picture) {
    texture.bind();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl::picture_rgba level;
    const gl::picture_rgba* above = &picture;
    bool complete = true;
    for (GLint number = 1; complete && (above->width() > 1 || above->height() > 1); ++number) {
        level = half_size(*above);
        complete = level.data() != nullptr;
        if (complete)
            glTexImage2D(GL_TEXTURE_2D, number, GL_RGBA, level.width(), level.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         level.data());
        above = &level;
    }
    texture.unbind();
    return complete;
}

}  // namespace

std::unique_ptr<skin_image> load_skin_image(const std::string& path, int scale_divisor) {
    gl::picture_rgba picture;
    if (!gl::picture::load_png(path, picture, false)) return nullptr;
    auto texture = std::make_unique<gl::texture_ui>(true);
    texture->set_scale(scale_divisor);
    texture->upload(picture.width(), picture.height(), picture.data(), GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE);
    if (!texture->is_valid() || !texture->has_data()) return nullptr;
    const bool mipmapped = upload_mipmaps(*texture, picture);
    glTextureParameteri(texture->get_gl_name(), GL_TEXTURE_MIN_FILTER, mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTextureParameteri(texture->get_gl_name(), GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return std::make_unique<gl_skin_image>(std::move(texture));
}

}  // namespace kelm::velg
