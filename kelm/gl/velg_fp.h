#pragma once
// The widget toolkit's fragment program: one text compiled in two variants (2D textures with
// unit coordinates, rectangle textures with texel coordinates), its entry function and the
// numbers of its nine parameters. It samples the bound texture (optionally through a box or
// maximum kernel), colours the sample with the vertex colour by a colouring mode 0 to 6 (6 draws
// distance-field text) and applies the global brightness and a per-call intensity.

#include <cstdint>
#include <optional>
#include <string>

namespace kelm::gl {

inline constexpr const char* velg_fp_entry_point = "velg_fp";

// Parameter numbers, in declaration order.
enum velg_fp_parameter : int32_t {
    velg_fp_texture = 0,
    velg_fp_colorize = 1,
    velg_fp_global_brightness = 2,
    velg_fp_color_brightness = 3,
    velg_fp_intensity = 4,
    velg_fp_ignore_global_brightness = 5,
    velg_fp_sdf_filter_size = 6,
    velg_fp_sdf_premultiplied = 7,
    velg_fp_tex_kernel = 8,
};

inline constexpr int velg_fp_colorize_modes = 7;

// The define block of a variant followed by the program text; with a colouring mode, the
// variant built for that mode alone, sampling once (its colorize and tex_kernel are not read).
std::string velg_fp_source(bool texture_2d, std::optional<int> colorize_mode = std::nullopt);

}  // namespace kelm::gl
