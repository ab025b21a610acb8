#include "kelm/gl/ui/velg/slider.h"

namespace kelm::velg {

slider::slider(const std::string& label, int id, double value, double min_value, double max_value)
    : item(label, id), value_(value), min_value_(min_value), max_value_(max_value) {}

}  // namespace kelm::velg
