/*
 * Locates the entry that starts the agent with the session and tests whether it exists, treating
 * an unknown Startup folder as no shortcut.
 */
#include "kelm/socket/agent/startup_shortcut.h"

#include "kelm/string_utils.h"
#include "kelm/system/file_operations.h"
#include "kelm/system/system_folders.h"

namespace kelm::socket {

// Also names the registry key and executable in get_installed_agent_path, so a change here moves
// those lookups too.
std::string get_application_name() { return "QAV Kestrix"; }

std::string get_startup_shortcut_path() {
    const std::string folder = system::get_startup_folder();
    if (folder.empty()) return {};
    // A desktop entry stands for the Windows shell link here.
    return join_path(folder, get_application_name(), ".desktop");
}

bool has_startup_shortcut() {
    const std::string path = get_startup_shortcut_path();
    return !path.empty() && system::file_exists(path);
}

}  // namespace kelm::socket
