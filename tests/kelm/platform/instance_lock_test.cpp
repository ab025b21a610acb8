#include "kelm/platform/instance_lock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/scoped_environment.h"
#include "tests/support/test_support.h"

namespace kelm::platform {
namespace {

namespace fs = std::filesystem;
using fs::perms;

constexpr const char* lock_name = "{9CDECF8D-8ECB-4DAF-A7DF-B49F82C52CB3}";
constexpr const char* lock_file = "kestrix-{9CDECF8D-8ECB-4DAF-A7DF-B49F82C52CB3}.lock";

// A lock taken here stays held until the test program ends: every case takes it in folders of
// its own, under roots that stand for /run and /tmp, with $XDG_RUNTIME_DIR unset.
class instance_lock_test : public testing::Test {
protected:
    instance_lock_test() { set_instance_lock_roots(run_.path(), temp_.path()); }
    ~instance_lock_test() override { set_instance_lock_roots("", ""); }

    std::string user() const { return std::to_string(::geteuid()); }
    std::string login_folder() const { return run_.path() + "/user/" + user(); }
    std::string made_folder() const { return temp_.path() + "/kestrix-" + user(); }

    // Held now by this process: true; held already: false; with no error either way.
    bool take(const char* why) {
        std::error_code error;
        const bool taken = acquire_instance_lock(lock_name, error);
        EXPECT_FALSE(error) << why << ": " << error.message();
        return taken;
    }

    test::temp_dir run_;
    test::temp_dir temp_;
    test::scoped_environment_variable runtime_{"XDG_RUNTIME_DIR", ""};  // as unset
};

TEST_F(instance_lock_test, without_a_runtime_folder_copies_with_other_temporary_folders_meet_in_one_user_folder) {
    const test::temp_dir first_tmp;
    const test::temp_dir second_tmp;
    {
        const test::scoped_environment_variable tmpdir("TMPDIR", first_tmp.path());
        EXPECT_TRUE(take("first copy"));
    }
    EXPECT_EQ(test::permissions_of(made_folder()), perms::owner_all);
    EXPECT_TRUE(fs::is_regular_file(made_folder() + "/" + lock_file));
    const test::scoped_environment_variable tmpdir("TMPDIR", second_tmp.path());
    EXPECT_FALSE(take("second copy"));
    // A relative value is no runtime folder either.
    const test::scoped_environment_variable relative("XDG_RUNTIME_DIR", "run/user");
    EXPECT_FALSE(take("copy with a relative runtime folder"));
}

TEST_F(instance_lock_test, a_copy_without_the_runtime_variable_meets_one_started_in_the_users_session) {
    fs::create_directories(login_folder());
    fs::permissions(login_folder(), perms::owner_all);
    {
        const test::scoped_environment_variable session("XDG_RUNTIME_DIR", login_folder());
        EXPECT_TRUE(take("copy of the session"));
    }
    EXPECT_FALSE(take("copy without the variable"));
    EXPECT_FALSE(fs::exists(made_folder()));
}

TEST_F(instance_lock_test, a_planted_link_is_refused_and_a_folder_of_ours_is_closed_to_others) {
    const test::temp_dir elsewhere;
    // A link at the login folder's place is passed over; one at the made folder's place refused.
    fs::create_directories(run_.path() + "/user");
    fs::create_directory_symlink(elsewhere.path(), login_folder());
    fs::create_directory_symlink(elsewhere.path(), made_folder());
    std::error_code error;
    EXPECT_FALSE(acquire_instance_lock(lock_name, error));
    EXPECT_TRUE(error);
    EXPECT_TRUE(fs::is_empty(elsewhere.path())) << "nothing is made through the link";

    fs::remove(made_folder());
    fs::create_directory(made_folder());
    fs::permissions(made_folder(), perms::owner_all | perms::group_all | perms::others_all);
    EXPECT_TRUE(take("copy with an open folder of its own"));
    EXPECT_EQ(test::permissions_of(made_folder()), perms::owner_all);
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
}

}  // namespace
}  // namespace kelm::platform
