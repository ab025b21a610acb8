#pragma once
// One loaded face at one description: its line height, the glyph table of the 256 characters
// of the Windows-1252 repertoire and their distance-field atlas texture; measuring and
// preparing texts as glyph quads. Texts are UTF-8: a character outside the repertoire measures
// and draws as "?". Fonts are made and owned by the font manager. GL thread only.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kelm/gl/gl_vertex_array.h"

namespace kelm::gl {

// The key of the font cache.
struct font_description {
    std::string family;  // "arial", "default_font" or a font file name
    int32_t size = 11;   // nominal pixels
    float scale = 1.0f;  // applied to every metric and position
    bool sdf = false;    // glyphs as signed distance fields
    bool operator==(const font_description&) const = default;
};

struct font_description_hash {
    size_t operator()(const font_description& description) const;
};

// One character of the atlas: metrics in pixels (FreeType's 26.6 values / 64), the cell in
// atlas texels and the rendered bitmap's size. All zero for a glyph that failed to render.
struct glyph_entry {
    int32_t code = 0;
    int32_t unicode = 0;
    float cell_x = 0, cell_y = 0;
    float width = 0, height = 0;
    float bearing_x = 0, bearing_y = 0;
    float advance = 0;
    int32_t bitmap_width = 0, bitmap_rows = 0;
};

struct font_face;

// A prepared text: six vertices per character (the first and the fifth opposite corners of its
// quad), drawn with the atlas of its face.
struct font_text {
    std::string text;
    std::shared_ptr<gl_vertex_array<gl_vertex_t2f_v2f>> vertices;
    float scale = 1.0f;
    bool sdf = false;
    std::shared_ptr<const font_face> face;
    size_t characters = 0;

    bool empty() const { return characters == 0; }
    // The face's atlas texture in the current context; 0 without one.
    uint32_t atlas() const;
};

// The Unicode code point of a Windows-1252 byte; unassigned bytes map to themselves.
int32_t cp1252_to_unicode(uint8_t code);
// The atlas index of each character of a UTF-8 text; invalid bytes stand for themselves.
std::vector<uint8_t> atlas_codes(std::string_view text);
// The length of the UTF-8 sequence that starts text[at] (1 for an invalid byte).
size_t utf8_sequence_length(std::string_view text, size_t at);

// A face rendered at one size: its line height, glyph table and atlas image. Contexts share
// no textures: each GL context that draws the face gets its own atlas texture, made on first
// use there and deleted with the context (or with the face, in the context current then).
// Shared by the fonts of every scale of that face. GL thread only.
struct font_face {
    font_face() = default;
    ~font_face();
    font_face(const font_face&) = delete;
    font_face& operator=(const font_face&) = delete;

    // The atlas texture in the current context; 0 without a context or an image.
    uint32_t atlas_name() const;
    // The current context is about to go, with its textures.
    void forget_current_context() const;

    int32_t line_height = 0;
    uint32_t atlas_width = 0;
    uint32_t atlas_height = 0;
    std::vector<uint8_t> atlas_texels;  // RGBA
    std::array<glyph_entry, 256> glyphs{};

private:
    mutable std::map<void*, uint32_t> atlas_names_;  // by native context
};

class font {
public:
    font(font_description description, std::shared_ptr<const font_face> face)
        : description_(std::move(description)), face_(std::move(face)) {}

    // Sum of the advances (truncated at each step) times the scale, truncated.
    int32_t text_width(std::string_view text) const;
    // The line height times the scale, truncated.
    int32_t height() const;
    float char_width(uint8_t code) const;
    // Empty for an empty text.
    font_text prepare_text(std::string_view text) const;

    const font_description& description() const { return description_; }
    int32_t line_height() const { return face_->line_height; }
    uint32_t atlas_name() const { return face_->atlas_name(); }
    uint32_t atlas_width() const { return face_->atlas_width; }
    uint32_t atlas_height() const { return face_->atlas_height; }
    const glyph_entry& glyph(uint8_t code) const { return face_->glyphs[code]; }

private:
    font_description description_;
    std::shared_ptr<const font_face> face_;
};

}  // namespace kelm::gl
