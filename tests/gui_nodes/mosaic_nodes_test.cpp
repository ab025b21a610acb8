// A Mosaic layout and identification overlays asked of a real GUI node by another node: node 0
// is the headless agent, which sends what the Mosaic window's actions send for a remote system
// (the same callbacks of its display control); node 1 is the real program on its own X server
// and simulated machine. Node 1's screen is saved in screenshots/gui_nodes for a look.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/harness/gui_nodes.h"
#include "tests/kelm/socket/net_test_support.h"
#include "tests/support/x11_overlays.h"
#include "tests/support/x11_screenshot.h"

namespace {

namespace fs = std::filesystem;
using kelm::test::gui_nodes;

const fs::path screenshots = fs::current_path() / "screenshots" / "gui_nodes";

bool called_starting(const gui_nodes& nodes, size_t node, const std::string& prefix) {
    const auto calls = nodes.machine_calls(node);
    return std::any_of(calls.begin(), calls.end(), [&](const std::string& call) { return call.starts_with(prefix); });
}

class mosaic_nodes_test : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(screenshots);
        ASSERT_TRUE(nodes_.is_ready());
        ASSERT_TRUE(nodes_.network().use_machine(1, "one_gpu_two_displays"));
        ASSERT_TRUE(nodes_.start(1)) << nodes_.network().log_text(1);
        ASSERT_TRUE(nodes_.network().start_node(0));
        // Each has heard the other: node 1 takes commands only from systems it knows.
        ASSERT_TRUE(kelm::test::wait_until([&] { return nodes_.network().status(0).systems.count("node1") > 0; },
                                           60000));
        screen_ = XOpenDisplay(nodes_.display(1).c_str());
        ASSERT_NE(screen_, nullptr);
    }
    void TearDown() override {
        if (screen_) XCloseDisplay(screen_);
    }

    std::string announced_mosaic() { return nodes_.network().status(0).systems["node1"].mosaic; }

    gui_nodes nodes_{2};
    Display* screen_ = nullptr;
};

TEST_F(mosaic_nodes_test, a_node_sets_a_2x1_mosaic_on_another_and_identifies_its_displays) {
    // Node 1's agent thread takes the command as soon as node 0 is in its table.
    const bool set = kelm::test::wait_until(
        [&] {
            nodes_.network().post(0, "set-mosaic node1 2x1 1,0");
            return kelm::test::wait_until([&] { return announced_mosaic() == "2x1 1 1,0"; }, 3000);
        },
        60000);
    ASSERT_TRUE(set) << announced_mosaic() << nodes_.network().log_text(1);
    EXPECT_TRUE(called_starting(nodes_, 1, "NvAPI_Mosaic_SetDisplayGrids"));

    nodes_.network().post(0, "identify node1 1");
    std::vector<kelm::test::seen_overlay> shown;
    ASSERT_TRUE(kelm::test::wait_until(
        [&] {
            shown = kelm::test::mapped_overlays(screen_);
            return shown.size() == 2;
        },
        10000))
        << nodes_.network().log_text(1);
    std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.x < b.x; });
    // The simulated displays are 1920 wide side by side; each overlay sits 50, 50 into its display.
    EXPECT_EQ(shown[0].x, 50);
    EXPECT_EQ(shown[0].y, 50);
    EXPECT_EQ(shown[1].x, 1970);
    for (const auto& overlay : shown) {
        EXPECT_TRUE(overlay.override_redirect);
        EXPECT_EQ(overlay.input_rectangles, 0);
    }
    const kelm::test::x11_picture picture = kelm::test::grab_window(screen_, DefaultRootWindow(screen_));
    EXPECT_TRUE(kelm::test::save_png(screenshots / "node1_identified.png", picture));
    const uint8_t* overlay_corner = picture.pixel(50 + 700, 50 + 20);
    EXPECT_GT(overlay_corner[0] + overlay_corner[1] + overlay_corner[2], 200) << "the overlay is drawn";

    nodes_.network().post(0, "identify node1 0");
    EXPECT_TRUE(kelm::test::wait_until([&] { return kelm::test::mapped_overlays(screen_).empty(); }, 10000));
}

}  // namespace
