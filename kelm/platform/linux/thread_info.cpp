#include "kelm/platform/thread_info.h"

#include <pthread.h>
#include <unistd.h>

namespace kelm::platform {

uint32_t current_thread_id() { return static_cast<uint32_t>(gettid()); }

void set_current_thread_name(const std::string& name) {
    // The kernel refuses names longer than 15 bytes instead of cutting them.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

}  // namespace kelm::platform
