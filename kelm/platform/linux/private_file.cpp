/*
 * Finds and makes the folder for the user's private files, and writes and reads such files.
 * Reading refuses a file that someone other than its accepted owners could have written, and tells
 * the reason through private_file_fault; the error code is set only for failed system calls.
 */
#include "kelm/platform/private_file.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>

#include "kelm/platform/known_folders.h"
#include "kelm/platform/linux/file_descriptor.h"
#include "kelm/platform/linux/own_folder.h"
#include "kelm/platform/shared_file.h"

namespace kelm::platform {
namespace {

using linux_detail::file_descriptor;

constexpr mode_t others_write_bits = S_IWGRP | S_IWOTH;

std::string private_folder_path() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // The XDG rules ignore a relative value.
    if (runtime && runtime[0] == '/') return std::string(runtime) + "/kestrix";
    const std::string data = data_home_folder();
    return data.empty() ? std::string() : data + "/kestrix/private";
}

// pkexec names the user who asked for the elevation; root runs on that user's behalf. What only
// root may change is trusted by everyone.
bool is_users_own(uid_t owner) {
    // Run through pkexec with PKEXEC_UID=1000, root accepts files of root and of user 1000. A
    // value with trailing characters, such as "1000x", is refused by the check of end.
    const uid_t user = ::geteuid();
    if (owner == user || owner == 0) return true;
    if (user != 0) return false;
    const char* asking = std::getenv("PKEXEC_UID");
    if (!asking || !*asking) return false;
    char* end = nullptr;
    const unsigned long asking_uid = std::strtoul(asking, &end, 10);
    return *end == '\0' && asking_uid == owner;
}

}  // namespace

std::error_code private_folder(std::string& path) {
    path = private_folder_path();
    if (path.empty()) return std::make_error_code(std::errc::no_such_file_or_directory);
    std::error_code error;
    // Only the parents are made here; open_own_folder makes the last folder itself, with mode
    // 0700, and checks it.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    if (error) return error;
    linux_detail::open_own_folder(path, true, error);
    return error;
}

std::error_code write_private_file(const std::string& path, const std::string& text) {
    return replace_file(path, text, file_access::owner_only);
}

private_file_fault read_private_file(const std::string& path, std::string& text, std::error_code& error) {
    text.clear();
    error.clear();
    // Without O_NONBLOCK, opening a FIFO at this path would hang until a writer came; with it the
    // open returns and the S_ISREG check rejects the FIFO.
    file_descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat status {};
    if (!file.is_open() || ::fstat(file.get(), &status) != 0) {
        error = linux_detail::last_error();
        return private_file_fault::unreadable;
    }
    if (!S_ISREG(status.st_mode)) return private_file_fault::not_a_file;
    if (!is_users_own(status.st_uid)) return private_file_fault::foreign_owner;
    if ((status.st_mode & others_write_bits) != 0) return private_file_fault::writable_by_others;
    if ((error = linux_detail::read_to_end(file.get(), text))) return private_file_fault::unreadable;
    return private_file_fault::none;
}

}  // namespace kelm::platform
