/*
 * Writes command files into the private folder under XDG_RUNTIME_DIR, reads them back and checks
 * when either side refuses. Each test gets its own temporary runtime folder and log capture from
 * the fixture, so the user's real folder is not touched.
 */
#include "kelm/system/admin_command_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "kelm/log.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_support.h"

namespace kelm::system {
namespace {

namespace fs = std::filesystem;

class admin_command_file_test : public testing::Test {
protected:
    // Must stay above runtime_variable_, whose initializer uses its path; members are built in the
    // order of declaration.
    test::temp_dir runtime_;
    test::scoped_environment_variable runtime_variable_{"XDG_RUNTIME_DIR", runtime_.path()};
    test::log_capture capture_;
};

TEST_F(admin_command_file_test, written_owner_only_in_the_private_folder_and_read_back) {
    std::string path;
    ASSERT_TRUE(write_admin_command_file("launch_admin.conf", "-unset-mosaic\n", path));
    EXPECT_EQ(path, runtime_.path() + "/kestrix/launch_admin.conf");
    // Compares all permission bits, so any right for the group or others fails the test: the mode
    // must be exactly 0600.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::mask, fs::perms::owner_read | fs::perms::owner_write);
    std::string text;
    ASSERT_TRUE(read_admin_command_file(path, text));
    EXPECT_EQ(text, "-unset-mosaic\n");
    EXPECT_TRUE(capture_.texts(log_level_error).empty());
}

TEST_F(admin_command_file_test, a_file_others_may_write_is_refused_with_the_reason) {
    std::string path;
    ASSERT_TRUE(write_admin_command_file("launch_admin.conf", "-unset-mosaic\n", path));
    fs::permissions(path, fs::perms::others_write, fs::perm_options::add);
    std::string text;
    EXPECT_FALSE(read_admin_command_file(path, text));
    EXPECT_EQ(text, "");
    EXPECT_EQ(capture_.texts(log_level_error),
              std::vector<std::string>{"Refused the command file " + path + ": others may write it"});
}

TEST_F(admin_command_file_test, a_missing_file_is_left_to_the_caller_to_report) {
    std::string text;
    EXPECT_FALSE(read_admin_command_file(runtime_.file("missing.conf"), text));
    EXPECT_TRUE(capture_.texts(log_level_error).empty());
}

TEST_F(admin_command_file_test, an_unusable_private_folder_fails_the_write) {
    const test::scoped_environment_variable runtime_is_a_file("XDG_RUNTIME_DIR", runtime_.file("file"));
    // The variable now names a plain file, so no folder can be made beneath it. The path starts as
    // "stale" to show that a failed write empties it.
    test::write_file(runtime_.file("file"), "");
    std::string path = "stale";
    EXPECT_FALSE(write_admin_command_file("launch_admin.conf", "-pd\n", path));
    EXPECT_EQ(path, "");
    EXPECT_TRUE(capture_.contains("Cannot use the private folder", log_level_error));
}

}  // namespace
}  // namespace kelm::system
