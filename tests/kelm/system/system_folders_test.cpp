/*
 * Tests the lookups of the program's own path, the user's folders, drives and volume labels, the
 * computer name and environment variables. The folder test steers the code through HOME,
 * XDG_CONFIG_HOME and a user-dirs.dirs file in a temporary folder, so its results do not depend on
 * the account that runs it.
 */
#include "kelm/system/system_folders.h"

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace kelm::system {
namespace {
namespace fs = std::filesystem;

// Null removes the variable, which is not the same as setting it empty. The 1 lets setenv replace
// the value left by the case before.
void set_or_unset(const char* name, const std::string* value) {
    value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
}

TEST(system_folders, the_program_knows_its_own_path_and_folder) {
    const std::string path = get_executable_path();
    EXPECT_TRUE(fs::path(path).is_absolute());
    // The name of the test binary is part of the check, so renaming the build target means
    // changing it here too.
    EXPECT_EQ(fs::path(path).filename(), "kelm_system_system_folders_test");
    EXPECT_EQ(get_executable_directory(), fs::path(path).parent_path().string());
}

TEST(system_folders, user_folders_follow_the_xdg_rules) {
    test::temp_dir dir;
    const std::string home = dir.path() + "/home";
    const std::string config = dir.path() + "/config";
    fs::create_directories(config);
    // One entry starts with $HOME and one is absolute, so the first must be expanded and the
    // second taken as it is.
    test::write_file(config + "/user-dirs.dirs",
                     "# written by xdg-user-dirs-update\n"
                     "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                     "XDG_DOWNLOAD_DIR=\"/data/incoming\"\n");
    const std::string relative = "relative/config";
    struct case_t {
        const std::string* config_home;
        std::string desktop, downloads, startup;
    };
    // Without a usable XDG_CONFIG_HOME the code falls back to .config under HOME. No
    // user-dirs.dirs exists there, so the default names Desktop and Downloads apply.
    const case_t cases[] = {
        {&config, home + "/Schreibtisch", "/data/incoming", config + "/autostart"},
        {nullptr, home + "/Desktop", home + "/Downloads", home + "/.config/autostart"},
        {&relative, home + "/Desktop", home + "/Downloads", home + "/.config/autostart"},  // ignored
    };
    ::setenv("HOME", home.c_str(), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.startup);
        set_or_unset("XDG_CONFIG_HOME", c.config_home);
        EXPECT_EQ(get_desktop_folder(), c.desktop);
        EXPECT_EQ(get_downloads_folder(), c.downloads);
        EXPECT_EQ(get_startup_folder(), c.startup);
    }
    // The test only builds this path as a string, so a folder found here could only come from the
    // lookups.
    EXPECT_FALSE(fs::exists(home));  // nothing is created
}

TEST(system_folders, current_folder_drive_and_volumes) {
    EXPECT_EQ(get_current_directory(), fs::current_path().string());
    EXPECT_EQ(get_current_drive(), "/");
    EXPECT_EQ(get_logical_drives(), std::vector<std::string>{"/"});

    test::temp_dir dir;
    test::write_file(dir.file("f"), "x");
    EXPECT_EQ(get_volume_label(dir.path()), "");  // a folder, but no mount point
    EXPECT_EQ(get_volume_label(dir.file("f")), "");
    EXPECT_EQ(get_volume_label(dir.file("absent")), "");
}

TEST(system_folders, computer_name_and_environment) {
    EXPECT_FALSE(get_computer_name().empty());
    ::setenv("KESTRIX_TEST_VARIABLE", "value with blanks", 1);
    EXPECT_EQ(get_environment_variable("KESTRIX_TEST_VARIABLE"), "value with blanks");
    ::unsetenv("KESTRIX_TEST_VARIABLE");
    EXPECT_EQ(get_environment_variable("KESTRIX_TEST_VARIABLE"), "");
}

}  // namespace
}  // namespace kelm::system
