#include "kelm/gl/ui/velg/color_picker.h"

#include <algorithm>
#include <cmath>

namespace kelm::velg {
namespace {

constexpr int picker_width = 140;
constexpr int extended_height = 320;

}  // namespace

hsv rgb_to_hsv(const rgba& color) {
    const double r = color[0], g = color[1], b = color[2];
    const double high = std::max({r, g, b});
    const double chroma = high - std::min({r, g, b});
    if (chroma <= 0) return {-1, 0, high};
    double hue = 0;
    if (high == r)
        hue = std::fmod((g - b) / chroma + 6, 6);
    else if (high == g)
        hue = (b - r) / chroma + 2;
    else
        hue = (r - g) / chroma + 4;
    return {hue / 6, high > 0 ? chroma / high : 0, high};
}

color_picker::color_picker(const std::string& label, int id) : item(label, id), hsv_(rgb_to_hsv(color_)) {
    set_size(picker_width, extended_height);
}

}  // namespace kelm::velg
