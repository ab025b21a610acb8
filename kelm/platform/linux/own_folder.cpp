/*
 * Opens a folder and hands back its descriptor only after the owner and the mode have been checked
 * on that same descriptor, so a swap of the path in between changes nothing.
 */
#include "kelm/platform/linux/own_folder.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace kelm::platform::linux_detail {

file_descriptor open_own_folder(const std::string& path, bool make, std::error_code& error) {
    error.clear();
    // An existing entry is no failure yet: the open and the owner check below decide whether it
    // will do.
    if (make && ::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        error = last_error();
        return {};
    }
    // Opened without following a link, so the checks and the closing act on the folder itself.
    file_descriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (!folder.is_open() || ::fstat(folder.get(), &status) != 0) {
        error = last_error();
        return {};
    }
    if (status.st_uid != ::geteuid()) {
        error = std::make_error_code(std::errc::permission_denied);
        return {};
    }
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0 && ::fchmod(folder.get(), 0700) != 0) {
        error = last_error();
        return {};
    }
    return folder;
}

}  // namespace kelm::platform::linux_detail
