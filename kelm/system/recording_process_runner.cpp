/*
 * Stands in for the real runner without starting anything: it stores each non-empty request under
 * a mutex and answers with a preset exit status.
 */
#include "kelm/system/recording_process_runner.h"

namespace kelm::system {

bool recording_process_runner::run_command(const run_command_options& options) {
    if (options.arguments.empty()) return false;
    int32_t status = 0;
    {
        std::lock_guard lock(mutex_);
        runs_.push_back(options);
        status = exit_status_;
    }
    // Called without the lock: the callback may ask the runner again.
    if (options.on_finished) {
        options.on_finished(status);
        // Mirrors the real runner, where a background start with a callback succeeds whatever the
        // exit status; the callback, however, runs on the calling thread.
        if (options.run_in_background) return true;
    }
    return status == 0;
}

void recording_process_runner::set_exit_status(int32_t exit_status) {
    std::lock_guard lock(mutex_);
    exit_status_ = exit_status;
}

std::vector<run_command_options> recording_process_runner::runs() const {
    std::lock_guard lock(mutex_);
    return runs_;
}

std::vector<std::vector<std::string>> recording_process_runner::argument_lists() const {
    std::vector<std::vector<std::string>> lists;
    // Iterates over the copy that runs() returns, so the lock is not held here.
    for (const auto& run : runs()) lists.push_back(run.arguments);
    return lists;
}

}  // namespace kelm::system
