#pragma once
// color_picker: an item for picking a colour on a hue and saturation disc, with colour strips
// and preset swatches below it in its extended form. It draws without vertex lists.

#include <array>
#include <string>

#include "kelm/gl/ui/velg/item.h"

namespace kelm::velg {

// Hue, saturation and value in 0 to 1; the hue is -1 for a grey, which has none.
using hsv = std::array<double, 3>;
hsv rgb_to_hsv(const rgba& color);

class color_picker : public item {
public:
    // White, extended, 140 x 320.
    color_picker(const std::string& label, int id);

    int get_type() const override { return type_id::color_picker; }
    std::ostream& save(std::ostream& stream) const override;
    void load(std::istream& stream) override;

    const rgba& get_color() const { return color_; }
    const hsv& get_hsv() const { return hsv_; }
    bool is_extended() const { return extended_; }

protected:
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
    int dragged_part_ = 0;
};

}  // namespace kelm::velg
