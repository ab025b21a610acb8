#pragma once
// Runs this test program again as a child with some of its tests and settings of its own: for
// settings that a process takes when it starts.

#include <cstdint>
#include <string>
#include <vector>

#include "kelm/platform/host.h"
#include "kelm/platform/process.h"

namespace kelm::test {

// The child's exit status (0: its tests passed) after running the tests of the gtest filter with
// our environment and the NAME=VALUE entries added; -1 when it could not be started.
inline int32_t run_child_tests(const std::string& filter, const std::vector<std::string>& added_environment) {
    platform::process_start start;
    start.arguments = {platform::executable_path(), "--gtest_filter=" + filter};
    start.environment = platform::environment_snapshot();
    start.environment.insert(start.environment.end(), added_environment.begin(), added_environment.end());
    int32_t status = -1;
    if (platform::run_process(start, status)) return -1;
    return status;
}

}  // namespace kelm::test
