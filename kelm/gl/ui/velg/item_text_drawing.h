#pragma once
// An item's text drawn in the interface's text colour, or in the item's own colour for this one
// call: the interface's colour comes back afterwards.

#include <string>

#include "kelm/gl/ui/velg/velg_interface.h"

namespace kelm::velg {

// `own_colour` null: the interface's colour.
inline void draw_text_in_colour(font_text& cache, vec2i at, const std::string& text, float alpha,
                                const font_description& font, const rgba* own_colour) {
    velg_interface& ui = velg_interface::instance();
    const rgba saved = ui.get_text_color();
    if (own_colour) ui.set_text_color(*own_colour);
    ui.draw_text(cache, static_cast<float>(at.x), static_cast<float>(at.y), text, alpha, font);
    ui.set_text_color(saved);
}

}  // namespace kelm::velg
