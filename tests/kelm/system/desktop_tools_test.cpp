/*
 * Exercises the taskbar, shortcut, display scale, modifier key and cursor functions without a real
 * desktop. The taskbar fixture and the first scale test without a display use a machine simulated
 * by a JSON file that an environment variable names, while desktop_test installs a fake backend,
 * sets its fields and reads back what the calls did to it. Both the variable and the backend
 * belong to the whole process, so each test has to withdraw its own for the tests without a
 * display to hold.
 */
#include "kelm/system/desktop_tools.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "kelm/log.h"
#include "kelm/platform/desktop.h"
#include "kelm/platform/simulated_machine.h"
#include "kelm/platform/taskbar.h"
#include "kelm/system/registry.h"
#include "tests/support/fake_desktop.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_support.h"

namespace kelm::system {
namespace {

using scoped_variable = test::scoped_environment_variable;
constexpr const char* explorer_advanced = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";

class taskbar_test : public testing::Test {
protected:
    // Declared first because both variables take paths from it; it is also destroyed last, after
    // they are gone.
    test::temp_dir directory_;
    scoped_variable registry_{"KESTRIX_REGISTRY_DIR", directory_.file("registry")};
    scoped_variable machine_{"KESTRIX_SIMULATED_MACHINE", directory_.file("machine.json")};
    void SetUp() override { test::write_file(directory_.file("machine.json"), "{}"); }
};

TEST_F(taskbar_test, hide_turns_the_setting_off_and_show_leaves_it_off) {
    ASSERT_TRUE(create_registry_key(explorer_advanced, hkcu));
    ASSERT_TRUE(set_registry_value(explorer_advanced, "MMTaskbarEnabled", uint32_t{1}, hkcu));
    EXPECT_EQ(platform::is_taskbar_visible(), true);

    hide_taskbar();
    std::string setting;
    EXPECT_EQ(platform::is_taskbar_visible(), false);
    ASSERT_TRUE(get_registry_value(explorer_advanced, "MMTaskbarEnabled", setting, hkcu));
    // The value comes back as raw bytes: a 32-bit 0 is four null bytes. The length is given
    // explicitly because a literal would end at its first null.
    EXPECT_EQ(setting, std::string(4, '\0'));

    show_taskbar();
    EXPECT_EQ(platform::is_taskbar_visible(), true);
    ASSERT_TRUE(get_registry_value(explorer_advanced, "MMTaskbarEnabled", setting, hkcu));
    EXPECT_EQ(setting, std::string(4, '\0'));
    EXPECT_EQ(platform::simulated_machine(directory_.file("machine.json")).call_log(),
              (std::vector<std::string>{"hide_taskbar", "show_taskbar"}));
}

// The registry folder starts out empty here. Hiding must work without the key and must not create
// it as a side effect.
TEST_F(taskbar_test, hide_does_not_make_the_explorer_key) {
    hide_taskbar();
    std::set<std::string> keys;
    EXPECT_FALSE(get_registry_sub_keys("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer", keys));
    EXPECT_EQ(platform::is_taskbar_visible(), false);
}

TEST_F(taskbar_test, a_damaged_machine_file_is_reported_and_kept) {
    // The JSON breaks off in the middle. The file must keep these exact bytes, so that a failed
    // change does not overwrite what a user could still repair.
    test::write_file(directory_.file("machine.json"), "{\"machine\": ");
    const test::log_capture log;
    hide_taskbar();
    EXPECT_TRUE(log.contains("Cannot hide the taskbar: ", log_level_error));
    EXPECT_EQ(test::read_file(directory_.file("machine.json")), "{\"machine\": ");
}

TEST(taskbar_without_machine, there_is_no_taskbar_to_hide) {
    unsetenv("KESTRIX_SIMULATED_MACHINE");
    const test::log_capture log;
    show_taskbar();
    EXPECT_EQ(log.texts(), std::vector<std::string>{"There is no taskbar to show."});
    // No value means that there is no taskbar to ask about, which differs from false for a hidden
    // one.
    EXPECT_EQ(platform::is_taskbar_visible(), std::nullopt);
}

TEST(create_shortcut_test, writes_a_desktop_entry_that_starts_the_target_as_one_argument) {
    const test::temp_dir directory;
    const std::string shortcut = directory.file("QAV Kestrix.desktop");
    ASSERT_TRUE(create_shortcut(shortcut, "/opt/QAV Kestrix/kestrix \"$(rm -rf ~)\" 100%",
                                "Starts the node agent\nat log-in"));
    // The target passes through two layers of escaping. Inside the quoted argument a quote or
    // dollar sign gets a backslash, and the entry's string rules then double that backslash. The
    // percent sign is doubled because a single one starts a field code. The line break in the
    // comment becomes \n, so it cannot begin a new key.
    EXPECT_EQ(test::read_file(shortcut),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=QAV Kestrix\n"
              "Comment=Starts the node agent\\nat log-in\n"
              "Exec=\"/opt/QAV Kestrix/kestrix \\\\\"\\\\$(rm -rf ~)\\\\\" 100%%\"\n");

    ASSERT_TRUE(create_shortcut(shortcut, "/opt/kestrix/kestrix", ""));
    EXPECT_NE(test::read_file(shortcut).find("\nExec=/opt/kestrix/kestrix\n"), std::string::npos);
    // The parent folder is missing, and create_shortcut does not make it.
    EXPECT_FALSE(create_shortcut(directory.file("missing/kestrix.desktop"), "/opt/kestrix/kestrix", ""));
}

class desktop_test : public testing::Test {
protected:
    // desktop_ already exists here although it is declared further down, since member initializers
    // run before the constructor's body.
    desktop_test() { platform::set_desktop_backend(desktop_); }
    ~desktop_test() override { platform::set_desktop_backend(nullptr); }

    std::shared_ptr<test::fake_desktop> desktop_ = std::make_shared<test::fake_desktop>();
};

TEST_F(desktop_test, scale_is_the_density_over_96) {
    for (const auto& [dpi, scale] : {std::pair{96, 1.0f}, std::pair{120, 1.25f}, std::pair{144, 1.5f}}) {
        desktop_->dpi = dpi;
        EXPECT_FLOAT_EQ(get_dpi_scale(), scale) << dpi;
    }
}

TEST_F(desktop_test, modifier_keys_come_from_the_desktop) {
    desktop_->keys = {true, false, true};
    EXPECT_EQ(get_key_modifier_state(), (key_modifier_state{true, false, true}));
}

TEST_F(desktop_test, hiding_or_showing_twice_changes_nothing_more) {
    cursor_tools& cursor = cursor_tools::instance();
    // The cursor is visible while the count is 0 or more, so hiding has to go from 2 down to -1.
    // If a second hide went lower still, one show would no longer bring the cursor back.
    desktop_->count = 2;  // shown by several callers
    cursor.hide_cursor();
    EXPECT_EQ(desktop_->count, -1);
    const int32_t changes = desktop_->changes;
    cursor.hide_cursor();
    EXPECT_EQ(desktop_->changes, changes);

    cursor.show_cursor();
    EXPECT_EQ(desktop_->count, 0);
    cursor.show_cursor();
    // Only the step from -1 to 0 counts as a change; the second show finds the cursor visible.
    EXPECT_EQ(desktop_->changes, changes + 1);
}

TEST_F(desktop_test, only_system_cursors_are_set) {
    struct row {
        int32_t id;
        int32_t expected;
    };
    // 32517 and 32647 lie between accepted ids, so a plain range check would not do. An id that is
    // not accepted reaches the desktop as 0.
    for (const row row : {row{32512, 32512}, row{32644, 32644}, row{32651, 32651}, row{32647, 0}, row{32517, 0},
                          row{101, 0}}) {
        cursor_tools::instance().set_cursor_shape(row.id);
        EXPECT_EQ(desktop_->shapes.back(), row.expected) << row.id;
    }
    cursor_tools::instance().set_cursor_position(10, 20, 3);
    EXPECT_EQ(desktop_->position, std::make_tuple(10, 20, 3u));
}

TEST(desktop_without_display, scale_is_the_simulated_machines_step) {
    const test::temp_dir directory;
    const scoped_variable machine("KESTRIX_SIMULATED_MACHINE", directory.file("machine.json"));
    struct row {
        const char* dpi;
        float scale;
    };
    // The override is an offset from the recommended index: 2 - 1 = 1 selects 1.25, while 2 alone
    // selects 1.5. An offset of -3 without a recommended index would fall below the first step and
    // gives 1.0.
    for (const row row : {row{R"({"recommended_index": 2, "override": -1})", 1.25f},
                          row{R"({"recommended_index": 2})", 1.5f}, row{R"({"recommended_index": 8})", 3.5f},
                          row{R"({"override": -3})", 1.0f}, row{"{}", 1.0f}}) {
        test::write_file(directory.file("machine.json"), std::string(R"({"display": {"dpi": )") + row.dpi + "}}");
        EXPECT_FLOAT_EQ(get_dpi_scale(), row.scale) << row.dpi;
    }
    // A machine file that cannot be read: 100 %.
    test::write_file(directory.file("machine.json"), "{\"display\": ");
    EXPECT_FLOAT_EQ(get_dpi_scale(), 1.0f);
}

TEST(desktop_without_display, answers_for_no_display) {
    EXPECT_FLOAT_EQ(get_dpi_scale(), 1.0f);
    EXPECT_EQ(get_key_modifier_state(), key_modifier_state{});
    // Even without a display the cursor state is remembered between calls, so the test shows the
    // cursor again before it ends.
    cursor_tools::instance().hide_cursor();
    EXPECT_FALSE(platform::get_desktop_backend()->is_cursor_showing());
    cursor_tools::instance().show_cursor();
    EXPECT_TRUE(platform::get_desktop_backend()->is_cursor_showing());
}

}  // namespace
}  // namespace kelm::system
