/*
 * Converts colours between RGB and HSV and keeps a picker's colour in both forms at once.
 * set_picked_color clamps a colour and derives the HSV form from it, so the two agree.
 * send_value_event reports the RGB form under ids set for that purpose rather than the item's own
 * id.
 */
#include "kelm/gl/ui/velg/color_picker.h"

#include <algorithm>
#include <cmath>

namespace kelm::velg {
namespace {

// A component taken into 0 to 1; NaN counts as 0.
double unit(double x) { return std::isnan(x) ? 0.0 : std::clamp(x, 0.0, 1.0); }

constexpr rgba presets[] = {
    {1, 0, 0, 1},       {1, 1, 0, 1},       {0, 1, 0, 1},       {0, 1, 1, 1},       {0, 0, 1, 1},       {1, 0, 1, 1},
    {0, 0, 0, 1},       {0.2, 0.2, 0.2, 1}, {0.4, 0.4, 0.4, 1}, {0.6, 0.6, 0.6, 1}, {0.8, 0.8, 0.8, 1}, {1, 1, 1, 1},
};

}  // namespace

// {0.2, 0.4, 0.6} has chroma 0.4 and blue as its largest, so the hue is ((0.2 - 0.4) / 0.4 + 4) /
// 6 = 0.583, the saturation 0.4 / 0.6 = 0.667 and the value 0.6.
hsv rgb_to_hsv(const rgba& color) {
    const double r = unit(color[0]), g = unit(color[1]), b = unit(color[2]);
    const double high = std::max({r, g, b});
    const double chroma = high - std::min({r, g, b});
    // Greys leave here, before the divisions by chroma and, for black, by high.
    if (chroma <= 0) return {-1, 0, high};
    // The sector is chosen by the exact largest component, so near-equal ones keep their hue.
    double hue = 0;
    // Adding 6 before fmod keeps the hue from going negative when blue exceeds green: {1, 0, 0.5}
    // gives 5.5, not -0.5.
    if (high == r)
        hue = std::fmod((g - b) / chroma + 6, 6);
    else if (high == g)
        hue = (b - r) / chroma + 2;
    else
        hue = (r - g) / chroma + 4;
    return {hue / 6, chroma / high, high};
}

rgb hsv_to_rgb(const hsv& color) {
    const double s = unit(color[1]), v = unit(color[2]);
    if (s <= 0) return {v, v, v};
    double sector = unit(color[0]) * 6;
    // A hue of 1 is red again; without this, sector 6 would fall into the last case and come out
    // as magenta.
    if (sector >= 6) sector = 0;
    const int i = static_cast<int>(sector);
    const double f = sector - i;
    const double p = (1 - s) * v, q = (1 - f * s) * v, t = (1 - (1 - f) * s) * v;
    switch (i) {
        case 0: return {v, t, p};
        case 1: return {q, v, p};
        case 2: return {p, v, t};
        case 3: return {p, q, v};
        case 4: return {t, p, v};
        default: return {v, p, q};
    }
}

// hsv_ is computed from color_, so color_ has to stay declared before hsv_ in the class.
color_picker::color_picker(const std::string& label, int id) : item(label, id), hsv_(rgb_to_hsv(color_)) {
    set_size(extended_width, extended_height);
}

rgba color_picker::get_preset_color(int n) {
    if (n < 0 || n >= static_cast<int>(std::size(presets))) return {0, 0, 0, 1};
    return presets[n];
}

void color_picker::set_picked_color(const rgba& color) {
    color_ = {unit(color[0]), unit(color[1]), unit(color[2]), unit(color[3])};
    hsv_ = rgb_to_hsv(color_);
}

void color_picker::set_event_ids(int id, const std::string& str_id) {
    event_id_ = id;
    event_str_id_ = str_id;
}

void color_picker::set_linked_button(int id, const std::string& str_id) {
    linked_button_id_ = id;
    linked_button_str_id_ = str_id;
}

void color_picker::send_value_event(bool final) {
    event e(get_type(), event_id_);
    e.event_type = event_kind::value_changed;
    e.string_id = event_str_id_;
    e.a_data = color_[0];
    e.b_data = color_[1];
    e.c_data = color_[2];
    e.b_value = final;
    send_event(std::move(e));
}

}  // namespace kelm::velg
