/*
 * Asks the simulated machine named by the environment to check itself and logs at most one error;
 * without such a machine it does nothing.
 */
#include "kelm/system/simulated_machine_check.h"

#include "kelm/log.h"
#include "kelm/platform/simulated_machine.h"

namespace kelm::system {

void report_unusable_simulated_machine() {
    const auto machine = platform::simulated_machine::from_environment();
    if (!machine) return;
    const std::error_code error = machine->check();
    if (!error) return;
    // The generic text for bad_message would not mention JSON, so that case gets its own wording.
    const std::string reason =
        error == std::errc::bad_message ? std::string("not a JSON object") : error.message();
    log_error << "Simulated machine " << machine->path() << " cannot be used: " << reason
              << " - acting as a machine without displays or GPUs";
}

}  // namespace kelm::system
