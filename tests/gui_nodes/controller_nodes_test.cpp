// Two real GUI nodes on one LAN, each with its own X server and simulated machine: the first
// shows the second in its systems table and reboots it from the panel after the confirmation,
// and its own machine is left alone. Screenshots land in screenshots/gui_nodes for a look.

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

TEST(controller_nodes_test, a_node_reboots_the_selected_other_node_after_its_confirmation) {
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

    // "Reboot System", third of the four buttons in the bottom right corner.
    const int reboot_button_x = panel.size().width - 225;
    const int reboot_button_y = panel.size().height - 24;
    // Until node 0 has heard node 1, the confirmation names no known system and sends nothing.
    const bool rebooted = kelm::test::wait_until(
        [&] {
            panel.click_at(reboot_button_x, reboot_button_y);
            EXPECT_GT(panel.screenshot((screenshots / "reboot_confirmation.png").string()), 1000);
            panel.input().tap(XK_Return);  // Yes
            return kelm::test::wait_until([&] { return called(nodes, 1, "reboot"); }, 1500);
        },
        60000);
    EXPECT_TRUE(rebooted) << nodes.network().log_text(0) << nodes.network().log_text(1);
    EXPECT_GT(panel.screenshot((screenshots / "node0_panel.png").string()), 1000);
    EXPECT_GT(nodes.window(1).screenshot((screenshots / "node1_panel.png").string()), 1000);
    EXPECT_FALSE(called(nodes, 0, "reboot")) << "the node rebooted itself";
}

}  // namespace
