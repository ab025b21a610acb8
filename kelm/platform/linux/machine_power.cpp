/*
 * Restarts or powers off the machine through systemctl, unless the environment names a simulated
 * machine, which takes the request instead.
 */
#include "kelm/platform/machine_power.h"

#include "kelm/platform/json.h"
#include "kelm/platform/process.h"
#include "kelm/platform/simulated_machine.h"

namespace kelm::platform {

std::error_code request_machine_power(machine_power_action action) {
    const bool reboot = action == machine_power_action::reboot;
    // This must come first, or a simulated run would stop the real machine. The empty function
    // changes nothing in the JSON.
    if (auto machine = simulated_machine::from_environment())
        return machine->modify(reboot ? "reboot" : "shutdown", [](nlohmann::json&) {});
    process_start start;
    start.arguments = {"systemctl", reboot ? "reboot" : "poweroff"};
    int32_t status = 0;
    if (const std::error_code error = run_process(start, status)) return error;
    // A systemctl that ran but failed is reported as operation_not_permitted, whatever its status.
    return status == 0 ? std::error_code() : std::make_error_code(std::errc::operation_not_permitted);
}

}  // namespace kelm::platform
