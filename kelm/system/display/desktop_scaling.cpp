/*
 * Applies a desktop scaling to the machine and resolves preset names to resolution lists. A
 * percentage is turned into a step index and added to the DPI override read from the machine,
 * while a small value skips that read and is written directly. The scaling and the presets share
 * no state.
 */
#include "kelm/system/display/desktop_scaling.h"

#include "kelm/log.h"
#include "kelm/platform/display_devices.h"

namespace kelm::system {

namespace {

// Values below this are steps, not percentages.
constexpr int32_t smallest_percentage = 20;

}  // namespace

int32_t scaling_step_index(int32_t percent) {
    // The list goes in 25 % steps up to 250 %, then in 50 % steps from 300 %.
    return percent > 250 ? (percent - 300) / 50 + 7 : (percent - 100) / 25;
}

bool set_desktop_scaling(int32_t value) {
    const std::unique_ptr<platform::display_devices> devices = platform::open_display_devices();
    int32_t step = value;
    if (value >= smallest_percentage) {
        int32_t current = 0;
        if (const std::error_code error = devices->get_logical_dpi_override(current)) {
            log_error << error.message();
            return false;
        }
        // With a current override of 1, a request for 150 gives 2 + 1 = 3. The read has to succeed
        // first, as there is no base to add to otherwise.
        step = scaling_step_index(value) + current;
    }
    if (const std::error_code error = devices->set_logical_dpi_override(step)) {
        log_error << error.message();
        return false;
    }
    return true;
}

const std::map<std::string, std::vector<std::string>>& resolution_presets() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::map<std::string, std::vector<std::string>> presets = {
        {"DCI-4K", {"4096 x 2160"}},
        {"FHD", {"1920 x 1080"}},
        {"HD", {"1280 x 720"}},
        {"QHD", {"2560 x 1440"}},
        {"SD", {"720 x 480", "720 x 576", "640 x 480"}},
        {"UHD", {"3840 x 2160"}},
    };
    return presets;
}

std::vector<std::string> get_preset_resolutions(const std::string& name) {
    const auto& presets = resolution_presets();
    const auto found = presets.find(name);
    return found == presets.end() ? std::vector<std::string>{name} : found->second;
}

}  // namespace kelm::system
