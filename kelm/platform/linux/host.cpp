/*
 * Asks the kernel for the machine's name, the process number and the program's path; the two texts
 * are empty on failure.
 */
#include "kelm/platform/host.h"

#include <climits>
#include <unistd.h>

namespace kelm::platform {

std::string host_name() {
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof(name) - 1) != 0) return {};
    return name;
}

uint32_t process_id() { return static_cast<uint32_t>(getpid()); }

std::string executable_path() {
    char path[PATH_MAX] = {};
    // readlink adds no terminating zero, so the length bounds the text.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0) return {};
    return std::string(path, static_cast<size_t>(length));
}

}  // namespace kelm::platform
