#include "kelm/platform/instance_lock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>

#include "kelm/platform/linux/file_descriptor.h"

namespace kelm::platform {
namespace {

std::string lock_folder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) return runtime;
    return std::filesystem::temp_directory_path().string();
}

// Names such as "Global\{...}" become one file name.
std::string lock_file_name(const std::string& name) {
    std::string file = "kestrix-";
    for (const char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '{' || c == '}' || c == '-' || c == '.';
        file += plain ? c : '_';
    }
    return file + ".lock";
}

}  // namespace

bool acquire_instance_lock(const std::string& name, std::error_code& error) {
    error.clear();
    const std::string path = lock_folder() + "/" + lock_file_name(name);
    // O_NOFOLLOW: the folder may be shared, and a planted link must not make us open another file.
    // O_CLOEXEC: a program we start must not keep our lock alive after we end.
    linux_detail::file_descriptor file(open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.is_open()) {
        error = linux_detail::last_error();
        return false;
    }
    // flock belongs to this open file: a second open, here or elsewhere, is refused too, and the
    // kernel drops it when the last descriptor closes with the process.
    if (flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) error = linux_detail::last_error();
        return false;
    }
    file.release();  // held until the process ends
    return true;
}

}  // namespace kelm::platform
