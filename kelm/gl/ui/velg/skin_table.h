#pragma once
// The fixed table of skin images: which PNG file is the image of which (skin type, state), and
// the skin types that are drawn without an image. Plain data with no dependency, so that the
// skin generator in tools/ draws exactly the files the toolkit loads.

#include <span>
#include <string_view>

namespace kelm::velg {

// The states an item draws its skin image in.
inline constexpr int skin_state_free = 1;
inline constexpr int skin_state_hover = 2;
inline constexpr int skin_state_selected = 3;

struct skin_table_row {
    int skin_type;
    int state;
    std::string_view file_name;
};

// Every registered image, 375 rows over 363 files; no (type, state) occurs twice.
std::span<const skin_table_row> skin_table();

// The divisor between a file's pixel size and the size items use it at: the skin's image scale,
// except for the colour grid, which is used at its pixel size.
int skin_scale_divisor(const skin_table_row& row, int image_scale);

// The types that answer "no image" without being looked up: slider and label defaults and a
// few plain looks.
bool is_imageless_skin_type(int skin_type);

}  // namespace kelm::velg
