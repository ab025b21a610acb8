#pragma once
// The machine and the running program: host name, process id, executable path.

#include <cstdint>
#include <string>

namespace kelm::platform {

// The host name as the resolver knows it; empty when it cannot be read.
std::string host_name();

uint32_t process_id();

// Absolute path of the running executable; empty when it cannot be read.
std::string executable_path();

}  // namespace kelm::platform
