#pragma once
// The calling thread as the OS sees it.

#include <cstdint>
#include <string>

namespace kelm::platform {

uint32_t current_thread_id();

// Shows the name in debuggers and `top`; the OS keeps only the first 15 bytes.
void set_current_thread_name(const std::string& name);

}  // namespace kelm::platform
