#pragma once
// A process runner for tests: it starts nothing, records every request and answers as if the
// program had ended with the exit status it is given.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "kelm/system/process_runner.h"

namespace kelm::system {

class recording_process_runner final : public process_runner {
public:
    explicit recording_process_runner(int32_t exit_status = 0) : exit_status_(exit_status) {}

    // Records the options. A completion callback is called at once, on the calling thread, with
    // the exit status, also for a background run. The result is run_command's for that status;
    // without a callback a status other than 0 stands for a program that could not be started.
    bool run_command(const run_command_options& options) override;

    void set_exit_status(int32_t exit_status);
    // Every request so far, oldest first.
    std::vector<run_command_options> runs() const;
    // Their argument vectors.
    std::vector<std::vector<std::string>> argument_lists() const;

private:
    mutable std::mutex mutex_;
    int32_t exit_status_;
    std::vector<run_command_options> runs_;
};

}  // namespace kelm::system
