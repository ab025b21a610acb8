#pragma once
// Sizes of GL pixel formats: bits per texel of an internal format (for the texture pool's
// accounting) and components per pixel of a transfer format (for read-back buffers).

#include <cstdint>

namespace kelm::gl {

using gl_enum = uint32_t;

// Sized formats give the sum of their component sizes; unsized ones GL_RED 8, GL_RG 16,
// GL_RGB and GL_LUMINANCE 24, GL_RGBA and GL_LUMINANCE_ALPHA 32, GL_DEPTH_COMPONENT 32,
// GL_DEPTH_STENCIL 64, the legacy counts 1 to 4 8 bits each. Anything else fails the assertion
// and counts 128.
int32_t internal_format_bits(gl_enum internal_format);

// Bytes per pixel that glReadPixels writes for `format` with GL_UNSIGNED_BYTE components.
int32_t format_components(gl_enum format);

}  // namespace kelm::gl
