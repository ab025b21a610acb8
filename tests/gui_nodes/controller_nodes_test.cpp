// Two real GUI nodes on one LAN, each with its own X server and simulated machine: the first
// shows the second in its systems table; from the panel, after the confirmations, it restarts and
// quits the second's target (a fake one installed there) and reboots and shuts the second down,
// and its own machine is left alone. Screenshots land in screenshots/gui_nodes for a look.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "kelm/platform/host.h"
#include "kelm/platform/json.h"
#include "kelm/product_version_info.h"
#include "kelm/system/installed_products.h"
#include "tests/harness/gui_nodes.h"
#include "tests/kelm/socket/net_test_support.h"
#include "tests/support/test_paths.h"

namespace {

namespace fs = std::filesystem;
using kelm::test::gui_nodes;

const fs::path screenshots = fs::current_path() / "screenshots" / "gui_nodes";

// The fake target installed on the node as the one product there, which makes it the node's
// target; its path. It takes the agent's requests on the agent's own ports.
std::string install_fake_target(gui_nodes& nodes, size_t node) {
    kelm::product_version_info version;
    version.parse_file_name("showtarget_v_1_3_5_show");
    const std::string folder = nodes.network().file_path(node, "install/showtarget 1.3.5");
    const std::string executable = folder + "/bin64/showtarget_v_1_3_5_show_x64.exe";
    fs::create_directories(folder + "/bin64");
    fs::copy_file(kelm::test::fake_target_binary(), executable);
    const nlohmann::json machine = {{kelm::system::get_version_registry_key(version), {{"InstallDir", folder}}}};
    fs::create_directories(nodes.network().file_path(node, "registry"));
    kelm::test::write_file(nodes.network().file_path(node, "registry/HKEY_LOCAL_MACHINE.json"), machine.dump(2));
    kelm::test::write_file(nodes.network().file_path(node, "registry/HKEY_CURRENT_USER.json"), "{}");
    return executable;
}

size_t lines_of(const std::string& path) {
    const std::string text = fs::exists(path) ? kelm::test::read_file(path) : std::string();
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

bool called(const gui_nodes& nodes, size_t node, const std::string& call) {
    const auto calls = nodes.machine_calls(node);
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

TEST(controller_nodes_test, the_panels_actions_reach_the_selected_other_node_after_their_confirmations_and_only_it) {
    fs::create_directories(screenshots);
    gui_nodes nodes(2);
    ASSERT_TRUE(nodes.is_ready());
    const std::string target = install_fake_target(nodes, 1);
    const std::string fake_target_link =
        "KESTRIX_FAKE_TARGET=56503 56504 " + std::to_string(kelm::platform::process_id());
    ASSERT_TRUE(nodes.start(1, {}, {fake_target_link})) << nodes.network().log_text(1);
    ASSERT_TRUE(nodes.start(0, gui_nodes::selecting({"node1"}))) << nodes.network().log_text(0);
    kelm::test::x11_window& panel = nodes.window(0);

    ASSERT_TRUE(nodes.unselect_itself(0)) << nodes.network().file_text(0, "qav_kestrix.config");

    // Until node 0 has heard node 1, a confirmation names no known system and sends nothing.
    const auto answered_by_node1 = [&](const std::function<void()>& ask, const std::function<bool()>& done,
                                       const std::string& screenshot) {
        return kelm::test::wait_until(
            [&] {
                ask();
                EXPECT_GT(panel.screenshot((screenshots / screenshot).string()), 1000);
                panel.input().tap(XK_Return);  // Yes
                return kelm::test::wait_until(done, 3000);
            },
            60000);
    };
    const auto button = [&](int from_right) {
        return [&panel, from_right] { panel.click_at(panel.size().width - from_right, panel.size().height - 24); };
    };

    // Alt+R restarts the target: none runs, so it is started; Alt+Q asks it to quit.
    EXPECT_TRUE(answered_by_node1([&] { panel.press_with(XK_Alt_L, XK_r); },
                                  [&] { return fs::exists(target + ".arguments"); }, "restart_confirmation.png"))
        << nodes.network().log_text(1);
    EXPECT_TRUE(answered_by_node1([&] { panel.press_with(XK_Alt_L, XK_q); },
                                  [&] { return lines_of(target + ".quits") == 1; }, "quit_confirmation.png"))
        << nodes.network().log_text(1);
    // "Reboot System" and "Shutdown System", the last two buttons in the bottom right corner.
    EXPECT_TRUE(answered_by_node1(button(225), [&] { return called(nodes, 1, "reboot"); }, "reboot_confirmation.png"))
        << nodes.network().log_text(0) << nodes.network().log_text(1);
    EXPECT_TRUE(
        answered_by_node1(button(80), [&] { return called(nodes, 1, "shutdown"); }, "shutdown_confirmation.png"))
        << nodes.network().log_text(0) << nodes.network().log_text(1);
    EXPECT_GT(panel.screenshot((screenshots / "node0_panel.png").string()), 1000);
    EXPECT_GT(nodes.window(1).screenshot((screenshots / "node1_panel.png").string()), 1000);
    EXPECT_FALSE(called(nodes, 0, "reboot") || called(nodes, 0, "shutdown")) << "the node acted on its own machine";
}

}  // namespace
