#pragma once
// The fixed colours that the widgets' fills and row looks share.

#include "kelm/gl/ui/velg/velg_types.h"

namespace kelm::velg {

inline constexpr rgba state_red{0.9, 0.0, 0.0, 1.0};
inline constexpr rgba state_amber{0.89, 0.65, 0.0, 1.0};
inline constexpr rgba state_green{0.32, 0.68, 0.45, 1.0};
inline constexpr rgba frame_grey{0.16, 0.16, 0.16, 1.0};
inline constexpr rgba dark_frame_grey{0.1, 0.1, 0.1, 1.0};
inline constexpr rgba row_grey_even{0.1176, 0.1176, 0.1176, 1.0};
inline constexpr rgba row_grey_odd{0.1764, 0.1764, 0.1764, 1.0};
inline constexpr rgba selected_row_red{0.5372, 0.2313, 0.2313, 1.0};

}  // namespace kelm::velg
