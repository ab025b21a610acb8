// The display options in copies of the real program, each with a copy of a sample machine.

#include <gtest/gtest.h>

#include "tests/support/machine_fixture.h"
#include "tests/support/program_copy.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_support.h"

namespace {


std::string fixture(const std::string& name) { return std::string(KESTRIX_FIXTURES_DIR) + "/" + name; }

using display_program_test = kelm::test::program_copy_test;

TEST_F(display_program_test, read_edid_then_print_logs_the_golden_report) {
    EXPECT_EQ(run({"-re", fixture("edid/dell-p2415q-dp.bin"), "-pe"}), 0);
    EXPECT_TRUE(logged(" - INFO : \n" + kelm::test::read_file(fixture("edid/dell-p2415q-dp.report.txt"))));
}

TEST_F(display_program_test, print_displays_logs_the_golden_report) {
    kelm::test::machine_fixture machine("two_gpus_eight_displays");
    EXPECT_EQ(run({"-print-displays"}), 0);
    EXPECT_TRUE(logged(" - INFO : \n" +
                       kelm::test::read_file(fixture("displays/two_gpus_eight_displays.print-displays.txt"))));
}

TEST_F(display_program_test, an_elevated_copy_loads_and_removes_the_override) {
    ::setenv("KESTRIX_ELEVATED", "0", 1);
    kelm::test::machine_fixture machine("one_gpu_two_displays");
    const std::string load = folder_.file("load.txt");
    kelm::test::write_file(load, "-re " + fixture("edid/analog-vga.bin") + "\n-load-edid 0 # display 0 only\n");
    EXPECT_EQ(run({"-run-config-admin", load, "-print-displays"}), 0);
    EXPECT_TRUE(logged("INFO : Running with elevated admin privileges\n"));
    EXPECT_TRUE(logged("INFO : EDID successfully loaded unto displays\n"));
    EXPECT_TRUE(logged("  EDID: Valid (128 bytes, ...0x4A)\n"));
    EXPECT_EQ(machine.document()["nvidia"]["edid_overrides"].size(), 1u);

    const std::string unload = folder_.file("unload.txt");
    kelm::test::write_file(unload, "-unload-edid\n");
    EXPECT_EQ(run({"-run-config-admin", unload}), 0);
    EXPECT_TRUE(logged("INFO : EDID successfully unloaded from displays\n"));
    EXPECT_TRUE(machine.document()["nvidia"]["edid_overrides"].empty());
}

TEST_F(display_program_test, set_edid_addresses_an_output_of_a_gpu) {
    kelm::test::machine_fixture machine("one_gpu_two_displays");
    EXPECT_EQ(run({"-re", fixture("edid/analog-vga.bin"), "-set-edid", "0", "33", "-unset-edid", "0", "33"}), 0);
    EXPECT_TRUE(logged("INFO : Setting EDID Override GPU=0 Display=33\n"));
    EXPECT_TRUE(logged("INFO : EDID successfully set\n"));
    EXPECT_TRUE(logged("INFO : Clearing EDID Override GPU=0 Display=33\n"));
    EXPECT_TRUE(logged("INFO : EDID successfully unset\n"));
    std::vector<std::string> calls;
    for (const std::string& call : machine.call_log())
        if (call.starts_with("NvAPI_GPU_SetEDID")) calls.push_back(call);
    EXPECT_EQ(calls, (std::vector<std::string>{"NvAPI_GPU_SetEDID(gpu 0x000A1000, id 0x00000002, offset 0, size 128) = 0",
                                               "NvAPI_GPU_SetEDID(gpu 0x000A1000, id 0x00000002, offset 0, size 0) = 0"}));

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
        const kelm::test::scoped_environment_variable machine("KESTRIX_SIMULATED_MACHINE", row.path);
        EXPECT_EQ(run({"-print-displays", "-set-scaling-factor", "150"}), 1) << row.path;
        EXPECT_TRUE(logged("ERROR : Simulated machine " + row.path + " cannot be used: " + row.reason +
                           " - acting as a machine without displays or GPUs\n"))
            << row.path;
    }
    EXPECT_FALSE(std::filesystem::exists(folder_.file("mistyped.json")));
    EXPECT_FALSE(std::filesystem::exists(folder_.file("mistyped.json.lock")));
    EXPECT_EQ(kelm::test::read_file(folder_.file("damaged.json")), "{\"display\": ");
}

TEST_F(display_program_test, set_edid_without_an_edid_fails_and_keeps_the_override) {
    kelm::test::machine_fixture machine("one_gpu_two_displays");
    ASSERT_EQ(run({"-re", fixture("edid/analog-vga.bin"), "-set-edid", "0", "33"}), 0);
    const auto overrides = machine.document()["nvidia"]["edid_overrides"];
    ASSERT_EQ(overrides.size(), 1u);

    EXPECT_EQ(run({"-set-edid", "0", "33", "-sleep", "7"}), 1);
    EXPECT_TRUE(logged("ERROR : The active EDID is empty or invalid\n"));
    EXPECT_TRUE(logged("ERROR : Failed to set EDID\n"));
    EXPECT_TRUE(logged("INFO : Sleeping for 7 ms\n"));
    EXPECT_EQ(machine.document()["nvidia"]["edid_overrides"], overrides);
}

}  // namespace
