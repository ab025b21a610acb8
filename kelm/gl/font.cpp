/*
 * Turns text into textured quads drawn from a font's glyph atlas. Input is read as UTF-8 and
 * reduced by atlas_codes to one Windows-1252 byte per character, which indexes the face's glyph
 * table for both measuring and layout. prepare_text writes the quads into a vertex buffer and
 * returns them with the face, the scale and the distance-field flag. The atlas texture is
 * separate: font_face makes it on first request in each GL context and keeps the names in a map,
 * so texture calls need the right context current.
 */
#include "kelm/gl/font.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "kelm/platform/opengl.h"

namespace kelm::gl {
namespace {

// Unicode of the Windows-1252 bytes 0x80 to 0x9F; 0 marks the five unassigned ones.
constexpr std::array<int32_t, 32> cp1252_high = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

constexpr uint8_t unknown_character = '?';

// The atlas index of a code point: itself below 0x100 outside 0x80..0x9F, else the
// Windows-1252 byte that carries it.
uint8_t code_of_unicode(int32_t unicode) {
    // The table's 0 markers can't match by accident, because code points below 0x80 return here
    // before the search.
    if (unicode < 0x80 || (unicode >= 0xA0 && unicode < 0x100)) return static_cast<uint8_t>(unicode);
    for (size_t i = 0; i < cp1252_high.size(); ++i)
        if (cp1252_high[i] == unicode) return static_cast<uint8_t>(0x80 + i);
    return unknown_character;
}

bool is_continuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The code point of a well-formed sequence of `length` bytes at `at`.
int32_t decode(std::string_view text, size_t at, size_t length) {
    const auto lead = static_cast<uint8_t>(text[at]);
    // The lead byte keeps its low 5, 4 or 3 bits, and each following byte adds 6. E2 82 AC goes
    // 0x2, 0x82, 0x20AC, which code_of_unicode maps to 0x80.
    int32_t value = length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    for (size_t i = 1; i < length; ++i) value = (value << 6) | (static_cast<uint8_t>(text[at + i]) & 0x3F);
    return value;
}

uint32_t create_atlas_texture(uint32_t width, uint32_t height, const std::vector<uint8_t>& texels) {
    GLuint name = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &name);
    // A full mip chain: 512 by 256 gives 9 + 1 = 10 levels. Only level 0 receives texels, and the
    // GL_LINEAR minifying filter reads just that level.
    const auto levels = static_cast<GLsizei>(std::floor(std::log2(std::max(width, height)))) + 1;
    glTextureStorage2D(name, levels, GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    // Rows are tightly packed. An alignment of 8 left by other code would skew a 3-texel row, 12
    // bytes long, to 16. The setting stays in the context afterwards.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTextureSubImage2D(name, 0, 0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA,
                        GL_UNSIGNED_BYTE, texels.data());
    glTextureParameteri(name, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTextureParameteri(name, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return name;
}

}  // namespace

size_t font_description_hash::operator()(const font_description& description) const {
    size_t hash = std::hash<std::string>{}(description.family);
    // Mixing in shifted copies of the running hash makes the order count, so equal values in
    // different fields don't cancel out.
    for (const size_t part : {std::hash<int32_t>{}(description.size), std::hash<float>{}(description.scale),
                              std::hash<bool>{}(description.sdf)})
        hash ^= part + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2);
    return hash;
}

int32_t cp1252_to_unicode(uint8_t code) {
    if (code < 0x80 || code > 0x9F) return code;
    const int32_t unicode = cp1252_high[code - 0x80];
    // An unassigned byte such as 0x81 stands for itself.
    return unicode != 0 ? unicode : code;
}

// Needs `at` inside the text. A truncated or broken sequence counts as one byte.
size_t utf8_sequence_length(std::string_view text, size_t at) {
    const auto lead = static_cast<uint8_t>(text[at]);
    const size_t length = lead >= 0xF0 && lead < 0xF5 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 1;
    if (length == 1 || at + length > text.size()) return 1;
    for (size_t i = 1; i < length; ++i)
        if (!is_continuation(static_cast<uint8_t>(text[at + i]))) return 1;
    return length;
}

std::vector<uint8_t> atlas_codes(std::string_view text) {
    std::vector<uint8_t> codes;
    codes.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const size_t length = utf8_sequence_length(text, at);
        // A lone byte is taken as a Windows-1252 code as it is, so 0xE9 and its UTF-8 form C3 A9
        // give the same glyph.
        codes.push_back(length == 1 ? static_cast<uint8_t>(text[at]) : code_of_unicode(decode(text, at, length)));
        at += length;
    }
    return codes;
}

uint32_t font_text::atlas() const { return face ? face->atlas_name() : 0; }

font_face::~font_face() { forget_current_context(); }

uint32_t font_face::atlas_name() const {
    platform::native_gl_context context = platform::get_current_gl_context();
    if (!context || atlas_texels.empty()) return 0;
    // A new entry starts as 0, which GL never uses as a texture name, so it marks a texture still
    // to be made.
    uint32_t& name = atlas_names_[context];
    if (name == 0) name = create_atlas_texture(atlas_width, atlas_height, atlas_texels);
    return name;
}

// glDeleteTextures acts on the current context, so names made in other contexts stay in the map.
void font_face::forget_current_context() const {
    const auto found = atlas_names_.find(platform::get_current_gl_context());
    if (found == atlas_names_.end()) return;
    glDeleteTextures(1, &found->second);
    atlas_names_.erase(found);
}

int32_t font::text_width(std::string_view text) const {
    int32_t total = 0;
    // The total drops its fraction after each character: two advances of 7.6 give 7, then 14, not
    // 15. The pen in prepare_text keeps its fractions, so the two can differ.
    for (const uint8_t code : atlas_codes(text)) total = static_cast<int32_t>(static_cast<float>(total) + face_->glyphs[code].advance);
    return static_cast<int32_t>(static_cast<float>(total) * description_.scale);
}

int32_t font::height() const { return static_cast<int32_t>(static_cast<float>(face_->line_height) * description_.scale); }

float font::char_width(uint8_t code) const { return face_->glyphs[code].advance * description_.scale; }

font_text font::prepare_text(std::string_view text) const {
    const std::vector<uint8_t> codes = atlas_codes(text);
    if (codes.empty()) return {};
    auto array = std::make_shared<gl_vertex_array<gl_vertex_t2f_v2f>>(false);
    // Two triangles, six vertices, for each code, blank glyphs included.
    array->resize(static_cast<uint32_t>(codes.size() * 6), GL_STREAM_DRAW);
    gl_vertex_t2f_v2f* out = array->map_buffer();
    const float scale = description_.scale;
    const auto size = static_cast<float>(description_.size);
    const auto line = static_cast<float>(face_->line_height);
    float pen = 0;
    for (const uint8_t code : codes) {
        const glyph_entry& e = face_->glyphs[code];
        float ya = size - e.bearing_y - line;
        float xa = pen + e.bearing_x;
        float xb = xa + e.width;
        float yb = ya + e.height;
        float ua = e.cell_x;
        float va = e.cell_y;
        float ub = e.cell_x + static_cast<float>(e.bitmap_width);
        float vb = e.cell_y + static_cast<float>(e.bitmap_rows);
        // Only this branch scales the positions and divides the texture coordinates by the atlas
        // size; otherwise positions stay unscaled and coordinates stay in texels.
        if (description_.sdf) {
            // One pixel of the field around the glyph box; the atlas cell minus most of the
            // field's spread on every side.
            xa = (xa - 1) * scale;
            ya = (ya - 1) * scale;
            xb = (xb + 1) * scale;
            yb = (yb + 1) * scale;
            // A cell at 100 that is 30 wide in a 512-wide atlas is sampled from 107/512 to
            // 123/512.
            ua = (ua + 7) / static_cast<float>(face_->atlas_width);
            va = (va + 7) / static_cast<float>(face_->atlas_height);
            ub = (ub - 7) / static_cast<float>(face_->atlas_width);
            vb = (vb - 7) / static_cast<float>(face_->atlas_height);
        }
        *out++ = {ua, va, xa, ya};
        *out++ = {ua, vb, xa, yb};
        *out++ = {ub, va, xb, ya};
        *out++ = {ua, vb, xa, yb};
        *out++ = {ub, vb, xb, yb};
        *out++ = {ub, va, xb, ya};
        pen += e.advance;
    }
    // The buffer has to be unmapped before GL can draw from it.
    array->unmap_buffer();
    font_text prepared;
    prepared.text = std::string(text);
    prepared.vertices = std::move(array);
    prepared.scale = scale;
    prepared.sdf = description_.sdf;
    prepared.face = face_;
    prepared.characters = codes.size();
    return prepared;
}

}  // namespace kelm::gl
