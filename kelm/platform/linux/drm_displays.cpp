// The displays of a machine without a simulated one: the kernel's DRM connectors, turned into the
// simulated machine's "display" section so that one reader answers for both.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "kelm/platform/linux/display_machine.h"

namespace kelm::platform::machine_detail {
namespace {

namespace fs = std::filesystem;

// Kernel attribute files end in a newline, which would defeat the comparisons with "connected" and
// "enabled". A file that can't be opened reads as empty.
std::string read_text(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

// Nothing is trimmed here, since a trailing 0x0A or 0x20 can be real EDID data.
std::vector<uint8_t> read_bytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Connector folders are named card<N>-<type>-<number>; card<N> alone and render nodes are not.
bool is_connector(const std::string& name) { return name.starts_with("card") && name.find('-') != std::string::npos; }

}  // namespace

json read_drm_displays(const std::string& drm_class_dir) {
    std::vector<std::string> connectors;
    std::error_code error;
    // The error code replaces exceptions: a missing folder yields no connectors, and a failure
    // midway ends the scan with those already found.
    for (fs::directory_iterator it(drm_class_dir, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (is_connector(name) && read_text(it->path() / "status") == "connected") connectors.push_back(name);
    }
    // Directory order is unspecified, so sorting fixes the display numbers. It is by text:
    // "card0-DP-10" comes before "card0-DP-2".
    std::sort(connectors.begin(), connectors.end());

    json adapters = json::array();
    json registry = json::array();
    int64_t x = 0;
    for (size_t index = 0; index < connectors.size(); ++index) {
        const fs::path folder = fs::path(drm_class_dir) / connectors[index];
        const std::string name = "\\\\.\\DISPLAY" + std::to_string(index + 1);
        const std::string enabled = read_text(folder / "enabled");
        // A connector without a readable "enabled" file counts as attached.
        const bool attached = enabled.empty() || enabled == "enabled";
        // The first line of "modes" is the preferred mode, "1920x1080" (an "i" may follow).
        unsigned width = 0;
        unsigned height = 0;
        // Both numbers must be read, or both become 0, so a half-read line leaves no width behind.
        if (std::sscanf(read_text(folder / "modes").c_str(), "%ux%u", &width, &height) != 2) width = height = 0;
        // This text ends the monitor's id and is repeated in the registry entry; registry_edid
        // finds the monitor by searching for it there.
        const std::string driver = connectors[index] + "\\0000";
        adapters.push_back({{"name", name},
                            {"string", connectors[index]},
                            {"id", "DRM\\" + connectors[index]},
                            {"key", ""},
                            {"attached", attached},
                            {"mode", {{"x", x}, {"y", 0}, {"width", width}, {"height", height}, {"bits_per_pixel", 32}}},
                            {"monitors",
                             {{{"name", name + "\\Monitor0"},
                               {"string", connectors[index]},
                               {"id", "MONITOR\\" + driver},
                               {"key", ""}}}}});
        registry.push_back({{"instance", "DISPLAY\\" + connectors[index] + "\\0"},
                            {"driver", driver},
                            {"edid", to_hex(read_bytes(folder / "edid"))}});
        // A detached adapter takes no room: after an attached one 1920 wide, a detached second and
        // an attached third both get x = 1920.
        if (attached) x += width;
    }
    return {{"display", {{"adapters", std::move(adapters)}, {"monitor_registry", std::move(registry)}}}};
}

}  // namespace kelm::platform::machine_detail
