#include "kelm/system/process_runner.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "kelm/system/recording_process_runner.h"
#include "tests/support/test_support.h"

namespace kelm::system {
namespace {

using strings = std::vector<std::string>;

TEST(recording_process_runner, records_every_start_and_answers_with_its_status) {
    recording_process_runner runner(3);
    EXPECT_EQ(run_silent_installer(runner, "/opt/a b/demo_installer_v_1_3_5_show.exe"), 3);

    run_command_options detached;
    detached.arguments = {"/opt/kestrix", "-run-config-admin", "/run/user/0/kestrix/launch_admin.conf", "-gui"};
    detached.run_in_background = true;
    detached.wait_for_process_id = 42;
    // The runner still answers with 3 here. The refused start is recorded all the same, which is
    // why the detached arguments appear twice in the list below.
    EXPECT_FALSE(runner.run_command(detached)) << "a status other than 0 is a start that failed";
    runner.set_exit_status(0);
    EXPECT_TRUE(runner.run_command(detached));
    EXPECT_FALSE(runner.run_command({})) << "an empty list is refused and not recorded";

    EXPECT_EQ(runner.argument_lists(), (std::vector<strings>{{"/opt/a b/demo_installer_v_1_3_5_show.exe", "/S"},
                                                             detached.arguments,
                                                             detached.arguments}));
    ASSERT_EQ(runner.runs().size(), 3u);
    EXPECT_EQ(runner.runs()[2].wait_for_process_id, 42u);
    EXPECT_TRUE(runner.runs()[2].run_in_background);
    // The installer helper got its status 3 through this callback.
    EXPECT_TRUE(runner.runs()[0].on_finished) << "an installer is waited for";
}

// The return value tells only that the run was accepted; the status 5 reaches the caller through
// the callback alone.
TEST(recording_process_runner, a_background_run_with_a_callback_is_accepted_whatever_its_status) {
    recording_process_runner runner(5);
    run_command_options options;
    options.arguments = {"/bin/prog"};
    options.run_in_background = true;
    int32_t reported = -1;
    options.on_finished = [&reported](int32_t status) { reported = status; };
    EXPECT_TRUE(runner.run_command(options));
    EXPECT_EQ(reported, 5);
}

// A fake installer that writes the arguments it received, one a line, and ends with 3.
class system_runner_test : public testing::Test {
protected:
    // The script writes "received" beside itself, found through $0, so the test knows where to
    // look whatever the working folder is. It needs the execute permission to be started directly.
    std::string make_installer(const std::string& name) {
        const std::string path = folder_.file(name);
        test::write_file(path, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"$(dirname \"$0\")/received\"\nexit 3\n");
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }
    test::temp_dir folder_;
};

TEST_F(system_runner_test, an_installer_runs_silently_from_its_argument_vector_and_gives_its_exit_status) {
    std::filesystem::create_directory(folder_.file("Program Files"));
    const std::string installer = make_installer("Program Files/demo_installer_v_1_3_5_show.exe");
    EXPECT_EQ(run_silent_installer(system_process_runner(), installer), 3);
    EXPECT_EQ(test::read_file(folder_.file("Program Files/received")), "/S\n");
}

// A missing file and an empty argument list give the same status, so 127 alone does not tell them
// apart.
TEST_F(system_runner_test, a_program_that_cannot_start_gives_127) {
    EXPECT_EQ(run_silent_installer(system_process_runner(), folder_.file("missing.exe")), 127);
    EXPECT_EQ(run_to_completion(system_process_runner(), {}), 127);
}

}  // namespace
}  // namespace kelm::system
