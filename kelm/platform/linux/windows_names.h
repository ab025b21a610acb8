#pragma once
// Private to kelm/platform/linux: Windows names (registry keys and values, adapters, devices)
// compare without regard to (ASCII) letter case, always as whole names.

#include <algorithm>
#include <string_view>

namespace kelm::platform {

inline bool same_name(std::string_view a, std::string_view b) {
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return fold(x) == fold(y); });
}

}  // namespace kelm::platform
