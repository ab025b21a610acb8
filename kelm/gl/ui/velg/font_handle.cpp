#include "kelm/gl/ui/velg/font_handle.h"

#include <algorithm>
#include <deque>
#include <mutex>

namespace kelm::velg {

const font_description& font_handle::shared(const font_description& font) {
    // A deque keeps its elements in place as it grows; a program uses a handful of fonts.
    static std::mutex guard;
    static std::deque<font_description> fonts;
    const std::lock_guard lock(guard);
    const auto found = std::ranges::find(fonts, font);
    return found != fonts.end() ? *found : fonts.emplace_back(font);
}

}  // namespace kelm::velg
