#pragma once
// A skin image as the GL half holds it: a mipmapped 2D texture that reports its pixel size over
// its scale divisor, read from a PNG file. GL thread only, with the context current.

#include <memory>
#include <string>

#include "kelm/gl/texture.h"
#include "kelm/gl/ui/velg/skin.h"

namespace kelm::velg {

class gl_skin_image : public skin_image {
public:
    explicit gl_skin_image(std::unique_ptr<gl::texture_ui> texture) : texture_(std::move(texture)) {}

    vec2i size() const override { return {texture_->width(), texture_->height()}; }
    gl::texture_ui& texture() const { return *texture_; }
    const gl::texture* get_texture() const override { return texture_.get(); }

private:
    std::unique_ptr<gl::texture_ui> texture_;
};

// Reads the PNG at `path` as it stands (first row at the top), uploads it as RGBA bytes with its
// mipmaps, each level the mean of the 2 x 2 texels above it, and shrinks it trilinearly; null
// when the file cannot be read or uploaded.
std::unique_ptr<skin_image> load_skin_image(const std::string& path, int scale_divisor);

}  // namespace kelm::velg
