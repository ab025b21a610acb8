/*
 * Checks how a process_start becomes an argument list, and then how real processes start, end and
 * are waited for. The launch_arguments tests only compare lists and errors and run none of the
 * programs they name; the launcher they set stays in force between calls, so their fixture clears
 * it. The process_test cases run small system programs, or use the test's own process, where a
 * known exit code, signal or running state is needed.
 */
#include "kelm/platform/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "kelm/platform/host.h"

#include "tests/support/test_support.h"

namespace kelm::platform {
namespace {

using namespace std::chrono_literals;

class launch_arguments_test : public testing::Test {
protected:
    // An empty launcher puts back the plain state. Without this, one test's pkexec would still be
    // set when the next one begins.
    ~launch_arguments_test() override { set_elevation_launcher({}); }
};

TEST_F(launch_arguments_test, plain_starts_take_the_arguments_with_the_program_found) {
    std::error_code error;
    process_start start;
    start.arguments = {"sh", "-c", "two words"};
    const auto arguments = launch_arguments(start, error);
    ASSERT_FALSE(error);
    ASSERT_EQ(arguments.size(), 3u);
    // Where sh lies differs between systems, so only the absolute start and the name at the end
    // are compared.
    EXPECT_TRUE(arguments[0].starts_with("/") && arguments[0].ends_with("/sh")) << arguments[0];
    EXPECT_EQ(arguments[2], "two words");
}

TEST_F(launch_arguments_test, elevated_starts_go_through_the_launcher_with_folder_and_marker) {
    set_elevation_launcher({"pkexec"});
    std::error_code error;
    process_start start;
    start.arguments = {"/bin/true", "a b"};
    start.working_directory = "/srv/shows";
    // Two of the six entries survive. PATH and HOME lack the KESTRIX_ prefix, XKESTRIX_NOT_OURS
    // has it only from its second letter, and KESTRIX_ELEVATED=0 gives way to the =1 that stands
    // last before the program.
    start.environment = {"PATH=/bin", "KESTRIX_ELEVATED=0", "KESTRIX_SIMULATED_MACHINE=/m 1.json", "HOME=/root",
                         "KESTRIX_REGISTRY_DIR=/r", "XKESTRIX_NOT_OURS=1"};
    start.elevated = true;
    // The program's own settings go along; the marker is set anew.
    EXPECT_EQ(launch_arguments(start, error),
              (std::vector<std::string>{"pkexec", "env", "--chdir=/srv/shows", "KESTRIX_SIMULATED_MACHINE=/m 1.json",
                                        "KESTRIX_REGISTRY_DIR=/r", "KESTRIX_ELEVATED=1", "/bin/true", "a b"}));
    // The launcher is still set, so the flag alone decides. A plain start's list also leaves out
    // the folder and the variables.
    start.elevated = false;
    EXPECT_EQ(launch_arguments(start, error), (std::vector<std::string>{"/bin/true", "a b"}));
}

TEST_F(launch_arguments_test, refuses_what_it_cannot_start) {
    set_elevation_launcher({"pkexec"});
    const test::temp_dir directory;
    test::write_file(directory.file("not-executable"), "#!/bin/sh\n");
    test::write_file(directory.file("a=b"), "#!/bin/sh\n");
    // Made executable so that nothing but the equals sign in its name can be the reason for a
    // refusal; the last row shows a plain start taking it.
    std::filesystem::permissions(directory.file("a=b"), std::filesystem::perms::owner_all);
    struct row {
        std::vector<std::string> arguments;
        bool elevated;
        std::errc expected;
    };
    const row rows[] = {
        {{}, false, std::errc::invalid_argument},
        {{directory.file("missing")}, false, std::errc::no_such_file_or_directory},
        {{"no-such-program-anywhere"}, false, std::errc::no_such_file_or_directory},
        {{directory.file("not-executable")}, false, std::errc::permission_denied},
        // env would take such a program for one more variable.
        {{directory.file("a=b")}, true, std::errc::invalid_argument},
        {{directory.file("a=b")}, false, std::errc(0)},
    };
    for (const auto& row : rows) {
        process_start start;
        start.arguments = row.arguments;
        start.elevated = row.elevated;
        std::error_code error;
        const auto arguments = launch_arguments(start, error);
        // The row for success holds errc(0), whose number is the 0 of an error_code without error.
        EXPECT_EQ(error.value(), int(row.expected)) << (row.arguments.empty() ? "" : row.arguments[0]);
        // The list is empty exactly when an error is set, so a caller never gets half a command.
        EXPECT_EQ(arguments.empty(), bool(error));
    }
}

TEST(process_test, run_process_reports_exit_codes_and_signals) {
    struct row {
        std::string script;
        int32_t expected;
    };
    // In the last script $$ is the shell's own process id, so the shell dies of signal 15 and the
    // expected status is 128 + 15 = 143.
    const row rows[] = {{"exit 0", 0}, {"exit 42", 42}, {"kill -TERM $$", 128 + 15}};
    for (const auto& row : rows) {
        process_start start;
        start.arguments = {"/bin/sh", "-c", row.script};
        int32_t status = -1;
        // No error even for exit 42 or a signal: the returned code tells of the start, and the
        // program's own result is in status.
        EXPECT_FALSE(run_process(start, status));
        EXPECT_EQ(status, row.expected) << row.script;
    }
}

TEST(process_test, start_process_reports_a_failed_start_unless_it_returns_at_once) {
    const test::temp_dir directory;
    process_start start;
    start.arguments = {"/bin/true"};
    // The program itself exists; the missing folder is what makes the start fail.
    start.working_directory = directory.file("missing folder");
    EXPECT_EQ(start_process(start, false).value(), int(std::errc::no_such_file_or_directory));
    // The same broken start gives no error here, since the call returns before the outcome is
    // known.
    EXPECT_FALSE(start_process(start, true));
}

TEST(process_test, a_handle_waits_for_its_process) {
    // The id is 2147483632, above the highest one Linux gives out (4194304). A process that is not
    // there counts as ended, even with no time to wait.
    EXPECT_TRUE(wait_for_process_exit(0x7ffffff0u, 0ms));  // never existed
    // The test's own process surely runs throughout, so both waits below must time out and return
    // false.
    process_handle self = open_process(process_id());
    ASSERT_TRUE(self);
    EXPECT_FALSE(self.wait_for_exit(10ms));
    EXPECT_FALSE(wait_for_process_exit(self.id(), 10ms));
    process_handle moved = std::move(self);
    EXPECT_FALSE(self.is_open());
    EXPECT_TRUE(moved.is_open());
    EXPECT_FALSE(open_process(0x7ffffff0u));
}

}  // namespace
}  // namespace kelm::platform
