/*
 * Answers questions about the process and its surroundings, mostly by passing them to the platform
 * layer and turning failures into plain return values. Only the executable's path and folder are
 * cached, the folder being cut from the cached path; the other answers are worked out at each
 * call.
 */
#include "kelm/system/system_folders.h"

#include <cstdlib>
#include <filesystem>

#include "kelm/platform/file_system.h"
#include "kelm/platform/host.h"
#include "kelm/platform/known_folders.h"
#include "kelm/system/file_operations.h"

namespace kelm::system {

std::string get_executable_path() {
    // A local static is initialised once even when several threads make the first call together.
    static const std::string path = platform::executable_path();
    return path;
}

std::string get_executable_directory() {
    static const std::string folder = get_directory_part(get_executable_path());
    return folder;
}

std::string get_current_directory() {
    // With an error code the call reports failure, such as a deleted current folder, without
    // throwing.
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    return error ? std::string() : folder.string();
}

std::string get_current_drive() { return get_current_directory().empty() ? std::string() : "/"; }

std::string get_desktop_folder() { return platform::desktop_folder(); }

std::string get_downloads_folder() { return platform::downloads_folder(); }

std::string get_startup_folder() { return platform::autostart_folder(); }

std::vector<std::string> get_logical_drives() { return {"/"}; }

std::string get_volume_label(const std::string& path) { return platform::volume_label(path); }

std::string get_computer_name() {
    const std::string name = platform::host_name();
    return name.empty() ? "localhost" : name;
}

std::string get_environment_variable(const std::string& name) {
    // getenv gives null for an unset variable, and a std::string must not be built from null.
    const char* value = std::getenv(name.c_str());
    return value ? value : "";
}

}  // namespace kelm::system
