#include "kelm/gl/ui/velg/pan_zoom_slider.h"

namespace kelm::velg {

pan_zoom_slider::pan_zoom_slider(int id, double low_value, double high_value, double min_value, double max_value)
    : item("", id), low_value_(low_value), high_value_(high_value), min_value_(min_value), max_value_(max_value) {
    wheel_changes_value_ = true;
    set_size(120, 10);
}

}  // namespace kelm::velg
