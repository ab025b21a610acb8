/*
 * Runs the private-folder and private-file calls against real files in a temporary directory,
 * which the fixture makes for each test and names in XDG_RUNTIME_DIR. Some tests check where the
 * folder is placed and which mode it ends with, one checks what a write leaves behind, and the
 * others give the reader files of differing mode, type and owner and compare the fault it returns.
 * Cases that need a second user hand a path over through chown and skip the rest when that fails.
 */
#include "kelm/platform/private_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "kelm/platform/process.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_support.h"

namespace kelm::platform {
namespace {

namespace fs = std::filesystem;
using fs::perms;

// Digits, because chown takes a number even where no account has it, and the same text can then
// stand in PKEXEC_UID.
constexpr const char* nobody = "65534";

// Hands the file to another user through chown(1); false when we may not (not root).
bool give_away(const std::string& path) {
    process_start start;
    start.arguments = {"chown", nobody, path};
    int32_t status = -1;
    // Two things must hold: run_process returned no error, and chown itself ended with 0. The -1
    // above keeps an unwritten status from passing as success.
    return !run_process(start, status) && status == 0;
}

class private_file_test : public testing::Test {
protected:
    std::string runtime_folder() const { return runtime_.path() + "/kestrix"; }

    // Must stay above runtime_variable_, whose initialiser takes this folder's path; members are
    // built in order of declaration.
    test::temp_dir runtime_;
    test::scoped_environment_variable runtime_variable_{"XDG_RUNTIME_DIR", runtime_.path()};
};

TEST_F(private_file_test, the_folder_is_made_for_its_user_alone) {
    std::string path;
    ASSERT_FALSE(private_folder(path));
    EXPECT_EQ(path, runtime_folder());
    EXPECT_EQ(test::permissions_of(path), perms::owner_all);

    // Mode 0741 on the folder that now exists: the second call has to bring it back to 0700, not
    // just find it there.
    fs::permissions(path, perms::owner_all | perms::group_read | perms::others_exec);
    ASSERT_FALSE(private_folder(path));
    EXPECT_EQ(test::permissions_of(path), perms::owner_all) << "an existing folder of ours is closed to others";
}

TEST_F(private_file_test, a_link_or_another_users_folder_is_refused) {
    const test::temp_dir elsewhere;
    // Mode 0750 differs from the 0700 a private folder gets, so following the link and tightening
    // its target would show in the check below.
    fs::permissions(elsewhere.path(), perms::owner_all | perms::group_read | perms::group_exec);
    fs::create_directory_symlink(elsewhere.path(), runtime_folder());
    std::string path;
    EXPECT_TRUE(private_folder(path));
    EXPECT_EQ(test::permissions_of(elsewhere.path()), perms::owner_all | perms::group_read | perms::group_exec)
        << "the link's target is left alone";

    // Removes the link itself, not the directory it points to, which frees the name for a real
    // directory.
    fs::remove(runtime_folder());
    fs::create_directory(runtime_folder());
    if (!give_away(runtime_folder())) GTEST_SKIP() << "only root can make another user's folder";
    EXPECT_EQ(private_folder(path), std::errc::permission_denied);
}

TEST_F(private_file_test, without_a_runtime_folder_it_lies_in_the_data_home) {
    const test::temp_dir data;
    const test::scoped_environment_variable data_home("XDG_DATA_HOME", data.path());
    // Hides the fixture's absolute path behind a relative one. The expected path shows that a
    // relative value is passed over, not resolved against the current directory.
    const test::scoped_environment_variable relative_runtime("XDG_RUNTIME_DIR", "run/user");
    std::string path;
    ASSERT_FALSE(private_folder(path));
    EXPECT_EQ(path, data.path() + "/kestrix/private");
    EXPECT_EQ(test::permissions_of(path), perms::owner_all);
}

TEST_F(private_file_test, a_written_file_is_owner_only_and_replaces_a_link_without_following_it) {
    std::string folder;
    ASSERT_FALSE(private_folder(folder));
    const std::string path = folder + "/commands.conf";
    const std::string target = runtime_.file("target.txt");
    test::write_file(target, "untouched");
    fs::create_symlink(target, path);

    ASSERT_FALSE(write_private_file(path, "-unset-mosaic\n"));
    EXPECT_FALSE(fs::is_symlink(path));
    EXPECT_EQ(test::read_file(path), "-unset-mosaic\n");
    EXPECT_EQ(test::permissions_of(path), perms::owner_read | perms::owner_write);
    EXPECT_EQ(test::read_file(target), "untouched");

    // Mode 0777 on the file already there: the second write must end at 0600 again, so the old
    // file's mode may not carry over.
    fs::permissions(path, perms::all);
    ASSERT_FALSE(write_private_file(path, "again"));
    EXPECT_EQ(test::permissions_of(path), perms::owner_read | perms::owner_write);
}

TEST_F(private_file_test, only_a_file_of_the_user_that_nobody_else_may_write_is_read) {
    struct read_case {
        const char* name;
        perms mode;
        private_file_fault fault;
    };
    // The modes are 0600, 0644, 0620 and 0602. Reading by others is no fault; a write bit for
    // group or others is.
    const read_case cases[] = {
        {"own", perms::owner_read | perms::owner_write, private_file_fault::none},
        {"readable by all", perms::owner_read | perms::owner_write | perms::group_read | perms::others_read,
         private_file_fault::none},
        {"group writable", perms::owner_read | perms::owner_write | perms::group_write,
         private_file_fault::writable_by_others},
        {"world writable", perms::owner_read | perms::owner_write | perms::others_write,
         private_file_fault::writable_by_others},
    };
    for (const auto& c : cases) {
        const std::string path = runtime_.file(c.name);
        test::write_file(path, "-pd\n");
        fs::permissions(path, c.mode);
        std::string text;
        std::error_code error;
        EXPECT_EQ(read_private_file(path, text, error), c.fault) << c.name;
        // The string is new in each round, so an empty one after a fault shows that none of the
        // refused file's content was handed out.
        EXPECT_EQ(text, c.fault == private_file_fault::none ? "-pd\n" : "") << c.name;
    }
}

TEST_F(private_file_test, what_is_no_readable_file_is_refused_without_blocking) {
    std::string text;
    std::error_code error;
    EXPECT_EQ(read_private_file(runtime_.file("missing"), text, error), private_file_fault::unreadable);
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
    // A directory exists and can be opened for reading on Linux, so it needs a fault of its own,
    // apart from unreadable.
    EXPECT_EQ(read_private_file(runtime_.path(), text, error), private_file_fault::not_a_file);

    // Opening a pipe for reading normally waits for a writer. None ever comes here, so a blocking
    // open would hang the test instead of failing it.
    process_start mkfifo;
    mkfifo.arguments = {"mkfifo", runtime_.file("pipe")};
    int32_t status = -1;
    ASSERT_FALSE(run_process(mkfifo, status));
    ASSERT_EQ(status, 0);
    EXPECT_EQ(read_private_file(runtime_.file("pipe"), text, error), private_file_fault::not_a_file);
}

TEST_F(private_file_test, another_users_file_is_read_only_for_the_user_who_asked_for_elevation) {
    const std::string path = runtime_.file("foreign.conf");
    test::write_file(path, "-pd\n");
    if (!give_away(path)) GTEST_SKIP() << "only root can make another user's file";
    std::string text;
    std::error_code error;
    EXPECT_EQ(read_private_file(path, text, error), private_file_fault::foreign_owner);
    {
        // A user id that does not own the file changes nothing. The inner scope ends this setting
        // before the next one is made.
        const test::scoped_environment_variable other("PKEXEC_UID", "1000");
        EXPECT_EQ(read_private_file(path, text, error), private_file_fault::foreign_owner);
    }
    // Now PKEXEC_UID equals the file's owner, 65534, and the same file with the same mode is
    // accepted.
    const test::scoped_environment_variable asked_by("PKEXEC_UID", nobody);
    EXPECT_EQ(read_private_file(path, text, error), private_file_fault::none);
    EXPECT_EQ(text, "-pd\n");
}

}  // namespace
}  // namespace kelm::platform
