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

namespace {

namespace fs = std::filesystem;
using kelm::test::gui_nodes;
constexpr auto tag = &gui_nodes::entry;

const fs::path screenshots = fs::current_path() / "screenshots" / "gui_nodes";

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

}  // namespace
