#pragma once
// Turns a TrueType or OpenType face file into a font: FreeType renders the 256 characters as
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

    // Null when the face cannot be opened or sized. A face whose glyphs all fail to render
    // gives a font without atlas, which measures 0 and draws nothing.
    std::unique_ptr<font> load(const std::string& path, const font_description& description) const;

private:
    void* library_ = nullptr;  // FT_Library
};

}  // namespace kelm::gl
