/*
 * Runs real log managers on a temporary folder and checks what they leave on disk: file names,
 * opening lines, echo to standard output, rotation by size and deletion by age. A fake clock sets
 * the time, so names and stamps are exact and long periods pass at once. The manager writes from
 * its own thread, so a test either stops it before reading the file or polls the file for an
 * expected line. The folder has to be set before a manager is made, because the path is formed at
 * opening.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "kelm/log_manager.h"
#include "kelm/platform/clock.h"
#include "kelm/platform/host.h"
#include "kelm/version.h"
#include "tests/support/test_support.h"

namespace kelm {
namespace {

namespace fs = std::filesystem;

constexpr int64_t day_ms = 86400000;
// 2026-12-15 05:40:16.000 local time.
int64_t opening_unix_ms() {
    // `tm` counts years from 1900 and months from 0, so 126 and 11 mean December 2026. The -1
    // leaves daylight saving to `mktime`. Since the fields are local time, the expected file names
    // hold in any time zone.
    std::tm parts{};
    parts.tm_year = 126;
    parts.tm_mon = 11;
    parts.tm_mday = 15;
    parts.tm_hour = 5;
    parts.tm_min = 40;
    parts.tm_sec = 16;
    parts.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&parts)) * 1000;
}

// Waits (bounded) until the log file holds the fragment.
bool wait_for_file_content(const std::string& path, const std::string& fragment) {
    // At most 500 tries with pauses of 10 ms, so about five seconds before giving up.
    for (int i = 0; i < 500; ++i) {
        if (test::read_file(path).find(fragment) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class log_files_test : public testing::Test {
protected:
    // Nothing here may log through the process log: it would share the folder and the file name.
    log_files_test() { log_manager::set_log_folder(folder_.path() + "/logs/"); }
    // The manager does not create a missing folder but reports it, so the folder has to exist
    // before a test opens a log.
    void SetUp() override { fs::create_directories(folder_.path() + "/logs"); }

    // Builds the same message that a test passes to `add_message`, so that its formatted length
    // can be known before it is written.
    log_message message_at_now(const std::string& text) const {
        log_message message;
        message.time = timing::date_time::now();
        message.module = "global";
        message.text = text;
        message.server_name = "node-7";
        return message;
    }

    test::temp_dir folder_;
    // Up for less than 12 hours: no expiry scan unless a test moves the clock.
    platform::fake_clock clock_{1'000'000, opening_unix_ms()};
};

TEST_F(log_files_test, names_the_file_after_its_opening_time_and_starts_with_two_lines) {
    log_manager log("log.txt", 500, 5);
    const std::string expected = folder_.path() + "/logs/log_2026-12-15_05h40m16s.txt";
    EXPECT_EQ(log.get_log_file_path(), expected);
    EXPECT_EQ(fs::path(log.get_temp_file_path()).filename().string(),
              "__tmp_" + std::to_string(platform::process_id()) + "_log.txt");
    // Stopping first makes sure that the queued lines are in the file before it is read.
    log.stop();

    const std::string content = test::read_file(expected);
    // The opening lines carry the name of the machine the test runs on, so it is taken from the
    // history and not written out here.
    const std::string host_part = " - " + log.get_history().front().server_name + " - [global] - INFO : ";
    EXPECT_EQ(content, "2026/12/15 - 05:40:16" + host_part + get_version_text() + "\n" +
                           "2026/12/15 - 05:40:16" + host_part + "Beginning of log file.\n");
    EXPECT_TRUE(log.is_log_file_ok());
    // The batch file goes once its lines are in the log file.
    EXPECT_FALSE(fs::exists(log.get_temp_file_path()));
}

TEST_F(log_files_test, a_second_opening_in_the_same_second_keeps_the_lines_already_written) {
    std::string path;
    {
        log_manager first("log.txt", 500, 5);
        first.add_message("from the first program", log_level_info, {}, timing::date_time::now(), "node-7");
        first.stop();
        path = first.get_log_file_path();
    }
    // The clock has not moved, so this manager arrives at the same file name and has to append to
    // it.
    log_manager second("log.txt", 500, 5);
    second.stop();
    EXPECT_EQ(second.get_log_file_path(), path);
    const std::string content = test::read_file(path);
    const size_t kept = content.find("INFO : from the first program\n");
    ASSERT_NE(kept, std::string::npos);
    // The search begins at the first program's line, so it can only find the opening line of the
    // second manager, not that of the first.
    EXPECT_NE(content.find("Beginning of log file.", kept), std::string::npos);
}

TEST_F(log_files_test, echoes_every_written_line_to_standard_output_in_order) {
    // Capturing begins before the manager exists, because it already prints while opening.
    testing::internal::CaptureStdout();
    {
        log_manager log("log.txt", 500, 5);
        log.add_message("first", log_level_info, {}, timing::date_time::now(), "node-7");
        log.add_message("second", log_level_warning, {}, timing::date_time::now(), "node-7");
        log.stop();
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Initializing Log File : "), std::string::npos);
    const size_t first = out.find("INFO : first\n");
    ASSERT_NE(first, std::string::npos);
    // Searching from the first line onwards proves the order as well as the presence.
    EXPECT_NE(out.find("WARNING : second\n", first), std::string::npos);
}

TEST_F(log_files_test, a_missing_folder_is_reported_and_clears_the_ok_flag) {
    log_manager::set_log_folder(folder_.path() + "/missing/");
    testing::internal::CaptureStdout();
    log_manager log("log.txt", 500, 5);
    log.stop();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Error: \nunable to open log file : " + folder_.path() + "/missing/"), std::string::npos);
    EXPECT_FALSE(log.is_log_file_ok());
}

TEST_F(log_files_test, rotates_only_above_the_size_limit_and_only_after_the_check_period) {
    log_manager log("log.txt", 500, 5);
    const std::string first_path = log.get_log_file_path();
    ASSERT_TRUE(wait_for_file_content(first_path, "Beginning of log file."));  // first size check done

    // Grow the file so that the next batch makes it exactly the limit: not rotated.
    const log_message exact = message_at_now("exact");
    // One more for the line break that follows each line in the file.
    const uintmax_t line_size = log.format_line(exact).size() + 1;
    // The file is stretched to the limit less one line, so the next line ends exactly on 52428800
    // bytes.
    fs::resize_file(first_path, 52428800 - line_size);
    // One millisecond more than five minutes, so a size check is due with the next batch.
    clock_.advance_ms(300001);
    log.add_message("exact", log_level_info, "global", exact.time, "node-7");
    ASSERT_TRUE(wait_for_file_content(first_path, "INFO : exact\n"));
    EXPECT_EQ(fs::file_size(first_path), 52428800u);
    EXPECT_EQ(log.get_log_file_path(), first_path);

    // One byte over, but within the check period: still not rotated.
    log.add_message("over", log_level_info, {}, timing::date_time::now(), "node-7");
    ASSERT_TRUE(wait_for_file_content(first_path, "INFO : over\n"));
    EXPECT_EQ(log.get_log_file_path(), first_path);

    // After the period: a new file named after the current time.
    clock_.advance_ms(300001);
    log.add_message("rotate", log_level_info, {}, timing::date_time::now(), "node-7");
    // The line that triggers the rotation still lands in the old file; the size is checked after
    // the batch is written.
    ASSERT_TRUE(wait_for_file_content(first_path, "INFO : rotate\n"));
    log.stop();
    // The clock moved twice by 300001 ms, ten minutes and 2 ms in all, which turns 05:40:16 into
    // 05:50:16.
    EXPECT_EQ(log.get_log_file_path(), folder_.path() + "/logs/log_2026-12-15_05h50m16s.txt");
    EXPECT_NE(test::read_file(log.get_log_file_path()).find("Beginning of log file."), std::string::npos);
}

TEST_F(log_files_test, deletes_entries_older_than_the_retention_period) {
    const std::string logs = folder_.path() + "/logs/";
    const auto age = [&](const std::string& name, int64_t days) {
        test::write_file(logs + name, "old");
        // Ages are counted back from the fake clock's opening time, not from today. File times use
        // a clock of their own, hence the conversion.
        const auto when = std::chrono::system_clock::time_point(std::chrono::milliseconds(opening_unix_ms() - days * day_ms));
        fs::last_write_time(logs + name, std::chrono::file_clock::from_sys(when));
    };
    age("log_31_days.txt", 31);
    age("other_31_days.dat", 31);
    age("log_29_days.txt", 29);

    // Moving the clock also adds half a day to each age, so the files are 31.5 and 29.5 days old
    // at the scan.
    clock_.advance_ms(43200000);  // up 12 hours: the first loop scans
    log_manager log("log.txt", 500, 5);
    ASSERT_TRUE(wait_for_file_content(log.get_log_file_path(), "Beginning of log file."));
    log.stop();
    EXPECT_FALSE(fs::exists(logs + "log_31_days.txt"));
    // Age alone decides; a file with another name and extension goes too.
    EXPECT_FALSE(fs::exists(logs + "other_31_days.dat"));
    EXPECT_TRUE(fs::exists(logs + "log_29_days.txt"));
}

}  // namespace
}  // namespace kelm
