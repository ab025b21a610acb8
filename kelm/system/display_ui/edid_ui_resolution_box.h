#pragma once
// The check box of one video mode in the EDID window: it keeps the VIC it was made for, since
// its label "W x H @ R" is shared by VICs of other aspect ratios (16 and 76 are both
// "1920 x 1080 @ 60"). Private to the EDID window's files.

#include <cstdint>

#include "kelm/gl/ui/velg/check_box.h"
#include "kelm/system/display_ui/edid_ui.h"

namespace kelm::system {

class edid_ui::resolution_check_box : public velg::check_box {
public:
    resolution_check_box(const std::string& label, int id, uint8_t vic) : velg::check_box(label, id, true), vic_(vic) {}
    uint8_t get_vic() const { return vic_; }

private:
    uint8_t vic_;
};

}  // namespace kelm::system
