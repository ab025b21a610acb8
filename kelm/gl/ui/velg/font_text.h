#pragma once
// font_text: the drawing cache of one place that draws a text. It keeps the text and the font it
// was prepared in with the painter's glyph quads, so that an unchanged text is only drawn again,
// not measured and built again. Copies share the quads.

#include <memory>
#include <string>

#include "kelm/gl/ui/velg/backend.h"
#include "kelm/gl/ui/velg/painter.h"

namespace kelm::velg {

struct font_text {
    std::string text_;
    font_description font_;
    // Null for an empty text or a font that could not be had.
    std::shared_ptr<const prepared_text> prepared_;

    // The cache holds this text in this font.
    bool holds(const std::string& text, const font_description& font) const {
        return text_ == text && font_ == font;
    }
};

}  // namespace kelm::velg
