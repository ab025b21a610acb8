#pragma once
// What the display options of one walk share: the EDID they edit, the display list they name
// displays by, the last paths read and saved, and the node's Mosaic control.

#include <memory>
#include <string>

#include "kelm/system/display/display_list.h"
#include "kelm/system/display/edid_info.h"

namespace kelm::system {
class mosaic_control;
}

namespace kestrix {

class display_state {
public:
    display_state();
    ~display_state();
    display_state(const display_state&) = delete;
    display_state& operator=(const display_state&) = delete;

    // Enumerates the displays into the list; a failure is logged ("ERROR retrieving displays")
    // and the list keeps what the enumeration found.
    void refresh_displays();

    // Made on first use, so that walks without display options never open the NVIDIA driver.
    kelm::system::mosaic_control& mosaic();

    kelm::system::edid_info active_edid;
    // Filled only by the options that enumerate; the others read it as it stands.
    kelm::system::display_list displays;
    std::string source_path;       // of the last "-read-edid"
    std::string destination_path;  // of the last "-save-edid"

private:
    std::unique_ptr<kelm::system::mosaic_control> mosaic_;
};

}  // namespace kestrix
