// The display windows of one node acting on another: node 1 is always the real GUI program on its
// own X server and simulated machine (two displays on one GPU). In the first test node 0 is the
// headless agent, which sends what the Mosaic window's actions send for a remote system (the same
// callbacks of its display control); in the second node 0 is the real GUI program too, and the
// test drives its EDID and Mosaic windows with the pointer and the keyboard. Screenshots land in
// screenshots/gui_nodes for a look.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "kelm/platform/json.h"
#include "kelm/platform/simulated_machine.h"
#include "kelm/system/display/edid_info.h"
#include "tests/harness/gui_nodes.h"
#include "tests/kelm/socket/net_test_support.h"
#include "tests/support/x11_overlays.h"
#include "tests/support/x11_screenshot.h"

namespace {

namespace fs = std::filesystem;
using kelm::test::gui_nodes;
using kelm::test::seen_overlay;

const fs::path screenshots = fs::current_path() / "screenshots" / "gui_nodes";

bool called_starting(const gui_nodes& nodes, size_t node, const std::string& prefix) {
    const auto calls = nodes.machine_calls(node);
    return std::any_of(calls.begin(), calls.end(), [&](const std::string& call) { return call.starts_with(prefix); });
}

// Node 1 as the GUI program whose displays the other node changes, with its screen open.
class display_nodes_test : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(screenshots);
        ASSERT_TRUE(nodes_.is_ready());
        ASSERT_TRUE(nodes_.network().use_machine(1, "one_gpu_two_displays"));
        ASSERT_TRUE(nodes_.start(1)) << nodes_.network().log_text(1);
        screen_ = XOpenDisplay(nodes_.display(1).c_str());
        ASSERT_NE(screen_, nullptr);
    }
    void TearDown() override {
        if (screen_) XCloseDisplay(screen_);
    }

    // Node 1's overlays, left to right, once `count` of them show; empty after 10 s.
    std::vector<seen_overlay> wait_for_overlays(size_t count) {
        std::vector<seen_overlay> shown;
        if (!kelm::test::wait_until(
                [&] {
                    shown = kelm::test::mapped_overlays(screen_);
                    return shown.size() == count;
                },
                10000))
            return {};
        std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.x < b.x; });
        return shown;
    }
    // Node 1's screen saved; the overlay of its first display is drawn (its corner is lit).
    bool first_overlay_drawn(const std::string& png_name) {
        const kelm::test::x11_picture picture = kelm::test::grab_window(screen_, DefaultRootWindow(screen_));
        const uint8_t* corner = picture.pixel(50 + 700, 50 + 20);
        return kelm::test::save_png(screenshots / png_name, picture) && corner[0] + corner[1] + corner[2] > 200;
    }

    gui_nodes nodes_{2};
    Display* screen_ = nullptr;
};

class mosaic_nodes_test : public display_nodes_test {
protected:
    void SetUp() override {
        display_nodes_test::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(nodes_.network().start_node(0));
        // Each has heard the other: node 1 takes commands only from systems it knows.
        ASSERT_TRUE(kelm::test::wait_until([&] { return nodes_.network().status(0).systems.count("node1") > 0; },
                                           60000));
    }

    std::string announced_mosaic() { return nodes_.network().status(0).systems["node1"].mosaic; }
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
    const std::vector<seen_overlay> shown = wait_for_overlays(2);
    ASSERT_EQ(shown.size(), 2u) << nodes_.network().log_text(1);
    // The simulated displays are 1920 wide side by side; each overlay sits 50, 50 into its display.
    EXPECT_EQ(shown[0].x, 50);
    EXPECT_EQ(shown[0].y, 50);
    EXPECT_EQ(shown[1].x, 1970);
    for (const auto& overlay : shown) {
        EXPECT_TRUE(overlay.override_redirect);
        EXPECT_EQ(overlay.input_rectangles, 0);
    }
    EXPECT_TRUE(first_overlay_drawn("node1_identified.png"));

    nodes_.network().post(0, "identify node1 0");
    EXPECT_TRUE(kelm::test::wait_until([&] { return kelm::test::mapped_overlays(screen_).empty(); }, 10000));
}

// Node 0 as a GUI program too, whose System Configuration dialog the test opens on a tab and
// whose windows it clicks, at their pixels in node 0's main window.
class display_windows_nodes_test : public display_nodes_test {
protected:
    // Tabs of the dialog; rows of the windows' system lists, node 0's own first.
    static constexpr int edid_tab_x = 620;
    static constexpr int mosaic_tab_x = 780;
    static constexpr int tab_y = 126;
    static constexpr int list_x = 122;
    static constexpr int second_system_y = 239;
    // The Mosaic window's "Refresh" button, and its grid cells' display labels.
    static constexpr int refresh_x = 101;
    static constexpr int refresh_y = 161;
    struct rectangle {
        int x, y, width, height;
    };
    static constexpr rectangle mosaic_cells{207, 330, 642, 56};

    void SetUp() override {
        display_nodes_test::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(nodes_.start(0)) << nodes_.network().log_text(0);
        // The windows list the systems known when the dialog opens; node 1 takes commands only
        // from systems it knows. Each panel shows the other node in its second row.
        ASSERT_TRUE(kelm::test::wait_until([&] { return nodes_.shown_rows(0) >= 2 && nodes_.shown_rows(1) >= 2; }, 60000));
    }

    kelm::test::x11_window& panel() { return nodes_.window(0); }
    // Alt+C opens the dialog (its title bar shows, red); the tab's window then shows the systems
    // that node 0 knows. False when the dialog does not show in 10 s.
    bool open_tab(int tab_x) {
        panel().press_with(XK_Alt_L, XK_c);
        const bool shown = kelm::test::wait_until([&] { return dialog_shown(); }, 10000);
        if (shown) panel().click_at(tab_x, tab_y);
        return shown;
    }
    // Escape, and the dialog gone from the window, as the user sees it go before the next key:
    // until the frame takes the cancelled dialog away, it still holds the keys as a modal box.
    void close_dialog() {
        panel().input().tap(XK_Escape);
        EXPECT_TRUE(kelm::test::wait_until([&] { return !dialog_shown(); }, 10000)) << "the dialog stayed";
    }
    bool dialog_shown() {
        const kelm::test::x11_picture window = panel().picture();
        return window.width > 400 && window.height > 96 && window.pixel(400, 96)[0] > 150 &&
               window.pixel(400, 96)[1] < 100;
    }
    // The pixels of a part of node 0's window once they stop changing (the last look after 10 s).
    std::vector<uint8_t> settled(const rectangle& part) {
        std::vector<uint8_t> pixels;
        panel().settled_area(part.x, part.y, part.width, part.height, pixels, std::chrono::seconds(10));
        return pixels;
    }
    void click_and_confirm(int x, int y, const std::string& screenshot) {
        panel().click_at(x, y);
        EXPECT_GT(panel().screenshot((screenshots / screenshot).string()), 1000);
        panel().input().tap(XK_Return);  // Yes
    }
    nlohmann::json node1_machine() {
        nlohmann::json document;
        kelm::platform::simulated_machine(nodes_.network().file_path(1, "machine.json")).read(document);
        return document;
    }
    // Node 1's simulated machine's EDID overrides.
    nlohmann::json edid_overrides() { return node1_machine()["nvidia"]["edid_overrides"]; }
    // Whether the node's log files hold every line, which may be written after what they report
    // is seen; false after 10 s.
    bool logged(size_t node, const std::vector<std::string>& lines) {
        return kelm::test::wait_until(
            [&] {
                const std::string log = nodes_.network().log_text(node);
                return std::all_of(lines.begin(), lines.end(),
                                   [&](const std::string& line) { return log.find(line) != std::string::npos; });
            },
            10000);
    }
};

kelm::system::edid_info edid_of(const nlohmann::json& hex_text) {
    const std::string hex = hex_text.is_string() ? hex_text.get<std::string>() : std::string();
    std::vector<uint8_t> bytes;
    for (size_t at = 0; at + 1 < hex.size(); at += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(at, 2), nullptr, 16)));
    return kelm::system::edid_info(std::move(bytes));
}

TEST_F(display_windows_nodes_test, a_nodes_edid_and_mosaic_windows_change_the_displays_of_another) {
    // EDID: node 1's second display, its EDID QAVified, loaded and then unloaded.
    ASSERT_TRUE(open_tab(edid_tab_x));
    panel().click_at(list_x, second_system_y);
    panel().click_at(139, 311);  // DISPLAY1 of node 1's displays
    panel().click_at(682, 368);  // QAVify
    EXPECT_GT(panel().screenshot((screenshots / "node0_edid_window.png").string()), 1000);
    click_and_confirm(790, 500, "node0_edid_load_confirmation.png");
    ASSERT_TRUE(kelm::test::wait_until([&] { return edid_overrides().size() == 1; }, 20000))
        << nodes_.network().log_text(0) << nodes_.network().log_text(1);
    const nlohmann::json loaded = edid_overrides()[0];
    EXPECT_EQ(loaded.value("output", ""), "0x00000002") << "the second display's output";
    kelm::system::edid_info qavified = edid_of(node1_machine()["display"]["monitor_registry"][1]["edid"]);
    ASSERT_TRUE(qavified.qavify() && qavified.fix_checksums());
    EXPECT_EQ(edid_of(loaded["edid"]), qavified);
    EXPECT_TRUE(logged(1, {"Changing EDID - preparing an admin sub-process.", "Trying to load an EDID on displays 1",
                           "EDID command succeeded."}))
        << nodes_.network().log_text(1);
    click_and_confirm(668, 500, "node0_edid_unload_confirmation.png");
    EXPECT_TRUE(kelm::test::wait_until([&] { return edid_overrides().empty(); }, 20000));
    EXPECT_TRUE(logged(1, {"Trying to unload an EDID on displays 1"})) << nodes_.network().log_text(1);
    close_dialog();

    // Mosaic: a 2 x 1 layout of node 1's two displays at 1280 x 720, then its overlays.
    ASSERT_TRUE(open_tab(mosaic_tab_x));
    panel().click_at(list_x, second_system_y);
    // The window offers 3840 x 2160 first; node 1's displays take 1920 x 1080 at most.
    panel().click_at(586, 200);
    EXPECT_GT(panel().screenshot((screenshots / "node0_mosaic_resolutions.png").string()), 1000);
    panel().click_at(586, 392);  // 1280 x 720: the Mosaic changes the displays' mode
    // The cells show node 1's displays as they are, 1920 x 1080, also after a Refresh.
    const std::vector<uint8_t> offered = settled(mosaic_cells);
    panel().click_at(refresh_x, refresh_y);
    EXPECT_EQ(settled(mosaic_cells), offered);
    panel().click_at(766, 497);  // Enable Mosaic
    const auto grid_set = [&] {
        const nlohmann::json grids = node1_machine()["nvidia"]["mosaic"];
        return grids.is_array() && grids.size() == 1 && grids[0].value("columns", 0) == 2 &&
               grids[0].value("rows", 0) == 1 && grids[0].value("width", 0) == 1280 &&
               grids[0]["displays"].size() == 2;
    };
    EXPECT_TRUE(kelm::test::wait_until(grid_set, 20000))
        << node1_machine()["nvidia"].dump() << nodes_.network().log_text(0) << nodes_.network().log_text(1);
    // Refresh until node 0 has node 1's report: its displays 1280 x 720 in the Mosaic.
    EXPECT_TRUE(kelm::test::wait_until(
        [&] {
            panel().click_at(refresh_x, refresh_y);
            return settled(mosaic_cells) != offered;
        },
        30000));
    EXPECT_GT(panel().screenshot((screenshots / "node0_mosaic_refreshed.png").string()), 1000);
    panel().click_at(139, 162);  // Identify Displays
    const std::vector<seen_overlay> shown = wait_for_overlays(2);
    ASSERT_EQ(shown.size(), 2u) << nodes_.network().log_text(1);
    EXPECT_EQ(shown[0].x, 50);
    EXPECT_EQ(shown[1].x, 1280 + 50);
    EXPECT_TRUE(first_overlay_drawn("node1_identified_by_node0.png"));
    EXPECT_GT(panel().screenshot((screenshots / "node0_mosaic_window.png").string()), 1000);
    // Ctrl+Alt+Shift+Backspace, the focus on the window's toggle, disables at once.
    for (const KeySym modifier : {XK_Control_L, XK_Alt_L, XK_Shift_L}) panel().input().key(modifier, true);
    panel().input().tap(XK_BackSpace);
    for (const KeySym modifier : {XK_Shift_L, XK_Alt_L, XK_Control_L}) panel().input().key(modifier, false);
    EXPECT_TRUE(kelm::test::wait_until([&] { return !grid_set(); }, 20000))
        << node1_machine()["nvidia"].dump() << nodes_.network().log_text(0);
    EXPECT_TRUE(logged(0, {"Disabling mosaic on 1 machines."})) << nodes_.network().log_text(0);
    // Closing the dialog ends the window, which hides the overlays of every listed system.
    close_dialog();
    EXPECT_TRUE(kelm::test::wait_until([&] { return kelm::test::mapped_overlays(screen_).empty(); }, 10000));
}

}  // namespace
