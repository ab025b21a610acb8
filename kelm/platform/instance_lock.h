#pragma once
// A named lock that marks one running instance of a program. Other processes see it while its
// holder lives; it goes with the holder, however that ends.

#include <string>
#include <system_error>

namespace kelm::platform {

// Takes the lock named `name` for the rest of this process's life. `error` is clear and the
// result true when this process now holds it; false with `error` clear when another holder
// (another process, or an earlier call here) has it; false with `error` set when it cannot be
// made. The lock lives in $XDG_RUNTIME_DIR, or in the temporary folder when that is not set.
bool acquire_instance_lock(const std::string& name, std::error_code& error);

}  // namespace kelm::platform
