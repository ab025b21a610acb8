/*
 * Tests how command files are split into options and how run_commands walks them. One table test
 * calls parse_command_file alone. The others write a file into a temporary folder, name it in an
 * option list and compare the return value with the captured log. The order of the log texts is
 * the evidence for which option ran and where a walk ended.
 */
#include "libs/kestrix/command_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "kelm/log.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_support.h"

namespace kestrix {
namespace {

using strings = std::vector<std::string>;

TEST(parse_command_file, cuts_comments_trims_and_splits_at_single_spaces) {
    struct parse_case {
        std::string text;
        strings options;
    };
    // Runs of spaces are not merged, so "-sleep  500" yields an empty option between the two
    // words. Tabs are trimmed at the ends of a line but do not split inside it. A "//" cuts even
    // in the middle of a word: "-re x//y -pe" keeps "-re" and "x", loses "-pe", and the next line
    // starts afresh with "-h".
    const parse_case cases[] = {
        {"-sleep 500 # wait a bit\n", {"-sleep", "500"}},
        {"-sleep  500", {"-sleep", "", "500"}},
        {"\n   \n// only a comment\n# another\n", {}},
        {"-fix\t-pe\n", {"-fix\t-pe"}},
        {"-re a.bin\r\n-pe\r\n", {"-re", "a.bin", "-pe"}},
        {"-re x//y -pe\n-h", {"-re", "x", "-h"}},
        {"\t -h \t", {"-h"}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_command_file(c.text), c.options) << c.text;
}

class command_file_run : public testing::Test {
protected:
    std::string write(const std::string& name, const std::string& content) {
        const std::string path = folder_.file(name);
        kelm::test::write_file(path, content);
        return path;
    }
    kelm::test::temp_dir folder_;
    kelm::test::log_capture capture_;
};

TEST_F(command_file_run, a_failure_inside_ends_the_file_and_makes_the_outer_result_one) {
    const std::string path = write("cfg.txt", "-sleep 1\n-nonsense\n-sleep 2\n");
    // The bad option ends only the file: "-sleep 2" after it is never logged, yet the outer
    // "-sleep 3" still runs. The final 1 shows that a later success does not clear the failure.
    EXPECT_EQ(run_commands({"-run-config", path, "-sleep", "3"}), 1);
    EXPECT_EQ(capture_.texts(), (strings{"-run-config", "Loading config: " + path, "-sleep", "Sleeping for 1 ms",
                                         "Unknown command: -nonsense", "Aborting.", "-sleep", "Sleeping for 3 ms"}));
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(command_file_run, the_once_form_deletes_the_file_before_its_options_run) {
    const std::string path = write("once.txt", "-nonsense");
    EXPECT_EQ(run_commands({"-run-config-once", path}), 1);
    EXPECT_FALSE(std::filesystem::exists(path));
    const strings texts = capture_.texts();
    // Guards the fixed indexes below, which would read past the end of a shorter log.
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(texts[2], "Deleting config file: " + path);
    EXPECT_EQ(texts[3], "Unknown command: -nonsense");
}

TEST_F(command_file_run, a_missing_file_or_a_folder_aborts_the_walk) {
    for (const std::string& path : {folder_.file("missing.txt"), folder_.path()}) {
        // A new capture for each path, because the exact comparison below must not see the errors
        // of the previous pass.
        const kelm::test::log_capture capture;
        EXPECT_EQ(run_commands({"-run-config-once", path, "-sleep", "1"}), 1) << path;
        EXPECT_EQ(capture.texts(kelm::log_level_error), (strings{"Failed to load config file: " + path, "Aborting."}));
        EXPECT_FALSE(capture.contains("Sleeping"));
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder_.path()));
}

TEST_F(command_file_run, a_file_that_runs_itself_ends_at_the_nesting_bound) {
    const std::string path = folder_.file("self.txt");
    // Each run of the file opens one more level of itself, so without the bound the walk would not
    // end.
    write("self.txt", "-run-config " + path + "\n");
    EXPECT_EQ(run_commands({"-run-config", path}), 1);
    EXPECT_TRUE(capture_.contains("Command files nested more than 16 levels: " + path, kelm::log_level_error));
}

TEST_F(command_file_run, the_admin_form_runs_in_process_when_elevated) {
    const kelm::test::scoped_environment_variable elevated("KESTRIX_ELEVATED", "1");
    const std::string path = write("admin.txt", "-sleep 1\n");
    EXPECT_EQ(run_commands({"-run-config-admin-once", path}), 0);
    EXPECT_FALSE(std::filesystem::exists(path));
    // This text would mean that a second process was started for the file.
    EXPECT_FALSE(capture_.contains("Running admin command:"));
    EXPECT_TRUE(capture_.contains("Sleeping for 1 ms"));
}

TEST_F(command_file_run, an_elevated_run_refuses_a_file_that_others_may_write) {
    const kelm::test::scoped_environment_variable elevated("KESTRIX_ELEVATED", "1");
    const std::string path = write("admin.txt", "-sleep 1\n");
    // With add, the existing permission bits stay. The default, replace, would leave the file with
    // the write bit for others alone.
    std::filesystem::permissions(path, std::filesystem::perms::others_write, std::filesystem::perm_options::add);
    EXPECT_EQ(run_commands({"-run-config-admin", path}), 1);
    EXPECT_EQ(capture_.texts(kelm::log_level_error),
              (strings{"Refused the command file " + path + ": others may write it",
                       "Failed to load config file: " + path, "Aborting."}));
    EXPECT_FALSE(capture_.contains("Sleeping"));
}

}  // namespace
}  // namespace kestrix
