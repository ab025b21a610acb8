#pragma once
// The desktop's scaling factor, and the named groups of resolutions that the EDID window offers
// when an EDID is limited to some resolutions.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kelm::system {

// Sets the scaling of every display. A value of 20 or more is a percentage (100, 125, ... 500;
// one in between falls to the step below it), applied relative to the machine's current step;
// a smaller value is a step passed as it is. False, with the error logged, when the machine
// refuses the read or the change.
bool set_desktop_scaling(int32_t value);

// The step index of a percentage: 100 -> 0, 125 -> 1, ... 250 -> 6, 300 -> 7, ... 500 -> 11,
// then one per 50 %. Below 100 it goes negative (20 -> -3).
int32_t scaling_step_index(int32_t percent);

// Preset name ("DCI-4K", "FHD", "HD", "QHD", "SD", "UHD") -> resolution texts ("1920 x 1080"),
// ordered by name.
const std::map<std::string, std::vector<std::string>>& resolution_presets();

// The resolutions of a preset; a name that is no preset stands for itself.
std::vector<std::string> get_preset_resolutions(const std::string& name);

}  // namespace kelm::system
