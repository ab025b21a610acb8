#pragma once
// The colour modes of the toolkit's fragment program: how a draw combines the GL colour (or the
// vertex colours) with the bound texture.

namespace kelm::velg::colour_mode {

inline constexpr int texture_only = 0;
// The colour tints the darker texels; bright ones stay as they are.
inline constexpr int keep_white = 1;
inline constexpr int blend = 2;
inline constexpr int colour_no_texture = 3;
inline constexpr int pure_colour = 4;
inline constexpr int colour_with_texture_alpha = 5;
inline constexpr int sdf_text = 6;

}  // namespace kelm::velg::colour_mode
