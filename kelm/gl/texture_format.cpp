/*
 * Looks up sizes for GL pixel formats in two independent ways: a linear search of a constant table
 * gives the storage bits of an internal format, and a switch gives the component count of a
 * transfer format. Neither keeps state or calls GL.
 */
#include "kelm/gl/texture_format.h"

#include <GL/glew.h>

#include <utility>

#include "kelm/log.h"

namespace kelm::gl {
namespace {

// The search stops at the first match, so a second entry for the same format would have no effect.
constexpr std::pair<GLenum, int32_t> format_bits[] = {
    {GL_R8, 8}, {GL_R8I, 8}, {GL_R8UI, 8}, {GL_R8_SNORM, 8},
    {GL_R16, 16}, {GL_R16F, 16}, {GL_R16I, 16}, {GL_R16UI, 16}, {GL_R16_SNORM, 16},
    {GL_R32F, 32}, {GL_R32I, 32}, {GL_R32UI, 32},
    {GL_RG8, 16}, {GL_RG8I, 16}, {GL_RG8UI, 16}, {GL_RG8_SNORM, 16},
    {GL_RG16, 32}, {GL_RG16F, 32}, {GL_RG16I, 32}, {GL_RG16UI, 32}, {GL_RG16_SNORM, 32},
    {GL_RG32F, 64}, {GL_RG32I, 64}, {GL_RG32UI, 64},
    {GL_R3_G3_B2, 8}, {GL_RGB4, 12}, {GL_RGB5, 15},
    {GL_RGB8, 24}, {GL_RGB8I, 24}, {GL_RGB8UI, 24}, {GL_RGB8_SNORM, 24}, {GL_SRGB8, 24},
    {GL_RGB10, 30}, {GL_RGB12, 36},
    {GL_RGB16, 48}, {GL_RGB16F, 48}, {GL_RGB16I, 48}, {GL_RGB16UI, 48}, {GL_RGB16_SNORM, 48},
    {GL_RGB32F, 96}, {GL_RGB32I, 96}, {GL_RGB32UI, 96},
    {GL_R11F_G11F_B10F, 32}, {GL_RGB9_E5, 32},
    {GL_RGBA2, 8}, {GL_RGBA4, 16}, {GL_RGB5_A1, 16},
    {GL_RGBA8, 32}, {GL_RGBA8I, 32}, {GL_RGBA8UI, 32}, {GL_RGBA8_SNORM, 32}, {GL_SRGB8_ALPHA8, 32},
    {GL_RGB10_A2, 32}, {GL_RGB10_A2UI, 32}, {GL_RGBA12, 48},
    {GL_RGBA16, 64}, {GL_RGBA16F, 64}, {GL_RGBA16I, 64}, {GL_RGBA16UI, 64},
    {GL_RGBA32F, 128}, {GL_RGBA32I, 128}, {GL_RGBA32UI, 128},
    {GL_RED, 8}, {GL_RG, 16}, {GL_RGB, 24}, {GL_RGBA, 32}, {GL_LUMINANCE, 24}, {GL_LUMINANCE_ALPHA, 32},
    {GL_DEPTH_COMPONENT, 32}, {GL_DEPTH_STENCIL, 64},
    {1, 8},
};

}  // namespace

int32_t internal_format_bits(gl_enum internal_format) {
    for (const auto& [format, bits] : format_bits)
        if (format == internal_format) return bits;
    // The legacy component counts 2 to 4 (1 is in the table).
    if (internal_format >= 2 && internal_format <= 4) return static_cast<int32_t>(internal_format) * 8;
    KELM_ASSERT(0);
    // As wide as the widest table entry: where the assertion lets execution go on, an unknown
    // format is not counted smaller than a known one.
    return 128;
}

int32_t format_components(gl_enum format) {
    switch (format) {
    case GL_RGBA:
    case GL_BGRA:
        return 4;
    case GL_RGB:
    case GL_BGR:
        return 3;
    case GL_RG:
    case GL_LUMINANCE_ALPHA:
        return 2;
    // An unlisted format counts as one component without an assertion, so a new multi-component
    // format needs its own case.
    default:
        return 1;
    }
}

}  // namespace kelm::gl
