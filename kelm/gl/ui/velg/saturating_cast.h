#pragma once
// Whole numbers from doubles that outside input can push anywhere (events, typed values, values
// dragged beyond their range with ctrl): truncated toward zero and saturated at the integer type's
// limits (0 for NaN), or refused where only an exact int will do, where a plain cast would be
// undefined.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace kelm::velg {

template <typename integer>
integer saturating_trunc(double value) {
    if (std::isnan(value)) return 0;
    // The limits as doubles; the largest is rounded up, so the test stays strict.
    constexpr double low = static_cast<double>(std::numeric_limits<integer>::min());
    constexpr double high = static_cast<double>(std::numeric_limits<integer>::max());
    if (value <= low) return std::numeric_limits<integer>::min();
    if (value >= high) return std::numeric_limits<integer>::max();
    return static_cast<integer>(value);
}

// A sum of extents taken wide (sizes, margins and positions may come from a state text at the
// int limits), back to an int at its limits.
inline int saturating_int(int64_t value) {
    return static_cast<int>(
        std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// A value that must name an int, such as a replayed event's size or row index: truncated toward
// zero when it lies within the int range, none for NaN, infinities and anything outside.
inline std::optional<int> checked_int(double value) {
    constexpr double below = static_cast<double>(std::numeric_limits<int>::min()) - 1.0;
    constexpr double above = static_cast<double>(std::numeric_limits<int>::max()) + 1.0;
    if (!(value > below && value < above)) return std::nullopt;
    return static_cast<int>(value);
}

}  // namespace kelm::velg
