// The agent's relaunch with administrator commands, with a recording runner in place of the
// system's: nothing is started.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "kelm/log.h"
#include "kelm/platform/host.h"
#include "kelm/socket/agent/kestrix.h"
#include "kelm/system/recording_process_runner.h"
#include "kelm/system/system_folders.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_support.h"

namespace kelm::socket {
namespace {

namespace fs = std::filesystem;

// Gives each test a config folder and a runtime folder of its own and an agent whose process
// starts are only recorded. Member order matters: each folder is declared before the variable that
// points to it, so on destruction the variable is restored before its folder is removed.
class kestrix_relaunch_test : public testing::Test {
protected:
    kestrix_environment environment() const {
        kestrix_environment result;
        result.computer_name = [] { return "relaunching"; };
        // The runner is shared, not handed over, so a test can read the recorded runs after the
        // agent has used them.
        result.process_runner = runner_;
        return result;
    }
    std::string command_file() const { return runtime_.path() + "/kestrix/launch_admin.conf"; }

    test::machine_fixture machine_{"one_gpu_two_displays"};
    test::temp_dir home_;
    test::scoped_environment_variable config_home_{"XDG_CONFIG_HOME", home_.path()};
    test::temp_dir runtime_;
    test::scoped_environment_variable runtime_variable_{"XDG_RUNTIME_DIR", runtime_.path()};
    // Exit status 1 makes each start count as failed. The relaunch then returns to the test
    // instead of ending the test process.
    std::shared_ptr<system::recording_process_runner> runner_ = std::make_shared<system::recording_process_runner>(1);
    test::log_capture capture_;
};

TEST_F(kestrix_relaunch_test, the_private_file_holds_the_text_and_the_new_copy_is_started_after_this_one) {
    kestrix agent(environment());
    EXPECT_FALSE(agent.relaunch_with_admin_commands("-unset-mosaic\n")) << "the runner reports a failed start";

    EXPECT_EQ(test::read_file(command_file()), "-unset-mosaic\n");
    // The mask keeps only the permission bits; they must equal 0600, so no other user can read or
    // change the commands.
    EXPECT_EQ(fs::status(command_file()).permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(runner_->runs().size(), 1u);
    const system::run_command_options run = runner_->runs()[0];
    EXPECT_EQ(run.arguments, (std::vector<std::string>{system::get_executable_path(), "-run-config-admin",
                                                       command_file(), "-gui"}));
    EXPECT_TRUE(run.run_in_background);
    EXPECT_FALSE(run.on_finished);
    EXPECT_FALSE(run.run_as_administrator) << "the new copy elevates itself for the file";
    // The new copy is told to wait for this very process, so the two do not run side by side.
    EXPECT_EQ(run.wait_for_process_id, platform::process_id());
    EXPECT_EQ(run.wait_timeout, 10u);
    EXPECT_FALSE(capture_.contains("Quitting current process"));
}

TEST_F(kestrix_relaunch_test, an_unwritable_file_aborts_before_anything_starts) {
    // A plain file occupies the name of the folder, so launch_admin.conf cannot be created beneath
    // it.
    test::write_file(runtime_.file("kestrix"), "a file where the folder should be");
    kestrix agent(environment());
    EXPECT_FALSE(agent.relaunch_with_admin_commands("-unset-mosaic\n"));
    EXPECT_TRUE(runner_->runs().empty());
    EXPECT_TRUE(capture_.contains("Relaunch aborted: failed to write commands to 'launch_admin.conf'.",
                                  log_level_error));
}

TEST_F(kestrix_relaunch_test, a_started_copy_ends_this_process_with_code_zero) {
    // In this style the death test starts the test binary afresh instead of only forking it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The process that ends runs this test again from the start, folders of the fixture and all,
    // and its exit leaves them: they are made inside a folder of this one.
    const test::temp_dir for_the_copy;
    // The fixture's own folders already exist at this point, so the variable affects only the
    // process started for the death test, which inherits it.
    const test::scoped_environment_variable temporary_folder("TMPDIR", for_the_copy.path());
    // With status 0 the start counts as done, which leads the relaunch to end its process.
    runner_->set_exit_status(0);
    kestrix agent(environment());
    EXPECT_EXIT(agent.relaunch_with_admin_commands("-unset-mosaic\n"), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kelm::socket
