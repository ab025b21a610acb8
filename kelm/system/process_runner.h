#pragma once
// The seam through which the agent starts programs: elevated copies of itself, installers and
// uninstallers. The system's runner hands them to run_command; tests put a recording runner in
// its place, so that no real program runs.

#include <cstdint>
#include <string>
#include <vector>

#include "kelm/system/process_tools.h"

namespace kelm::system {

class process_runner {
public:
    virtual ~process_runner() = default;
    // run_command's contract: the same options, the same result, the same callback.
    virtual bool run_command(const run_command_options& options) = 0;
};

// The runner that starts real programs through run_command.
process_runner& system_process_runner();

// Runs the program from its argument vector and blocks until it ended; its exit status, or 127
// when it could not be started.
int32_t run_to_completion(process_runner& runner, std::vector<std::string> arguments);

// Runs an installer or uninstaller silently ({path, "/S"}) and waits for it: its exit status.
int32_t run_silent_installer(process_runner& runner, const std::string& path);

}  // namespace kelm::system
