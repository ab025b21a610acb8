/*
 * Passes program starts to run_command behind the process_runner interface, and adds helpers that
 * turn the completion callback into a returned exit status.
 */
#include "kelm/system/process_runner.h"

namespace kelm::system {
namespace {

class real_process_runner final : public process_runner {
public:
    bool run_command(const run_command_options& options) override { return system::run_command(options); }
};

}  // namespace

process_runner& system_process_runner() {
    static real_process_runner runner;
    return runner;
}

int32_t run_to_completion(process_runner& runner, std::vector<std::string> arguments) {
    run_command_options options;
    options.arguments = std::move(arguments);
    int32_t status = 127;  // stays so when the runner refuses the start and calls nothing back
    // Capturing the local by reference relies on run_in_background staying false: the callback
    // must run before run_command returns.
    options.on_finished = [&status](int32_t exit_status) { status = exit_status; };
    runner.run_command(options);
    return status;
}

int32_t run_silent_installer(process_runner& runner, const std::string& path) {
    return run_to_completion(runner, {path, "/S"});
}

}  // namespace kelm::system
