#include "libs/kestrix/display_state.h"

#include "kelm/log.h"
#include "kelm/system/display/mosaic_control.h"

namespace kestrix {

// Constructor and destructor are defined here because destroying the unique_ptr needs the complete
// mosaic_control, which the header only declares.
display_state::display_state() = default;

display_state::~display_state() = default;

void display_state::refresh_displays() {
    if (!displays.enumerate()) kelm::log_error << "ERROR retrieving displays";
}

kelm::system::mosaic_control& display_state::mosaic() {
    if (!mosaic_) mosaic_ = std::make_unique<kelm::system::mosaic_control>();
    return *mosaic_;
}

}  // namespace kestrix
