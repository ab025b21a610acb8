// The display options in copies of the real program, each with a copy of a sample machine.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/machine_fixture.h"
#include "tests/support/program_copy.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_support.h"
#include "tests/support/test_paths.h"

namespace {


// Gives an absolute or relative path exactly as fixtures_dir() does; the file itself is not
// checked here.
std::string fixture(const std::string& name) { return kelm::test::fixtures_dir() + "/" + name; }

using display_program_test = kelm::test::program_copy_test;

TEST_F(display_program_test, read_edid_then_print_logs_the_golden_report) {
    EXPECT_EQ(run({"-re", fixture("edid/dell-p2415q-dp.bin"), "-pe"}), 0);
    // The expected text includes the level in front of the message. The report begins after a
    // newline, so its first line stands alone in the log.
    EXPECT_TRUE(logged(" - INFO : \n" + kelm::test::read_file(fixture("edid/dell-p2415q-dp.report.txt"))));
}

TEST_F(display_program_test, print_displays_logs_the_golden_report) {
    kelm::test::machine_fixture machine("two_gpus_eight_displays");
    EXPECT_EQ(run({"-print-displays"}), 0);
    EXPECT_TRUE(logged(" - INFO : \n" +
                       kelm::test::read_file(fixture("displays/two_gpus_eight_displays.print-displays.txt"))));
}

TEST_F(display_program_test, an_elevated_copy_loads_and_removes_the_override) {
    // Fixes the state as not elevated whatever account runs the test, so "-run-config-admin" has
    // to go through a separate elevated copy.
    const kelm::test::scoped_environment_variable not_elevated("KESTRIX_ELEVATED", "0");
    kelm::test::machine_fixture machine("one_gpu_two_displays");
    const std::string load = folder_.file("load.txt");
    // The parser cuts the trailing comment, so "-load-edid" receives just "0".
    kelm::test::write_file(load, "-re " + fixture("edid/analog-vga.bin") + "\n-load-edid 0 # display 0 only\n");
    // The file is run by the elevated copy, "-print-displays" by the program started here. The
    // report can show the override only because both work on the same machine file.
    EXPECT_EQ(run({"-run-config-admin", load, "-print-displays"}), 0);
    EXPECT_TRUE(logged("INFO : Running with elevated admin privileges\n"));
    EXPECT_TRUE(logged("INFO : EDID successfully loaded unto displays\n"));
    EXPECT_TRUE(logged("  EDID: Valid (128 bytes, ...0x4A)\n"));
    EXPECT_EQ(machine.document()["nvidia"]["edid_overrides"].size(), 1u);

    const std::string unload = folder_.file("unload.txt");
    kelm::test::write_file(unload, "-unload-edid\n");
    // A separate start of the program removes what the earlier one stored, so the override does
    // not depend on a running process.
    EXPECT_EQ(run({"-run-config-admin", unload}), 0);
    EXPECT_TRUE(logged("INFO : EDID successfully unloaded from displays\n"));
    EXPECT_TRUE(machine.document()["nvidia"]["edid_overrides"].empty());
}

// A user who is not root: the elevated copy starts through "pkexec", here a stand-in that clears
// the environment as the real one does, and still acts on the same simulated machine.
TEST_F(display_program_test, the_elevated_copy_of_a_user_acts_on_the_same_machine) {
    // Runs the command after it as user and group 65534 with no further groups.
    const std::vector<std::string> as_user = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    kelm::platform::process_start probe;
    probe.arguments = as_user;
    probe.arguments.push_back("true");
    // run_process returns a true value when the start fails, and the exit status arrives in
    // status. Both are checked, because setpriv may be found and still be unable to change the
    // user.
    if (int32_t status = -1; kelm::platform::run_process(probe, status) || status != 0)
        GTEST_SKIP() << "cannot run a program as another user (needs root and setpriv)";
    kelm::test::machine_fixture machine("one_gpu_two_displays");
    const kelm::test::temp_dir launcher_folder;
    // "env -i" starts the command with an empty environment, so the elevated copy cannot learn
    // from a variable which machine to use. The quoted "$@" hands over each argument unchanged,
    // even one with spaces.
    kelm::test::write_file(launcher_folder.file("pkexec"), "#!/bin/sh\nexec env -i \"$@\"\n");
    const std::filesystem::path machine_folder = std::filesystem::path(machine.path()).parent_path();
    // These folders belong to the account that runs the test. The other user has to enter them,
    // and both the log and the simulated machine have to be written from there.
    for (const std::string& path : {folder_.path(), elsewhere_.path(), launcher_folder.path(), machine_folder.string()})
        std::filesystem::permissions(path, std::filesystem::perms::all);
    std::filesystem::permissions(launcher_folder.file("pkexec"), std::filesystem::perms::all);
    std::filesystem::permissions(machine.path(), std::filesystem::perms::all);
    const std::string commands = folder_.file("admin.conf");
    kelm::test::write_file(commands, "-set-scaling-factor 150\n");

    kelm::platform::process_start start;
    start.arguments = as_user;
    start.arguments.insert(start.arguments.end(), {program_, "-run-config-admin", commands});
    start.working_directory = elsewhere_.path();
    start.environment = kelm::platform::environment_snapshot();
    // Both entries are taken out before the new PATH is added, as a second PATH would leave it
    // open which one counts. Without KESTRIX_ELEVATED the program goes by the user it really runs
    // as.
    std::erase_if(start.environment, [](const std::string& entry) {
        return entry.starts_with("PATH=") || entry.starts_with("KESTRIX_ELEVATED=");
    });
    start.environment.push_back("PATH=" + launcher_folder.path() + ":/usr/bin:/bin");
    int32_t status = -1;
    ASSERT_FALSE(kelm::platform::run_process(start, status));
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(logged("INFO : Running with elevated admin privileges\n"));
    // Exactly one call is expected, so the setting was made once and on this machine. The argument
    // 2 is a number of scaling steps, not the 150 from the command file.
    EXPECT_EQ(machine.call_log(), std::vector<std::string>{"SPI_SETLOGICALDPIOVERRIDE(2) = 0"});
}

TEST_F(display_program_test, set_edid_addresses_an_output_of_a_gpu) {
    kelm::test::machine_fixture machine("one_gpu_two_displays");
    // The two numbers after "-set-edid" are the GPU and the display, and "-unset-edid" takes the
    // same pair.
    EXPECT_EQ(run({"-re", fixture("edid/analog-vga.bin"), "-set-edid", "0", "33", "-unset-edid", "0", "33"}), 0);
    EXPECT_TRUE(logged("INFO : Setting EDID Override GPU=0 Display=33\n"));
    EXPECT_TRUE(logged("INFO : EDID successfully set\n"));
    EXPECT_TRUE(logged("INFO : Clearing EDID Override GPU=0 Display=33\n"));
    EXPECT_TRUE(logged("INFO : EDID successfully unset\n"));
    std::vector<std::string> calls;
    // Keeps only the EDID calls, as the log may hold others from the same run.
    for (const std::string& call : machine.call_log())
        if (call.starts_with("NvAPI_GPU_SetEDID")) calls.push_back(call);
    // Removing an override is the same driver call with size 0, and it must carry the same GPU and
    // id as the call that set the 128 bytes.
    EXPECT_EQ(calls, (std::vector<std::string>{"NvAPI_GPU_SetEDID(gpu 0x000A1000, id 0x00000002, offset 0, size 128) = 0",
                                               "NvAPI_GPU_SetEDID(gpu 0x000A1000, id 0x00000002, offset 0, size 0) = 0"}));

    // The sample has one GPU, so index 1 is out of range. The walk still reaches the second
    // "-set-edid", which then lacks its display number; the last message proves that it got there.
    EXPECT_EQ(run({"-re", fixture("edid/analog-vga.bin"), "-set-edid", "1", "0", "-set-edid", "0"}), 1);
    EXPECT_TRUE(logged("ERROR : nvapi_wrapper::set_edid() - GPU index out of range.\n"));
    EXPECT_TRUE(logged("ERROR : Failed to set EDID\n"));
    EXPECT_TRUE(logged("ERROR : Missing display index\n"));
}

TEST_F(display_program_test, a_machine_file_that_cannot_serve_is_named_and_never_made) {
    kelm::test::write_file(folder_.file("damaged.json"), "{\"display\": ");
    std::filesystem::create_directory(folder_.file("folder.json"));
    const struct {
        std::string path;
        std::string reason;
    } rows[] = {{folder_.file("mistyped.json"), "No such file or directory"},
                {folder_.file("folder.json"), "Is a directory"},
                {folder_.file("damaged.json"), "not a JSON object"}};
    for (const auto& row : rows) {
        // Set for one pass only and restored at its end, so each row names its own file.
        const kelm::test::scoped_environment_variable machine("KESTRIX_SIMULATED_MACHINE", row.path);
        EXPECT_EQ(run({"-print-displays", "-set-scaling-factor", "150"}), 1) << row.path;
        EXPECT_TRUE(logged("ERROR : Simulated machine " + row.path + " cannot be used: " + row.reason +
                           " - acting as a machine without displays or GPUs\n"))
            << row.path;
    }
    // Neither the file nor a lock beside it may appear: a mistyped path must be refused before
    // anything is created.
    EXPECT_FALSE(std::filesystem::exists(folder_.file("mistyped.json")));
    EXPECT_FALSE(std::filesystem::exists(folder_.file("mistyped.json.lock")));
    // The damaged file keeps its exact content and is not replaced by a fresh one.
    EXPECT_EQ(kelm::test::read_file(folder_.file("damaged.json")), "{\"display\": ");
}

TEST_F(display_program_test, set_edid_without_an_edid_fails_and_keeps_the_override) {
    kelm::test::machine_fixture machine("one_gpu_two_displays");
    ASSERT_EQ(run({"-re", fixture("edid/analog-vga.bin"), "-set-edid", "0", "33"}), 0);
    // A copy taken before the second run, so that the comparison at the end is with the earlier
    // state.
    const auto overrides = machine.document()["nvidia"]["edid_overrides"];
    ASSERT_EQ(overrides.size(), 1u);

    // The new process has no active EDID. It has to stop before the driver call, because a call
    // with size 0 would clear the override instead of failing. "-sleep 7" shows that the walk goes
    // on after the error.
    EXPECT_EQ(run({"-set-edid", "0", "33", "-sleep", "7"}), 1);
    EXPECT_TRUE(logged("ERROR : The active EDID is empty or invalid\n"));
    EXPECT_TRUE(logged("ERROR : Failed to set EDID\n"));
    EXPECT_TRUE(logged("INFO : Sleeping for 7 ms\n"));
    EXPECT_EQ(machine.document()["nvidia"]["edid_overrides"], overrides);
}

}  // namespace
