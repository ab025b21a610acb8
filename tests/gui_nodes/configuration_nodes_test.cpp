// Two real GUI nodes and a headless one on one LAN: the first applies its project, target
// arguments and start options to the second from the System Configuration dialog; the second
// saves them in its configuration file and announces them, as the headless node reports.
// Screenshots land in screenshots/gui_nodes for a look.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/harness/gui_nodes.h"
#include "tests/kelm/socket/net_test_support.h"
#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;
using kelm::test::gui_nodes;
constexpr auto tag = &gui_nodes::entry;

const fs::path screenshots = fs::current_path() / "screenshots" / "gui_nodes";
// Points of the System Configuration dialog, from the main window's middle: its tab row, the
// "Network Configuration" tab, and that page's multicast address field.
constexpr int tab_row_y = -197;
constexpr int network_tab_x = -242;
constexpr int address_x = -200;
constexpr int address_y = -139;

// Whether the main window shows the warning line above the systems table: a red frame.
bool shows_warning_line(kelm::test::x11_window& window) {
    const kelm::test::x11_picture line = window.area(60, 56, 140, 20);
    int red = 0;
    for (int y = 0; y < line.height; ++y)
        for (int x = 0; x < line.width; ++x) {
            const uint8_t* pixel = line.pixel(x, y);
            red += pixel[0] > 150 && pixel[1] < 90 && pixel[2] < 90;
        }
    return red > 20;
}

TEST(configuration_nodes_test, a_node_applies_its_project_arguments_and_start_options_to_another) {
    fs::create_directories(screenshots);
    gui_nodes nodes(3);
    ASSERT_TRUE(nodes.is_ready());
    ASSERT_TRUE(nodes.start(1)) << nodes.network().log_text(1);
    const std::string arguments = "-no_splash -subnet 10.77.0.0";
    const std::string configuration = "<nm>\n" + tag("sys_select_iter", "node1") + tag("ls_target_workspace", "tour") +
                                      tag("target_arguments", arguments) + tag("auto_run_target_ui_state", "1") +
                                      tag("auto_run_local_target_timeout", "4000") +
                                      tag("quit_local_target_timeout", "7000") + "</nm>\n";
    ASSERT_TRUE(nodes.start(0, configuration)) << nodes.network().log_text(0);
    ASSERT_TRUE(nodes.network().start_node(2)) << nodes.network().log_text(2);
    kelm::test::x11_window& panel = nodes.window(0);

    // Alt+C opens the dialog on its first tab; Enter is Apply. Until node 0 has heard node 1,
    // Apply reaches node 0 alone: it is tried again.
    const auto saved = [&] {
        const std::string text = nodes.network().file_text(1, "qav_kestrix.config");
        return text.find(tag("ls_target_workspace", "tour")) != std::string::npos &&
               text.find(tag("ls_target_arguments", arguments)) != std::string::npos &&
               text.find(tag("auto_run_local_target", "1")) != std::string::npos &&
               text.find(tag("auto_run_local_target_timeout", "4000")) != std::string::npos &&
               text.find(tag("quit_local_target_timeout", "7000")) != std::string::npos;
    };
    bool shot = false;
    const bool applied = kelm::test::wait_until(
        [&] {
            panel.press_with(XK_Alt_L, XK_c);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            if (!shot) shot = panel.screenshot((screenshots / "configuration_dialog.png").string()) > 1000;
            panel.input().tap(XK_Return);
            return kelm::test::wait_until(saved, 3000);
        },
        90000);
    EXPECT_TRUE(applied) << nodes.network().file_text(1, "qav_kestrix.config") << nodes.network().log_text(0);
    EXPECT_TRUE(shot);

    // Node 1's next announcements carry what it took (the project only with a target version,
    // which these nodes have not installed).
    const bool announced = kelm::test::wait_until(
        [&] {
            const auto status = nodes.network().status(2);
            const auto found = status.systems.find("node1");
            return found != status.systems.end() && found->second.target_args == arguments &&
                   found->second.auto_run_target &&
                   found->second.auto_run_target_timeout == 4000 && found->second.quit_target_timeout == 7000;
        },
        30000);
    EXPECT_TRUE(announced) << nodes.network().file_text(2, "status");
    EXPECT_GT(nodes.window(1).screenshot((screenshots / "configured_node1_panel.png").string()), 1000);
}

// A folder that holds a file stands where the first node's configuration goes: the written file
// cannot replace it. A change of the selection saves, and the node says that it could not above
// its table; the second node, which saved, shows no such line.
TEST(configuration_nodes_test, a_node_that_cannot_save_its_configuration_shows_the_warning) {
    fs::create_directories(screenshots);
    gui_nodes nodes(2);
    ASSERT_TRUE(nodes.is_ready());
    ASSERT_TRUE(nodes.start(1)) << nodes.network().log_text(1);
    fs::create_directories(nodes.network().file_path(0, "qav_kestrix.config"));
    kelm::test::write_file(nodes.network().file_path(0, "qav_kestrix.config/kept"), "x");
    ASSERT_TRUE(nodes.start(0)) << nodes.network().log_text(0);
    EXPECT_TRUE(kelm::test::wait_until(
        [&] {
            nodes.toggle_own_row(0);
            return kelm::test::wait_until(
                [&] { return nodes.network().log_text(0).find("Failed to save the configuration") != std::string::npos; },
                1500);
        },
        60000))
        << nodes.network().log_text(0);
    EXPECT_TRUE(kelm::test::wait_until([&] { return shows_warning_line(nodes.window(0)); }, 30000));
    EXPECT_GT(nodes.window(0).screenshot((screenshots / "configuration_not_saved.png").string()), 1000);
    EXPECT_FALSE(shows_warning_line(nodes.window(1)));
    EXPECT_FALSE(fs::exists(nodes.network().file_path(0, "__tmp_qav_kestrix.config")));
}

// The first node moves itself and the second to another multicast group: its own edit takes
// effect on it at once, as Apply does on the second, and the two keep hearing each other well
// past the 5 s after which a silent system is dropped.
TEST(configuration_nodes_test, a_node_that_moves_itself_and_another_to_a_new_group_keeps_hearing_it) {
    fs::create_directories(screenshots);
    gui_nodes nodes(2);
    ASSERT_TRUE(nodes.is_ready());
    ASSERT_TRUE(nodes.start(1)) << nodes.network().log_text(1);
    ASSERT_TRUE(nodes.start(0, gui_nodes::selecting({"node1"}))) << nodes.network().log_text(0);
    ASSERT_TRUE(nodes.unselect_itself(0)) << nodes.network().file_text(0, "qav_kestrix.config");
    const auto both_heard = [&] { return nodes.shown_rows(0) == 2 && nodes.shown_rows(1) == 2; };
    ASSERT_TRUE(kelm::test::wait_until(both_heard, 60000));

    kelm::test::x11_window& panel = nodes.window(0);
    const auto click = [&](int x, int y) {
        const auto size = panel.size();
        panel.click_at(size.width / 2 + x, size.height / 2 + y);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    };
    panel.press_with(XK_Alt_L, XK_c);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    click(network_tab_x, tab_row_y);
    EXPECT_GT(panel.screenshot((screenshots / "multicast_network_page.png").string()), 1000);
    click(address_x, address_y);  // the address field, its text selected
    for (const KeySym key : {XK_2, XK_3, XK_9, XK_period, XK_7, XK_period, XK_7, XK_period, XK_7})
        panel.input().tap(key);
    click(address_x, address_y + 60);  // the page beside the field takes the focus: the text counts
    EXPECT_GT(panel.screenshot((screenshots / "multicast_group_typed.png").string()), 1000);
    const std::string moved = tag("kx_multicast_address", "239.7.7.7");
    ASSERT_TRUE(kelm::test::wait_until(
        [&] { return nodes.network().file_text(0, "qav_kestrix.config").find(moved) != std::string::npos; }, 10000))
        << nodes.network().file_text(0, "qav_kestrix.config");
    panel.input().tap(XK_Return);  // Apply
    ASSERT_TRUE(kelm::test::wait_until(
        [&] { return nodes.network().file_text(1, "qav_kestrix.config").find(moved) != std::string::npos; }, 30000))
        << nodes.network().file_text(1, "qav_kestrix.config");
    // Left on the old group, the first node would have dropped the second (and it the first) for
    // good by now; the tables flicker while they take the change, so they are read afterwards.
    std::this_thread::sleep_for(std::chrono::seconds(12));
    EXPECT_TRUE(kelm::test::wait_until(both_heard, 5000)) << nodes.network().log_text(0) << nodes.network().log_text(1);
    EXPECT_GT(panel.screenshot((screenshots / "multicast_moved_together.png").string()), 1000);
}

}  // namespace
