#pragma once
// A display as a system reports it to the display windows: 1920 x 1080, side by side by index.

#include <cstdint>
#include <utility>

#include "kelm/system/display/display_records.h"

namespace kelm::test {

inline system::basic_display_data reported_display(uint32_t index, system::edid_info edid) {
    system::basic_display_data made;
    made.display_idx = index;
    made.monitor_idx = index;
    made.gpu_out_idx = index;
    made.x = static_cast<int32_t>(1920 * index);
    made.w = 1920;
    made.h = 1080;
    made.edid = std::move(edid);
    return made;
}

}  // namespace kelm::test
