/*
 * Renders the characters of one face file with FreeType and packs them into a single RGBA atlas
 * image. load works in two passes because the cells are all equal: the first renders each
 * character through render and finds the largest bitmap, the second places every kept bitmap in a
 * cell of that size. The rendered_glyph list carries bitmaps and metrics between the passes, so
 * the FreeType face can be closed before the atlas is built. No GL call is made here; the texels
 * stay in the returned font_face.
 */
#include "kelm/gl/font_loader.h"

#include <GL/glew.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <vector>

#include "kelm/log.h"

namespace kelm::gl {
namespace {

// One rendered character, kept between measuring the cells and filling the atlas.
struct rendered_glyph {
    bool loaded = false;
    glyph_entry entry;
    std::vector<uint8_t> bitmap;  // rows of bitmap_width bytes
};

// Takes the Windows-1252 byte, not the Unicode value: tab to carriage return (9 to 13) and space
// (32). The no-break space, 160, does not count.
bool is_white_space(int32_t code) { return (code >= 9 && code <= 13) || code == 32; }

rendered_glyph render(FT_Face face, uint8_t code) {
    rendered_glyph glyph;
    const int32_t unicode = cp1252_to_unicode(code);
    if (!KELM_ASSERT(FT_Load_Char(face, static_cast<FT_ULong>(unicode), FT_LOAD_RENDER | FT_LOAD_NO_BITMAP) == 0,
                     "err == 0"))
        return glyph;
    const FT_GlyphSlot slot = face->glyph;
    const bool rendered = FT_Render_Glyph(slot, FT_RENDER_MODE_SDF) == 0;
    // A blank character has nothing to turn into a distance field, so a failed render is accepted
    // for white space: its advance is still needed to keep words apart. Any other character that
    // fails goes back with all metrics zero.
    if (!rendered && !is_white_space(code)) return glyph;
    glyph.loaded = rendered;
    glyph_entry& e = glyph.entry;
    e.code = code;
    e.unicode = unicode;
    e.width = static_cast<float>(slot->metrics.width) / 64.0f;
    e.height = static_cast<float>(slot->metrics.height) / 64.0f;
    e.bearing_x = static_cast<float>(slot->metrics.horiBearingX) / 64.0f;
    e.bearing_y = static_cast<float>(slot->metrics.horiBearingY) / 64.0f;
    e.advance = static_cast<float>(slot->metrics.horiAdvance) / 64.0f;
    if (rendered) {
        const FT_Bitmap& bitmap = slot->bitmap;
        e.bitmap_width = static_cast<int32_t>(bitmap.width);
        e.bitmap_rows = static_cast<int32_t>(bitmap.rows);
        glyph.bitmap.resize(size_t{bitmap.width} * bitmap.rows);
        // Copied row by row because pitch, the step between rows in FreeType's buffer, may differ
        // from the width; the copy has no padding between rows.
        for (unsigned row = 0; row < bitmap.rows; ++row)
            std::copy_n(bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch, bitmap.width,
                        glyph.bitmap.begin() + static_cast<ptrdiff_t>(row * bitmap.width));
    }
    return glyph;
}

}  // namespace

font_loader::font_loader() {
    FT_Library library = nullptr;
    if (KELM_ASSERT(FT_Init_FreeType(&library) == 0, "FT_Init_FreeType( &font_library_ ) == 0")) library_ = library;
}

font_loader::~font_loader() { release(); }

void font_loader::release() {
    // This also destroys any face still open in the library. Clearing the pointer lets the
    // destructor run after an explicit release without freeing twice.
    if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
    library_ = nullptr;
}

std::shared_ptr<font_face> font_loader::load(const std::string& path, int32_t size) const {
    if (!library_) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(static_cast<FT_Library>(library_), path.c_str(), 0, &face) != 0) return nullptr;
    // The size is in 26.6 fixed point, so 32 becomes 2048. With both resolutions 0 FreeType
    // assumes 72 dpi, where one point is one pixel.
    if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(size) * 64, 0, 0) != 0) {
        FT_Done_Face(face);
        return nullptr;
    }
    auto loaded = std::make_shared<font_face>();
    std::vector<rendered_glyph> glyphs;
    glyphs.reserve(256);
    uint32_t cell_width = 0;
    uint32_t cell_height = 0;
    float widest_digit = 0;
    for (int32_t code = 0; code < 256; ++code) {
        glyphs.push_back(render(face, static_cast<uint8_t>(code)));
        const rendered_glyph& glyph = glyphs.back();
        if (!glyph.loaded) continue;
        cell_width = std::max(cell_width, static_cast<uint32_t>(glyph.entry.bitmap_width));
        cell_height = std::max(cell_height, static_cast<uint32_t>(glyph.entry.bitmap_rows));
        if (code >= '0' && code <= '9') widest_digit = std::max(widest_digit, glyph.entry.advance);
    }
    // Also 26.6: 2368 >> 6 gives 37 pixels. It must be read before FT_Done_Face, which frees the
    // size record.
    loaded->line_height = static_cast<int32_t>(face->size->metrics.height >> 6);
    FT_Done_Face(face);
    // Without a single bitmap there is no cell size. The face goes back with its line height but
    // an untouched glyph table, so even a space has advance 0.
    if (cell_width == 0 || cell_height == 0) return loaded;

    const uint32_t width = 16 * cell_width;
    const uint32_t height = 16 * cell_height;
    std::vector<uint8_t> texels(size_t{width} * height * 4, 0);
    for (int32_t code = 0; code < 256; ++code) {
        rendered_glyph& glyph = glyphs[static_cast<size_t>(code)];
        if (!glyph.loaded && !is_white_space(code)) continue;
        // The byte itself gives the cell: 'A' is 65, so column 1 and row 4; with cells of 40 by 50
        // texels it starts at (40, 200).
        const uint32_t cell_x = static_cast<uint32_t>(code % 16) * cell_width;
        const uint32_t cell_y = static_cast<uint32_t>(code / 16) * cell_height;
        glyph_entry& entry = glyph.entry;
        entry.cell_x = static_cast<float>(cell_x);
        entry.cell_y = static_cast<float>(cell_y);
        // All digits as wide as the widest, so that numbers do not shift.
        if (code >= '0' && code <= '9') entry.advance = widest_digit;
        loaded->glyphs[static_cast<size_t>(code)] = entry;
        for (int32_t row = 0; row < entry.bitmap_rows; ++row)
            for (int32_t column = 0; column < entry.bitmap_width; ++column) {
                const uint8_t value = glyph.bitmap[static_cast<size_t>(row * entry.bitmap_width + column)];
                uint8_t* texel = &texels[((size_t{cell_y} + static_cast<size_t>(row)) * width + cell_x +
                                          static_cast<size_t>(column)) * 4];
                // The distance goes into all four channels, so a shader reads the same value from
                // whichever it samples.
                std::fill_n(texel, 4, value);
            }
    }
    loaded->atlas_width = width;
    loaded->atlas_height = height;
    loaded->atlas_texels = std::move(texels);
    return loaded;
}

}  // namespace kelm::gl
