#pragma once
// Turns a TrueType or OpenType face file into a rendered face: FreeType renders the 256 characters as
// signed distance fields into a 16 × 16 atlas of equal cells, uploaded as one GL texture.
// GL thread only (the upload).

#include <memory>
#include <string>

#include "kelm/gl/font.h"

namespace kelm::gl {

class font_loader {
public:
    // A failed FreeType start is logged; every load then fails.
    font_loader();
    ~font_loader();
    font_loader(const font_loader&) = delete;
    font_loader& operator=(const font_loader&) = delete;

    // The face rendered at `size` pixels; null when it cannot be opened or sized. A face whose
    // glyphs all fail to render has no atlas: it measures 0 and draws nothing.
    std::shared_ptr<font_face> load(const std::string& path, int32_t size) const;
    // FreeType is released; every load fails from now on.
    void release();
    bool is_ready() const { return library_ != nullptr; }

private:
    void* library_ = nullptr;  // FT_Library
};

}  // namespace kelm::gl
