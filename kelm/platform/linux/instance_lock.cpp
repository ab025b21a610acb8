#include "kelm/platform/instance_lock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>

#include "kelm/platform/linux/file_descriptor.h"
#include "kelm/platform/linux/own_folder.h"

namespace kelm::platform {
namespace {

using linux_detail::file_descriptor;

struct fallback_roots {
    std::mutex mutex;
    std::string run = "/run";
    std::string temp = "/tmp";
};

fallback_roots& roots() {
    static fallback_roots shared;
    return shared;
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

// Not TMPDIR nor the temporary folder: two copies of one user must find the same lock, whatever
// their environments say. The login's runtime folder is the one $XDG_RUNTIME_DIR names where it
// is set, so a copy started without it still meets one started in the user's session.
file_descriptor open_lock_folder(std::error_code& error) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // The XDG rules ignore a relative value.
    if (runtime && runtime[0] == '/') {
        file_descriptor folder(::open(runtime, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!folder.is_open()) error = linux_detail::last_error();
        return folder;
    }
    std::string run_root;
    std::string temp_root;
    {
        std::lock_guard lock(roots().mutex);
        run_root = roots().run;
        temp_root = roots().temp;
    }
    const std::string user = std::to_string(::geteuid());
    file_descriptor login_folder = linux_detail::open_own_folder(run_root + "/user/" + user, false, error);
    if (login_folder.is_open()) return login_folder;
    return linux_detail::open_own_folder(temp_root + "/kestrix-" + user, true, error);
}

}  // namespace

bool acquire_instance_lock(const std::string& name, std::error_code& error) {
    error.clear();
    const file_descriptor folder = open_lock_folder(error);
    if (!folder.is_open()) return false;
    // O_NOFOLLOW: a planted link must not make us open another file.
    // O_CLOEXEC: a program we start must not keep our lock alive after we end.
    file_descriptor file(
        ::openat(folder.get(), lock_file_name(name).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.is_open()) {
        error = linux_detail::last_error();
        return false;
    }
    // flock belongs to this open file: a second open, here or elsewhere, is refused too, and the
    // kernel drops it when the last descriptor closes with the process.
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) error = linux_detail::last_error();
        return false;
    }
    file.release();  // held until the process ends
    return true;
}

void set_instance_lock_roots(const std::string& run_root, const std::string& temp_root) {
    std::lock_guard lock(roots().mutex);
    roots().run = run_root.empty() ? "/run" : run_root;
    roots().temp = temp_root.empty() ? "/tmp" : temp_root;
}

}  // namespace kelm::platform
