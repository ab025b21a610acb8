#pragma once
// The environment of a copy of the real GUI program under test.

#include <string>
#include <vector>

#include "kelm/platform/process.h"

namespace kelm::test {

// Ours without DISPLAY, then: the display named (none when empty), the skins folder, a runtime
// folder of its own (its instance lock), no elevation (the title of a root run ends in
// " (admin)") and a simulated machine, which takes the actions of the panel's buttons.
inline std::vector<std::string> gui_program_environment(const std::string& display, const std::string& skins,
                                                        const std::string& runtime, const std::string& machine) {
    std::vector<std::string> made;
    for (const std::string& entry : platform::environment_snapshot())
        if (!entry.starts_with("DISPLAY=")) made.push_back(entry);
    if (!display.empty()) made.push_back("DISPLAY=" + display);
    made.push_back("KELM_SKINS_DIR=" + skins);
    made.push_back("XDG_RUNTIME_DIR=" + runtime);
    made.push_back("KESTRIX_ELEVATED=0");
    made.push_back("KESTRIX_SIMULATED_MACHINE=" + machine);
    return made;
}

}  // namespace kelm::test
