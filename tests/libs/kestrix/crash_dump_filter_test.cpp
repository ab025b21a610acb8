/*
 * Crashes a child process on purpose and checks what is left in its working folder: one dated
 * report with the filter installed, nothing without it.
 */
#include "libs/kestrix/crash_dump_filter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <regex>

#include "tests/support/test_support.h"

namespace kestrix {
namespace {

namespace fs = std::filesystem;

// Builds the expected name in UTC without zero padding; tm_mon counts from 0. 5 March 2024,
// 07:08:09 gives "qav_report_2024_3_5_7_8_9.dmp".
std::string report_name_at(std::time_t when) {
    std::tm utc{};
    gmtime_r(&when, &utc);
    return "qav_report_" + std::to_string(utc.tm_year + 1900) + "_" + std::to_string(utc.tm_mon + 1) + "_" +
           std::to_string(utc.tm_mday) + "_" + std::to_string(utc.tm_hour) + "_" + std::to_string(utc.tm_min) +
           "_" + std::to_string(utc.tm_sec) + ".dmp";
}

TEST(crash_dump_filter, a_crash_leaves_one_dated_report_in_the_working_folder) {
    kelm::test::temp_dir folder;
    const std::time_t before = std::time(nullptr);
    // The block runs in a child process, so the changed folder and the installed filter do not
    // reach this one. The empty pattern accepts whatever the child prints.
    EXPECT_DEATH(
        {
            fs::current_path(folder.path());
            install_unhandled_exception_filter();
            std::raise(SIGSEGV);
        },
        "");
    const std::time_t after = std::time(nullptr);

    std::vector<std::string> reports;
    for (const auto& entry : fs::directory_iterator(folder.path())) reports.push_back(entry.path().filename());
    ASSERT_EQ(reports.size(), 1u);
    bool named_in_window = false;
    // The exact second of the crash is unknown, so the name may match any second from before to
    // after, both included.
    for (std::time_t t = before; t <= after; ++t) named_in_window |= reports[0] == report_name_at(t);
    EXPECT_TRUE(named_in_window) << reports[0];

    const std::string report = kelm::test::read_file(folder.file(reports[0]));
    EXPECT_NE(report.find("signal: 11 (SEGV)\naddress: 0x"), std::string::npos);
    EXPECT_NE(report.find("backtrace:\n"), std::string::npos);
}

TEST(crash_dump_filter, a_crash_without_the_filter_writes_nothing) {
    kelm::test::temp_dir folder;
    EXPECT_DEATH(
        {
            fs::current_path(folder.path());
            std::raise(SIGSEGV);
        },
        "");
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

}  // namespace
}  // namespace kestrix
