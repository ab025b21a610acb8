// Runs copies of the real program, each in a folder of its own, started from another folder.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "tests/support/program_copy.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_support.h"
#include "tests/support/test_paths.h"

namespace {

namespace fs = std::filesystem;

// The copies that reach "-gui" find no display and end at once; the GUI's own tests run it.
class program_test : public kelm::test::program_copy_test {
protected:
    // Runs after the member initialisers and changes the test process itself, so DISPLAY stays
    // unset for later tests in the same process too.
    program_test() { unsetenv("DISPLAY"); }

    // Must stay declared before instance_lock_folder_, whose initialiser takes this folder's path;
    // members are destroyed in reverse order, so the variable's guard goes first and the folder
    // after it.
    kelm::test::temp_dir runtime_;
    kelm::test::scoped_environment_variable instance_lock_folder_{"XDG_RUNTIME_DIR", runtime_.path()};
};

TEST_F(program_test, logs_privileges_and_arguments_into_its_own_folder) {
    // Pins the privilege state, so the "normal user" line below is expected even when the suite
    // runs as root.
    const kelm::test::scoped_environment_variable not_elevated("KESTRIX_ELEVATED", "0");
    const auto start = std::chrono::steady_clock::now();
    // The clock starts before the copy does, so the measured time includes process start; only the
    // lower bound of 250 ms is checked, because a loaded machine may add any amount.
    EXPECT_EQ(run({"-sleep", "250"}), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));

    const std::string log = logs();
    EXPECT_NE(log.find("INFO : Running with normal user privileges\n"), std::string::npos);
    EXPECT_NE(log.find("INFO : arg[0]: " + program_ + "\n"), std::string::npos);
    EXPECT_NE(log.find("INFO : arg[1]: -sleep\n"), std::string::npos);
    EXPECT_NE(log.find("INFO : arg[2]: 250\n"), std::string::npos);
    EXPECT_NE(log.find("INFO : Sleeping for 250 ms\n"), std::string::npos);
    // The working directory stays empty: the log went to the program's folder, not to where it was
    // started.
    EXPECT_TRUE(fs::is_empty(elsewhere_.path()));
}

TEST_F(program_test, an_unknown_option_exits_with_one) {
    EXPECT_EQ(run({"-nonsense"}), 1);
    const std::string log = logs();
    EXPECT_NE(log.find("ERROR : Unknown command: -nonsense\n"), std::string::npos);
    EXPECT_NE(log.find("ERROR : Aborting.\n"), std::string::npos);
}

TEST_F(program_test, no_argument_means_the_gui) {
    EXPECT_EQ(run({}), 1);
    const std::string log = logs();
    // Shows that the empty argument list was turned into "-gui"; the exit code 1 then comes from
    // the missing display.
    EXPECT_NE(log.find("INFO : -gui\n"), std::string::npos);
    EXPECT_NE(log.find("ERROR : The GUI needs a display: no X display: DISPLAY is not set\n"), std::string::npos);
}

TEST_F(program_test, help_logs_the_usage_text) {
    EXPECT_EQ(run({"-h"}), 0);
    const std::string golden = kelm::test::read_file(kelm::test::fixtures_dir() + "/kestrix/usage.txt");
    // The whole fixture must appear as one piece right after "INFO : ", so a changed space or line
    // break in the usage text needs the same change in usage.txt.
    EXPECT_NE(logs().find("INFO : " + golden), std::string::npos);
}

TEST_F(program_test, admin_command_files_run_in_an_elevated_copy) {
    const kelm::test::scoped_environment_variable not_elevated("KESTRIX_ELEVATED", "0");
    // The file lies in the program's folder but is passed by bare name, so the name must resolve
    // there and not in the working directory. The text from "#" on is a comment: only "-sleep 5"
    // runs.
    kelm::test::write_file(folder_.file("admin.txt"), "-sleep 5 # elevated\n");
    EXPECT_EQ(run({"-run-config-admin-once", "admin.txt"}), 0);

    const std::string log = logs();
    EXPECT_NE(log.find("INFO : Running with normal user privileges\n"), std::string::npos);
    EXPECT_NE(log.find("INFO : Running admin command:\n"), std::string::npos);
    // The elevated copy gets the plain form of the option, -run-config-once, with the same file
    // name.
    EXPECT_NE(log.find("INFO : arg[1]: -run-config-once\n"), std::string::npos);
    EXPECT_NE(log.find("INFO : arg[2]: admin.txt\n"), std::string::npos);
    // The elevated copy logs into the same folder and runs the file there.
    EXPECT_NE(log.find("INFO : Running with elevated admin privileges\n"), std::string::npos);
    EXPECT_NE(log.find("INFO : Sleeping for 5 ms\n"), std::string::npos);
    EXPECT_NE(log.find("INFO : Finished with code: 0\n"), std::string::npos);
    // The "once" form removes the command file after running it.
    EXPECT_FALSE(fs::exists(folder_.file("admin.txt")));
}

TEST_F(program_test, a_failing_elevated_copy_makes_the_exit_code_one_and_the_walk_goes_on) {
    const kelm::test::scoped_environment_variable not_elevated("KESTRIX_ELEVATED", "0");
    EXPECT_EQ(run({"-run-config-admin", "launch_admin.conf", "-sleep", "7", "-gui"}), 1);
    const std::string log = logs();
    EXPECT_NE(log.find("INFO : Finished with code: 1\n"), std::string::npos);
    EXPECT_NE(log.find("ERROR : -run-config-admin did not complete successfully: code 1.\n"), std::string::npos);
    // The options after the failed one still run: first the sleep, then "-gui".
    EXPECT_NE(log.find("INFO : Sleeping for 7 ms\n"), std::string::npos);
    EXPECT_NE(log.find("INFO : -gui\n"), std::string::npos);
}

TEST_F(program_test, a_folder_as_command_file_cannot_be_loaded) {
    // A folder of that name makes the path exist while it cannot be read as a file.
    std::filesystem::create_directory(folder_.file("commands"));
    EXPECT_EQ(run({"-run-config", "commands", "-sleep", "7"}), 1);
    const std::string log = logs();
    EXPECT_NE(log.find("ERROR : Failed to load config file: commands\n"), std::string::npos);
    EXPECT_NE(log.find("ERROR : Aborting.\n"), std::string::npos);
    // Unlike a failing elevated copy, a command file that cannot be loaded stops the walk, so the
    // sleep after it never starts.
    EXPECT_EQ(log.find("Sleeping for 7 ms"), std::string::npos);
}

}  // namespace
