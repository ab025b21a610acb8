#include "kelm/gl/ui/velg/slider.h"

#include <algorithm>

namespace kelm::velg {

slider::slider(const std::string& label, int id, double value, double min_value, double max_value)
    : item(label, id), value_(value), min_value_(min_value), max_value_(max_value) {}

void slider::set_skin_type(int skin_type) {
    assign_skin_type(skin_type);
    plain_ = false;
    const std::optional<vec2i> image = get_backend().skin_image_size(skin_type, 1);
    if (!image || image->x <= 0 || image->y <= 0) return;
    const int thickness = skin_type == skin_slider ? std::max(image->y, 14) : image->y;
    if (vertical_)
        set_size(thickness, get_height());
    else
        set_size(get_width(), thickness);
}

}  // namespace kelm::velg
