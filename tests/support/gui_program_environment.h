#pragma once
// The environment of a copy of the real GUI program under test.

#include <string>
#include <vector>

#include "kelm/platform/process.h"

namespace kelm::test {

// Sets the entry "NAME=value", in place of an entry of that name; with keep_set, an entry of that
// name already there stays as it is.
inline void put_environment_entry(std::vector<std::string>& environment, const std::string& entry,
                                  bool keep_set = false) {
    const std::string name = entry.substr(0, entry.find('=') + 1);
    for (std::string& present : environment)
        if (present.starts_with(name)) {
            if (!keep_set) present = entry;
            return;
        }
    environment.push_back(entry);
}

// Ours without DISPLAY, then: the display named (none when empty), the skins folder, a runtime
// folder of its own (its instance lock), no elevation (the title of a root run ends in
// " (admin)") and a simulated machine, which takes the actions of the panel's buttons.
inline std::vector<std::string> gui_program_environment(const std::string& display, const std::string& skins,
                                                        const std::string& runtime, const std::string& machine) {
    std::vector<std::string> made;
    for (const std::string& entry : platform::environment_snapshot())
        if (!entry.starts_with("DISPLAY=")) made.push_back(entry);
    if (!display.empty()) made.push_back("DISPLAY=" + display);
    for (const std::string& entry : {"KELM_SKINS_DIR=" + skins, "XDG_RUNTIME_DIR=" + runtime,
                                     std::string("KESTRIX_ELEVATED=0"), "KESTRIX_SIMULATED_MACHINE=" + machine})
        put_environment_entry(made, entry);
    return made;
}

}  // namespace kelm::test
