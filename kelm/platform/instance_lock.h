#pragma once
// A named lock that marks one running instance of a program. Other processes see it while its
// holder lives; it goes with the holder, however that ends.

#include <string>
#include <system_error>

namespace kelm::platform {

// Takes the lock named `name` for the rest of this process's life. `error` is clear and the
// result true when this process now holds it; false with `error` clear when another holder
// (another process, or an earlier call here) has it; false with `error` set when it cannot be
// made. The lock lives in $XDG_RUNTIME_DIR. Without it (unset or relative), in the same user's
// folder whatever else the environment says: the runtime folder that the login made for the user
// ("/run/user/<uid>") when it is there and the user's alone, else "/tmp/kestrix-<uid>", made
// 0700 and refused when it is a link or another user's.
bool acquire_instance_lock(const std::string& name, std::error_code& error);

// Tests put the two fallback folders under roots of their own: "<run_root>/user/<uid>" and
// "<temp_root>/kestrix-<uid>". Empty texts give back "/run" and "/tmp".
void set_instance_lock_roots(const std::string& run_root, const std::string& temp_root);

}  // namespace kelm::platform
