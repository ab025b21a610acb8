// The toolkit's one way of drawing a text: in the interface text colour, through a cache that
// keeps the text's glyph quads while neither the text nor its font changes.
#include "kelm/gl/ui/velg/colour_modes.h"
#include "kelm/gl/ui/velg/velg_interface.h"

namespace kelm::velg {

void velg_interface::draw_text(font_text& cache, float x, float y, const std::string& text, float alpha,
                               const font_description& font) {
    apply_color(text_color_, colour_mode::colour_with_texture_alpha, alpha, 1.0f, false);
    painter& gl = get_painter();
    if (!cache.holds(text, font)) cache = {text, font, gl.prepare_text(text, font)};
    if (cache.prepared_) gl.draw_text(*cache.prepared_, x, y);
}

}  // namespace kelm::velg
