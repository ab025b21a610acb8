#pragma once
// Restarting and shutting down the machine. With a simulated machine the request is only
// recorded in its call log ("reboot", "shutdown"), so tests never act on the real machine;
// without one systemd is asked (systemctl), which ends this process with everything else.

#include <system_error>

namespace kelm::platform {

enum class machine_power_action { reboot, shutdown };

// Returns once the request was made: the machine goes down afterwards, not within the call.
std::error_code request_machine_power(machine_power_action action);

}  // namespace kelm::platform
