// The agent's relaunch of itself with administrator rights, and the runner through which it
// starts programs. The command file lies in the user's private folder, not in the current one,
// since the elevated copy runs whatever the file says.

#include "kelm/log.h"
#include "kelm/platform/host.h"
#include "kelm/socket/agent/kestrix.h"
#include "kelm/system/admin_command_file.h"
#include "kelm/system/system_folders.h"

namespace kelm::socket {
namespace {

constexpr const char* admin_command_file_name = "launch_admin.conf";
constexpr uint32_t wait_for_exit_seconds = 10;

}  // namespace

system::process_runner& kestrix::get_process_runner() {
    return environment_.process_runner ? *environment_.process_runner : system::system_process_runner();
}

bool kestrix::relaunch_with_admin_commands(const std::string& text) {
    std::string path;
    if (!system::write_admin_command_file(admin_command_file_name, text, path)) {
        log_error << "Relaunch aborted: failed to write commands to '" << admin_command_file_name << "'.";
        return false;
    }
    system::run_command_options options;
    options.arguments = {system::get_executable_path(), "-run-config-admin", path, "-gui"};
    // Started on its own once this process has ended: the new copy takes the single-instance lock.
    options.run_in_background = true;
    options.wait_for_process_id = platform::process_id();
    options.wait_timeout = wait_for_exit_seconds;
    if (!get_process_runner().run_command(options)) return false;
    log_info << "Quitting current process to allow new one.";
    system::quit_process(0, false);
    return false;  // not reached: quit_process ends the process
}

}  // namespace kelm::socket
