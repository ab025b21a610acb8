#pragma once
// Runs this test program again as a child with some of its tests and settings of its own: for
// settings that a process takes when it starts, and for what holds once per process.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iostream>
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

// In a copy of this program: runs the checks and ends the copy, with 0 when none failed. The copy
// prints none of its results, so their failures go to its error output, which comes back with
// the verdict.
[[noreturn]] inline void exit_with_checks(const std::function<void()>& checks) {
    ::testing::TestPartResultArray failures;
    {
        const ::testing::ScopedFakeTestPartResultReporter taken(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        checks();
    }
    for (int n = 0; n < failures.size(); ++n) std::cerr << failures.GetTestPartResult(n) << '\n';
    std::exit(failures.size() == 0 ? 0 : 1);
}

// Runs the checks in a fresh copy of this program, for state that a process keeps once it is set
// (a once-only or throttled log line, a list that only grows): earlier tests and repeats cannot
// have set it there. The copy runs the test again from its start up to this call and ends by
// std::exit, without unwinding: what the checks make (folders above all) they make and release
// themselves, not in a fixture of the test.
inline void expect_in_own_process(const std::function<void()>& checks) {
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exit_with_checks(checks), ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace kelm::test
