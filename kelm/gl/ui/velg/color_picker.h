#pragma once
// color_picker: an item for picking a colour on a hue and saturation disc, with colour strips
// and preset swatches below it in its extended form. It draws without vertex lists; a press
// takes the part of the picker under the pointer, and moves drag that part's value.

#include <array>
#include <string>

#include "kelm/gl/ui/velg/item.h"

namespace kelm::velg {

// Hue, saturation and value in 0 to 1; the hue is -1 for a grey, which has none.
using hsv = std::array<double, 3>;
using rgb = std::array<double, 3>;
// Components outside 0 to 1 (and NaN, as 0) are clamped first. Every colour in range comes
// back from hsv_to_rgb(rgb_to_hsv(c)) as it went in, up to rounding.
hsv rgb_to_hsv(const rgba& color);
// A negative hue (a grey's) counts as 0, and a hue of 1 as 0; the hue is not cut to degrees.
rgb hsv_to_rgb(const hsv& color);

class color_picker : public item {
public:
    // The parts of the picker a press can take.
    enum part : int {
        part_none = 0,
        part_disc = 1,
        part_form_switch = 2,
        part_red = 3,
        part_green = 4,
        part_blue = 5,
        part_hue = 6,
        part_saturation = 7,
        part_value = 8,
        part_first_preset = 9,
        part_last_preset = 20,
    };
    static constexpr int extended_width = 140;
    static constexpr int extended_height = 320;
    // The height the form switch gives an extended picker.
    static constexpr int switched_extended_height = 360;
    static constexpr int compact_height = 200;

    // White, extended, 140 x 320.
    color_picker(const std::string& label, int id);

    int get_type() const override { return type_id::color_picker; }
    std::ostream& save(std::ostream& stream) const override;
    void load(std::istream& stream) override;

    // Preset swatch n, 0 to 11: red, yellow, green, cyan, blue, magenta, black, the greys 0.2,
    // 0.4, 0.6 and 0.8, white; opaque black for any other n.
    static rgba get_preset_color(int n);

    const rgba& get_picked_color() const { return color_; }
    const hsv& get_hsv() const { return hsv_; }
    // From code: no event.
    void set_picked_color(const rgba& color);
    bool is_extended() const { return extended_; }
    int get_dragged_part() const { return dragged_part_; }
    // The ids its value events go out under; invalid_id sends none.
    void set_event_ids(int id, const std::string& str_id);
    // The button (type 2) that shows the picked colour as its own colours.
    void set_linked_button(int id, const std::string& str_id);

    // Kind 12 with the red, green and blue in a_data, b_data and c_data and `final` in b_value.
    void send_value_event(bool final);
    // Every button: a press takes the part under the pointer, a press or move sets its value, a
    // release on the form switch or on the preset it was pressed on applies it. After every call
    // the value event goes out and the linked button takes the colour. Always true.
    bool mouse_event(const mouse_info& info) override;
    // Draws the extended or the compact form straight through the painter.
    void draw(vec2i position, float alpha) override;

    // The part at a point of the picker, by the geometry of its drawing.
    int get_part_at(vec2i local) const;

protected:
    void draw_compact(vec2i position, float alpha);
    void draw_extended(vec2i position, float alpha);

    // Value events go out under this id and string id.
    int event_id_ = invalid_id;
    std::string event_str_id_;
    // The button of type 2 that shows the picked colour.
    int linked_button_id_ = invalid_id;
    std::string linked_button_str_id_;
    rgba color_{1, 1, 1, 1};
    hsv hsv_;
    double hsv_alpha_ = 1.0;
    bool extended_ = true;
    int dragged_part_ = part_none;

private:
    // Sets the colour from the dragged part at the point.
    void drag_part(vec2i local);
    // The form switch or the preset taken by the press, when the release is still on it.
    void release_part(vec2i local);
    void update_linked_button() const;
    // The swatch strip side length and the preset at a point (part_none when none).
    int preset_at(vec2i local, double side) const;

    void draw_swatch(vec2i position, float alpha) const;
    void draw_disc(vec2i position, float alpha) const;
    void draw_chevron(vec2i position, float alpha) const;
    void draw_strips(vec2i position, float alpha);
    void draw_presets(vec2i position, float alpha) const;

    // One text cache per strip label.
    std::array<font_text, 6> strip_text_caches_;
};

}  // namespace kelm::velg
