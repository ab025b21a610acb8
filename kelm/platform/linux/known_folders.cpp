/*
 * Finds the user's folders from the environment, the user-dirs.dirs file and the password
 * database. Paths build on each other: desktop and downloads need the configuration folder, which
 * needs the home folder unless its variable is set. An empty string means that no folder was found
 * and is passed on, so no path is ever built on an empty home. Nothing here creates a folder or
 * checks that it exists.
 */
#include "kelm/platform/known_folders.h"

#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace kelm::platform {
namespace {

// The XDG rules ignore a relative value, as they ignore an empty one.
std::string absolute_environment_path(const char* name) {
    const char* value = std::getenv(name);
    if (!value || value[0] != '/') return {};
    return value;
}

std::string below_home(const std::string& relative) {
    const std::string home = home_folder();
    return home.empty() ? std::string() : home + "/" + relative;
}

// One line of user-dirs.dirs: XDG_DESKTOP_DIR="$HOME/Desktop". Only "$HOME/" and absolute paths
// are allowed there; anything else is ignored, as xdg-user-dirs does.
std::string user_dir(const std::string& key, const std::string& fallback) {
    const std::string config = config_home_folder();
    if (!config.empty()) {
        std::ifstream file(config + "/user-dirs.dirs");
        std::string line;
        const std::string start = key + "=\"";
        while (std::getline(file, line)) {
            // The length test rejects a line that ends at the opening quote, which would also pass
            // as the closing one and make the count below wrap around.
            if (line.rfind(start, 0) != 0 || line.size() < start.size() + 1 || line.back() != '"') continue;
            const std::string value = line.substr(start.size(), line.size() - start.size() - 1);
            if (value.rfind("$HOME/", 0) == 0) return below_home(value.substr(6));
            if (!value.empty() && value[0] == '/') return value;
        }
    }
    return below_home(fallback);
}

}  // namespace

std::string home_folder() {
    std::string home = absolute_environment_path("HOME");
    if (!home.empty()) return home;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it knows no limit.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry gives success with found null. pw_dir points into buffer, so it is
    // copied while that lives.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        home = found->pw_dir;
    return home;
}

std::string data_home_folder() {
    const std::string folder = absolute_environment_path("XDG_DATA_HOME");
    return folder.empty() ? below_home(".local/share") : folder;
}

std::string config_home_folder() {
    const std::string folder = absolute_environment_path("XDG_CONFIG_HOME");
    return folder.empty() ? below_home(".config") : folder;
}

std::string desktop_folder() { return user_dir("XDG_DESKTOP_DIR", "Desktop"); }

std::string downloads_folder() { return user_dir("XDG_DOWNLOAD_DIR", "Downloads"); }

std::string autostart_folder() {
    const std::string config = config_home_folder();
    return config.empty() ? std::string() : config + "/autostart";
}

}  // namespace kelm::platform
