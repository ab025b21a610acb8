/*
 * Builds the source of the fragment program by putting a block of defines before one shared text.
 * The defines choose the sampler type and lookup function, and optionally fix the colouring mode,
 * so the text itself is the same for every variant. No compiling happens here: the caller gets a
 * string whose entry function is velg_fp, not main.
 */
#include "kelm/gl/velg_fp.h"

namespace kelm::gl {
namespace {

// Each define ends in a line break, since a preprocessor line runs to the end of its line and the
// next piece is simply appended.
constexpr const char* defines_2d =
    "#define KELM_USE_TEXTURE_2D 1\n"
    "#define samplerQAV sampler2D\n"
    "#define texQAV texture2D\n";

constexpr const char* defines_rectangle =
    "#define KELM_USE_TEXTURE_2D 0\n"
    "#define samplerQAV sampler2DRect\n"
    "#define texQAV texture2DRect\n";

// The uniforms stand in the order of velg_fp_parameter, so a change to one list needs the same
// change in the other. Modes are tested half a step below their number, so 3.0 lands in the branch
// above 2.5. In the weighted box a kernel width of 2.5 takes three samples weighing 1, 1 and 0.5.
// In mode 1 a brightness of 0.675 lies midway between 0.5 and 0.85 and mixes tinted and plain
// colour equally. The rectangle variant divides the edge width by the texture width, because its
// coordinates are in texels.
constexpr const char* program_text = R"(
uniform samplerQAV texture;
uniform float colorize;
uniform float global_brightness;
uniform float color_brightness;
uniform float intensity;
uniform float ignore_global_brightness;
uniform float sdf_filter_size;
uniform float sdf_premultiplied;
uniform vec3 tex_kernel;

const float keep_white_threshold = 0.85;
const float keep_white_fade = 0.5;

// A variant built for one colouring mode with one sample per pixel decides both as it is
// compiled: a software rasteriser runs every branch of the general program for each pixel.
#ifdef KELM_COLORIZE
#define COLORIZE KELM_COLORIZE
#define KERNEL_KIND 0.0
#else
#define COLORIZE colorize
#define KERNEL_KIND tex_kernel.z
#endif

// tex_kernel.z: 0 one sample, 1 weighted box over the kernel, 2 maximum over the kernel.
vec4 sample_texture(vec2 t) {
    if (KERNEL_KIND <= 0.5) return texQAV(texture, t);
    vec4 result = vec4(0.0);
    float weights = 0.0;
    for (float oy = 0.0; oy < tex_kernel.y; oy += 1.0) {
        for (float ox = 0.0; ox < tex_kernel.x; ox += 1.0) {
            vec4 s = texQAV(texture, t + vec2(ox, oy));
            if (tex_kernel.z > 1.5) {
                result = max(result, s);
            } else {
                float w = clamp(tex_kernel.x - ox, 0.0, 1.0) * clamp(tex_kernel.y - oy, 0.0, 1.0);
                result += s * w;
                weights += w;
            }
        }
    }
    if (tex_kernel.z <= 1.5 && weights > 0.0) result /= weights;
    return result;
}

float sdf_edge_width(vec2 t) {
#if KELM_USE_TEXTURE_2D
    return fwidth(t.x) * sdf_filter_size;
#else
    return fwidth(t.x) * sdf_filter_size / float(textureSize2DRect(texture).x);
#endif
}

void velg_fp() {
    vec2 t = gl_TexCoord[0].xy;
    vec4 v = gl_Color;
    vec4 s = sample_texture(t);
    vec3 rgb;
    float alpha;
    if (COLORIZE > 5.5) {
        float w = sdf_edge_width(t);
        float f = clamp((s.a - (0.5 - w)) / (2.0 * w), 0.0, 1.0);
        alpha = v.a * f;
        rgb = v.rgb * (sdf_premultiplied > 0.0 ? alpha : 1.0);
    } else if (COLORIZE > 4.5) {
        rgb = v.rgb;
        alpha = s.a * v.a;
    } else if (COLORIZE > 3.5) {
        rgb = v.rgb;
        alpha = v.a;
    } else if (COLORIZE > 2.5) {
        rgb = v.rgb * color_brightness;
        alpha = v.a;
    } else if (COLORIZE > 1.5) {
        rgb = s.rgb * v.rgb * color_brightness;
        alpha = s.a * v.a;
    } else if (COLORIZE > 0.5) {
        float p = (s.r + s.g + s.b) * 0.333;
        vec3 tinted = s.rgb * v.rgb * color_brightness;
        if (p >= keep_white_threshold)
            rgb = s.rgb;
        else if (p > keep_white_fade)
            rgb = mix(tinted, s.rgb, (p - keep_white_fade) / (keep_white_threshold - keep_white_fade));
        else
            rgb = tinted;
        alpha = s.a * v.a;
    } else {
        rgb = s.rgb;
        alpha = s.a * v.a;
    }
    if (ignore_global_brightness < 0.5) rgb *= global_brightness;
    rgb *= intensity;
    gl_FragColor = vec4(rgb, alpha);
}
)";

}  // namespace

std::string velg_fp_source(bool texture_2d, std::optional<int> colorize_mode) {
    std::string source = texture_2d ? defines_2d : defines_rectangle;
    // The added ".0" makes the mode a float literal, as the comparisons in the text are between
    // floats: mode 6 becomes 6.0. The number is not checked; anything above 6 behaves as 6.
    if (colorize_mode) source += "#define KELM_COLORIZE " + std::to_string(*colorize_mode) + ".0\n";
    return source + program_text;
}

}  // namespace kelm::gl
