#pragma once
// The displays attached to the desktop as layouts of equal side-by-side panels: a display whose
// mode is two, three or four screens wide (judged by its aspect ratio) holds that many panels.
// With a simulated machine the displays are its attached adapters; without one, the X screen's
// monitors (XRandR), each its own monitor.

#include <cstdint>
#include <string>
#include <vector>

#include "kelm/platform/display_devices.h"

namespace kelm::system {

struct display_area {
    int32_t width = 0;
    int32_t height = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t monitor_width = 0;
    int32_t monitor_height = 0;
    int32_t monitor_left = 0;
    int32_t monitor_top = 0;

    bool operator==(const display_area&) const = default;
};

// How many panels a display holds; 3 is never used.
enum class display_split : int32_t { single = 0, dual = 1, triple = 2, quad = 4 };

struct display_layout {
    display_split split = display_split::single;
    // The panels left to right, each area's x moved by the panels before it.
    std::vector<display_area> areas;
};

// The split of a mode: single when width / height lies in [1.25, 4/3] or [1.5625, 16/9], else
// the first of dual, triple and quad whose share of the ratio does; single when none does.
display_split get_display_split(uint32_t width, uint32_t height);

// One layout per attached display, in enumeration order; empty when there is none.
std::vector<display_layout> get_display_layouts();

// The n-th (from 1) adapter attached to the desktop that is no mirroring driver; empty past the last.
std::string get_display_device_name(uint32_t n);
// The current mode of that adapter; all zero when it has none.
platform::display_mode get_display_mode(uint32_t n);

}  // namespace kelm::system
