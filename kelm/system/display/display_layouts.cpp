/*
 * Describes the attached displays as side-by-side panels and looks up adapters and their modes by
 * number. Sizes and positions come either from the adapters of a simulated machine or from the
 * screen bounds of the window platform, and both sources end in make_layout, which derives the
 * split from the aspect ratio and cuts the area into panels. Nothing is cached: a call reads the
 * devices again, so an adapter number is only as stable as the enumeration.
 */
#include "kelm/system/display/display_layouts.h"

#include <algorithm>
#include <memory>

#include "kelm/platform/simulated_machine.h"
#include "kelm/platform/window.h"

namespace kelm::system {
namespace {

// The two ranges run from 5:4 to 4:3 and from 25:16 to 16:9, ends included. A ratio between them,
// such as 1.5, is no single screen.
bool is_screen_ratio(double ratio) {
    return (ratio >= 1.25 && ratio <= 4.0 / 3.0) || (ratio >= 1.5625 && ratio <= 16.0 / 9.0);
}

// The count can't be taken from the enum's value, since dual is 1 and triple is 2.
int32_t panel_count(display_split split) {
    switch (split) {
        case display_split::dual: return 2;
        case display_split::triple: return 3;
        case display_split::quad: return 4;
        default: return 1;
    }
}

// The adapters attached to the desktop that are no mirroring drivers, in enumeration order.
std::vector<std::string> attached_adapters(platform::display_devices& devices) {
    std::vector<std::string> names;
    platform::display_device device;
    for (uint32_t index = 0; devices.enum_display_devices({}, index, device); ++index)
        if ((device.state_flags & platform::display_device_attached_to_desktop) &&
            !(device.state_flags & platform::display_device_mirroring_driver))
            names.push_back(device.name);
    return names;
}

int64_t distance_to(const platform::display_rect& rect, int32_t x, int32_t y) {
    // The right and bottom edges lie outside the rectangle, hence the - 1. For left 0 and right
    // 1920, x = 1925 is 1925 - 1919 = 6 away, and an x inside gives 0. The differences are taken
    // in 64 bits, as coordinates can be far apart with opposite signs.
    const int64_t dx = std::max<int64_t>({int64_t{rect.left} - x, 0, int64_t{x} - (rect.right - 1)});
    const int64_t dy = std::max<int64_t>({int64_t{rect.top} - y, 0, int64_t{y} - (rect.bottom - 1)});
    // The squared distance is enough for comparing, so no root is taken.
    return dx * dx + dy * dy;
}

// The rectangle of the monitor nearest to a desktop point; empty when there is no monitor.
platform::display_rect nearest_monitor(platform::display_devices& devices, int32_t x, int32_t y) {
    std::vector<platform::display_monitor> monitors;
    devices.enum_display_monitors(monitors);
    platform::display_rect best;
    // A negative value means that no monitor has been looked at yet, so the first one is taken
    // whatever its distance.
    int64_t best_distance = -1;
    for (const platform::display_monitor& monitor : monitors) {
        const int64_t distance = distance_to(monitor.rect, x, y);
        // The strict comparison keeps the earlier monitor when two are equally near.
        if (best_distance < 0 || distance < best_distance) {
            best = monitor.rect;
            best_distance = distance;
        }
    }
    return best;
}

display_layout make_layout(uint32_t width, uint32_t height, int32_t x, int32_t y,
                           const platform::display_rect& monitor) {
    display_layout layout;
    layout.split = get_display_split(width, height);
    const int32_t panels = panel_count(layout.split);
    // A remainder is dropped: 3840 in two panels gives 1920 each, at x and x + 1920, while 3841
    // leaves one column uncovered. The monitor rectangle is repeated unchanged for the panels of a
    // display.
    const auto panel_width = static_cast<int32_t>(width / static_cast<uint32_t>(panels));
    for (int32_t panel = 0; panel < panels; ++panel)
        layout.areas.push_back({panel_width, static_cast<int32_t>(height), x + panel * panel_width, y,
                                monitor.right - monitor.left, monitor.bottom - monitor.top, monitor.left,
                                monitor.top});
    return layout;
}

std::vector<display_layout> simulated_layouts() {
    const std::unique_ptr<platform::display_devices> devices = platform::open_display_devices();
    std::vector<display_layout> layouts;
    for (const std::string& adapter : attached_adapters(*devices)) {
        platform::display_mode mode;
        // An adapter without a current mode still gets a layout, one panel of size zero at (0, 0),
        // so positions in the list keep matching the adapter numbers less one.
        if (!devices->get_current_mode(adapter, mode)) mode = {};
        layouts.push_back(make_layout(mode.width, mode.height, mode.x, mode.y,
                                      nearest_monitor(*devices, mode.x, mode.y)));
    }
    return layouts;
}

std::vector<display_layout> screen_layouts() {
    std::vector<display_layout> layouts;
    for (const platform::window_rect& bounds : platform::get_display_bounds()) {
        const platform::display_rect monitor{bounds.x, bounds.y, bounds.x + bounds.width, bounds.y + bounds.height};
        // Negative sizes become 0 before the cast, which would otherwise turn them into huge
        // unsigned values.
        layouts.push_back(make_layout(static_cast<uint32_t>(std::max(bounds.width, 0)),
                                      static_cast<uint32_t>(std::max(bounds.height, 0)), bounds.x, bounds.y, monitor));
    }
    return layouts;
}

}  // namespace

display_split get_display_split(uint32_t width, uint32_t height) {
    // A height of 0 has no ratio and would make the division below meaningless.
    if (height == 0) return display_split::single;
    const double ratio = static_cast<double>(width) / static_cast<double>(height);
    if (is_screen_ratio(ratio)) return display_split::single;
    // 3840 x 1080 has the ratio 3.556, no single screen, and half of it is 1.778, so it is dual.
    // The order decides when several splits fit: 5.0 passes as triple (1.667) and as quad (1.25),
    // and gives triple.
    for (const display_split split : {display_split::dual, display_split::triple, display_split::quad})
        if (is_screen_ratio(ratio / panel_count(split))) return split;
    return display_split::single;
}

std::vector<display_layout> get_display_layouts() {
    return platform::simulated_machine::from_environment() ? simulated_layouts() : screen_layouts();
}

std::string get_display_device_name(uint32_t n) {
    const std::unique_ptr<platform::display_devices> devices = platform::open_display_devices();
    const std::vector<std::string> names = attached_adapters(*devices);
    // The lower bound matters as well: n = 0 would wrap to a huge index in n - 1.
    return n >= 1 && n <= names.size() ? names[n - 1] : std::string();
}

platform::display_mode get_display_mode(uint32_t n) {
    const std::string name = get_display_device_name(n);
    platform::display_mode mode;
    if (name.empty()) return mode;
    const std::unique_ptr<platform::display_devices> devices = platform::open_display_devices();
    // The reset gives the all-zero result even if the failed call wrote part of the mode.
    if (!devices->get_current_mode(name, mode)) mode = {};
    return mode;
}

}  // namespace kelm::system
