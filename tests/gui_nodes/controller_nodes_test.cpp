// Two real GUI nodes on one LAN, each with its own X server and simulated machine: the first
// shows the second in its systems table and reboots and shuts it down from the panel after the
// confirmations, and its own machine is left alone. Screenshots land in screenshots/gui_nodes for a look.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/harness/gui_nodes.h"
#include "tests/kelm/socket/net_test_support.h"

namespace {

namespace fs = std::filesystem;
using kelm::test::gui_nodes;

const fs::path screenshots = fs::current_path() / "screenshots" / "gui_nodes";
// The selection toggle of the systems table's first row.
constexpr int own_toggle_x = 81;
constexpr int own_toggle_y = 115;

bool called(const gui_nodes& nodes, size_t node, const std::string& call) {
    const auto calls = nodes.machine_calls(node);
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

TEST(controller_nodes_test, reboot_and_shutdown_reach_the_selected_other_node_after_their_confirmations_and_only_it) {
    fs::create_directories(screenshots);
    gui_nodes nodes(2);
    ASSERT_TRUE(nodes.is_ready());
    ASSERT_TRUE(nodes.start(1)) << nodes.network().log_text(1);
    ASSERT_TRUE(nodes.start(0, gui_nodes::selecting({"node1"}))) << nodes.network().log_text(0);
    kelm::test::x11_window& panel = nodes.window(0);

    // A node always keeps itself selected at start: its own row (the first) is unticked by hand,
    // which the node saves at once (a whole configuration, unlike the one written above).
    const auto unselected_itself = [&] {
        const std::string saved = nodes.network().file_text(0, "qav_kestrix.config");
        return saved.find("<kx_network_id>") != std::string::npos &&
               saved.find("<sys_select_iter>\nnode0\n") == std::string::npos;
    };
    ASSERT_TRUE(kelm::test::wait_until(
        [&] {
            panel.click_at(own_toggle_x, own_toggle_y);
            return kelm::test::wait_until(unselected_itself, 1500);
        },
        60000))
        << nodes.network().file_text(0, "qav_kestrix.config");

    // Until node 0 has heard node 1, a confirmation names no known system and sends nothing.
    const auto answered_by_node1 = [&](int button_x, const std::string& call, const std::string& screenshot) {
        return kelm::test::wait_until(
            [&] {
                panel.click_at(button_x, panel.size().height - 24);
                EXPECT_GT(panel.screenshot((screenshots / screenshot).string()), 1000);
                panel.input().tap(XK_Return);  // Yes
                return kelm::test::wait_until([&] { return called(nodes, 1, call); }, 1500);
            },
            60000);
    };
    // "Reboot System" and "Shutdown System", the last two buttons in the bottom right corner.
    EXPECT_TRUE(answered_by_node1(panel.size().width - 225, "reboot", "reboot_confirmation.png"))
        << nodes.network().log_text(0) << nodes.network().log_text(1);
    EXPECT_TRUE(answered_by_node1(panel.size().width - 80, "shutdown", "shutdown_confirmation.png"))
        << nodes.network().log_text(0) << nodes.network().log_text(1);
    EXPECT_GT(panel.screenshot((screenshots / "node0_panel.png").string()), 1000);
    EXPECT_GT(nodes.window(1).screenshot((screenshots / "node1_panel.png").string()), 1000);
    EXPECT_FALSE(called(nodes, 0, "reboot") || called(nodes, 0, "shutdown")) << "the node acted on its own machine";
}

}  // namespace
