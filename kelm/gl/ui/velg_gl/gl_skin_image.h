#pragma once
// A skin image as the GL half holds it: a 2D texture that reports its pixel size over its scale
// divisor, read from a PNG file, and gets its mipmaps when it is first drawn. GL thread only,
// with the context current.

#include <memory>
#include <string>

#include "kelm/gl/texture.h"
#include "kelm/gl/ui/velg/skin.h"

namespace kelm::velg {

class gl_skin_image : public skin_image {
public:
    explicit gl_skin_image(std::unique_ptr<gl::texture_ui> texture) : texture_(std::move(texture)) {}

    vec2i size() const override { return {texture_->width(), texture_->height()}; }
    // The texture ready to draw: on the first call its mipmaps are made and it shrinks
    // trilinearly. Items draw the images at a quarter of their size and smaller, but a skin holds
    // hundreds of images and a window draws a few of them: making every level chain at load
    // would be most of the load.
    gl::texture_ui& texture_to_draw() const;

private:
    std::unique_ptr<gl::texture_ui> texture_;
    mutable bool mipmapped_ = false;
};

// Reads the PNG at `path` as it stands (first row at the top) and uploads it as RGBA bytes; null
// when the file cannot be read or uploaded.
std::unique_ptr<skin_image> load_skin_image(const std::string& path, int scale_divisor);

}  // namespace kelm::velg
