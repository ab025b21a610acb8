/*
 * Runs mosaic_control against a simulated machine and checks its effects in the machine's
 * document, its log of driver and system calls, the error log and the control's own answers. A
 * control reads the displays and the layout when it is made, so a test that needs another starting
 * state edits the machine first. Changes are followed by counting calls of the changed callback,
 * which also runs once on being installed. Identification is checked with overlays that only
 * record what they are asked, and the last test has two threads refresh one control while the
 * callback takes a mutex of its own.
 */
#include "kelm/system/display/mosaic_control.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "kelm/log.h"
#include "tests/kelm/system/display/edid_samples.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/stderr_capture.h"

namespace kelm::system {
namespace {

using json = nlohmann::json;
using strings = std::vector<std::string>;

constexpr uint32_t dell_id = 0x80061082;  // display 0 of one_gpu_two_displays
constexpr uint32_t asus_id = 0x80061083;  // display 1

// Records what mosaic_control asks of an overlay.
class recording_overlay final : public ident_overlay {
public:
    // Texts, positions, showing and hiding go into one list, so comparing it checks their order as
    // well as their content.
    void set_text(const std::string& item, const std::string& text) override { calls.push_back(item + "=" + text); }
    void set_position(int32_t x, int32_t y) override {
        calls.push_back("position " + std::to_string(x) + "," + std::to_string(y));
    }
    // Kept out of the list of calls, so the colour can be compared as numbers and its place in the
    // order is not checked.
    void set_color(const rgba_color& c) override { color = c; }
    void show() override { calls.push_back("show"); }
    void hide() override { calls.push_back("hide"); }

    strings calls;
    rgba_color color;
};

class mosaic_control_test : public testing::Test {
protected:
    // The grids of several displays that the driver keeps as the Mosaic.
    json mosaic_grids() const { return machine_.document()["nvidia"]["mosaic"]; }
    // The log runs from the start of the test and is never cleared here, so later lookups contain
    // the earlier calls too.
    strings calls_starting(const std::string& prefix) const {
        strings found;
        for (const std::string& call : machine_.call_log())
            if (call.starts_with(prefix)) found.push_back(call);
        return found;
    }

    // Declared before the machine, so the capture is in place while the machine is made and
    // outlasts its destruction.
    test::stderr_capture quiet_;
    test::machine_fixture machine_{"one_gpu_two_displays"};
};

// The order must hold two entries to be accepted; the refusal test passes one on purpose. The
// default of 59940 is not a whole number of hertz, which shows how the rate is split and rounded.
basic_mosaic_data layout_2x1(std::vector<uint32_t> order, uint32_t millihertz = 59940) {
    basic_mosaic_data layout;
    layout.topo_cols = 2;
    layout.topo_rows = 1;
    layout.display_w = 1920;
    layout.display_h = 1080;
    layout.refresh_rate_mHz = millihertz;
    layout.display_order = std::move(order);
    return layout;
}

TEST_F(mosaic_control_test, reads_the_displays_and_the_layout_when_made) {
    mosaic_control control;
    const auto displays = control.get_display_data();
    ASSERT_EQ(displays.size(), 2u);
    EXPECT_EQ(displays[1].display_idx, 1u);
    EXPECT_EQ(displays[1].gpu_out_idx, 1u);
    // The second display starts where the first, 1920 wide, ends.
    EXPECT_EQ(displays[1].x, 1920);
    EXPECT_EQ(displays[1].w, 1920u);
    EXPECT_EQ(displays[1].h, 1080u);
    // Two blocks of 128 bytes: the base block and one extension.
    EXPECT_EQ(displays[0].edid.size(), 256u);

    // No Mosaic: the first grid is display 0 alone.
    const basic_mosaic_data layout = control.get_mosaic_data();
    EXPECT_FALSE(layout.enabled);
    EXPECT_EQ(layout.topo_cols, 1u);
    EXPECT_EQ(layout.display_order, std::vector<uint32_t>{0});
    EXPECT_FALSE(control.is_identification_shown());
}

TEST_F(mosaic_control_test, a_layout_is_applied_read_back_and_announced) {
    mosaic_control control;
    int changes = 0;
    control.set_changed_callback([&changes] { ++changes; });
    EXPECT_EQ(changes, 1);  // at once

    // An override is set first, so that its return to 0 below shows that applying a layout resets
    // the scaling.
    machine_.edit([](json& document) { document["display"]["dpi"]["override"] = 3; });
    ASSERT_TRUE(control.set_mosaic(layout_2x1({1, 0})));
    EXPECT_EQ(changes, 2);
    const json grids = mosaic_grids();
    ASSERT_EQ(grids.size(), 1u);
    // The driver gets the rate twice: in whole hertz, 59.94 rounded to 60, and exactly, as 59940
    // millihertz.
    EXPECT_EQ(grids[0]["frequency"], 60);
    EXPECT_EQ(grids[0]["frequency_mhz"], 59940);
    EXPECT_EQ(grids[0]["bits_per_pixel"], 32);
    EXPECT_EQ(machine_.document()["display"]["dpi"]["override"], 0);  // back to 100 %

    const basic_mosaic_data layout = control.get_mosaic_data();
    EXPECT_TRUE(layout.enabled);
    EXPECT_FALSE(layout.uses_multiple_gpus);
    EXPECT_EQ(layout.display_order, (std::vector<uint32_t>{1, 0}));
    EXPECT_EQ(layout.refresh_rate_mHz, 60000u);  // the driver reports whole hertz

    ASSERT_TRUE(control.unset_mosaic());
    EXPECT_EQ(changes, 4);  // brought back, then read again
    // No Mosaic may appear as a missing key, which reads as null, or as an empty list.
    EXPECT_TRUE(mosaic_grids().is_null() || mosaic_grids().empty());
    EXPECT_FALSE(control.get_mosaic_data().enabled);
}

TEST_F(mosaic_control_test, a_layout_that_names_what_is_not_there_is_refused) {
    mosaic_control control;
    basic_mosaic_data too_many = layout_2x1({0, 1});
    // The order is filled to 65 entries as well, so it matches the cells and only the limit of 64
    // can refuse the layout.
    too_many.topo_cols = 65;
    too_many.display_order.assign(65, 0);
    basic_mosaic_data overflowing = layout_2x1({0, 1});
    // In 32 bits this product wraps to 0, which would pass the limit of 64, so the cells have to
    // be counted in a wider type. The order of two entries does not match either, but the reason
    // given is the limit.
    overflowing.topo_cols = overflowing.topo_rows = 0x10000;  // 2^32 cells
    struct refusal {
        basic_mosaic_data layout;
        bool asserted;  // the order does not hold one entry per cell
        std::string reason;
    };
    const refusal cases[] = {
        {layout_2x1({0}), true, "display order holds 1 entries for 2 x 1 displays"},
        {layout_2x1({0, 2}), false, "display index 2 out of range (2 displays)"},
        {too_many, false, "65 x 1 displays asked, at most 64 supported"},
        {overflowing, true, "65536 x 65536 displays asked, at most 64 supported"},
    };
    for (const refusal& c : cases) {
        // A fresh capture for each case, so the number of errors counts this refusal alone.
        test::log_capture log;
        EXPECT_FALSE(control.set_mosaic(c.layout));
        const strings errors = log.texts(log_level_error);
        // A wrong number of entries logs the failed assertion first and then the refusal; the
        // other cases log the refusal alone. The refusal is thus the last error in both.
        ASSERT_EQ(errors.size(), c.asserted ? 2u : 1u) << c.reason;
        if (c.asserted) {
            EXPECT_NE(errors[0].find("n == src.display_order.size()"), std::string::npos);
        }
        EXPECT_EQ(errors.back(), "mosaic_control::set_mosaic() - Layout refused: " + c.reason + ".");
    }
    // The layouts are turned down before the driver is asked to set anything.
    EXPECT_TRUE(calls_starting("NvAPI_Mosaic_SetDisplayGrids").empty());
    EXPECT_TRUE(mosaic_grids().is_null());
}

TEST_F(mosaic_control_test, a_refused_grid_changes_nothing_and_announces_nothing) {
    mosaic_control control;
    int changes = 0;
    control.set_changed_callback([&changes] { ++changes; });
    // Makes the driver call itself fail, unlike the layouts above, which never get that far.
    machine_.edit([](json& document) { document["inject"]["NvAPI_Mosaic_SetDisplayGrids"] = -104; });
    EXPECT_FALSE(control.set_mosaic(layout_2x1({1, 0})));
    // The one call is from installing the callback.
    EXPECT_EQ(changes, 1);
}

TEST_F(mosaic_control_test, edids_go_to_the_listed_displays) {
    mosaic_control control;
    const edid_info edid(test::load_edid_fixture("dell-p2415q-dp.bin").bytes());
    test::log_capture log;
    // Index 7 makes the result false, yet display 0, listed before it, still gets its EDID.
    EXPECT_FALSE(control.set_edid({edid, {0, 7}}));
    EXPECT_EQ(log.texts(log_level_error), strings{"mosaic_control::set_edid() - Out of range display index (7 >= 2)."});
    const strings loads = calls_starting("NvAPI_GPU_SetEDID");
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0], "NvAPI_GPU_SetEDID(gpu 0x000A1000, id 0x80061082, offset 0, size 256) = 0");

    // No display listed: every display; an empty EDID removes the overrides.
    EXPECT_TRUE(control.set_edid({edid_info(), {}}));
    const strings all = calls_starting("NvAPI_GPU_SetEDID");
    // The load from above plus one removal for each of the two displays; a size of 0 in the call
    // is the removal.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1], "NvAPI_GPU_SetEDID(gpu 0x000A1000, id 0x80061082, offset 0, size 0) = 0");
    EXPECT_EQ(all[2], "NvAPI_GPU_SetEDID(gpu 0x000A1000, id 0x80061083, offset 0, size 0) = 0");
}

TEST_F(mosaic_control_test, identification_uses_one_overlay_per_entry_and_hides_the_rest) {
    mosaic_control control;
    recording_overlay a, b, c;
    // An entry holds the display index, the display's place on the desktop and the position to be
    // written as text. Entry 1 at 1920, 0 puts its overlay at 1920 + 50 = 1970, 50 and shows "( 0
    // , 0 )". The leading 2 is the number of displays that share the hue circle, so display 1 gets
    // 360 * 1 / 2 = 180 degrees, which is cyan.
    const basic_displays_ident_data request{2, {{0, 0, 0, 1920, 0}, {1, 1920, 0, 0, 0}}};
    control.identify_displays({&a, &b, &c}, request);
    EXPECT_TRUE(control.is_identification_shown());
    EXPECT_EQ(a.calls, (strings{"display name=DISPLAY0", "display position=( 1920 , 0 )", "position 50,50", "show"}));
    EXPECT_EQ(b.calls, (strings{"display name=DISPLAY1", "display position=( 0 , 0 )", "position 1970,50", "show"}));
    // The spare overlay is told to hide although it was never shown.
    EXPECT_EQ(c.calls, strings{"hide"});
    EXPECT_EQ(a.color, (rgba_color{1, 0, 0, 0.8}));
    EXPECT_EQ(b.color, (rgba_color{0, 1, 1, 0.8}));

    // Without entries every overlay is a spare one, so the third is hidden a second time.
    control.identify_displays({&a, &b, &c}, {});
    EXPECT_FALSE(control.is_identification_shown());
    EXPECT_EQ(c.calls, (strings{"hide", "hide"}));
}

TEST_F(mosaic_control_test, identification_without_enough_overlays_changes_none) {
    mosaic_control control;
    recording_overlay a;
    test::log_capture log;
    control.identify_displays({&a}, {2, {{0, 0, 0, 0, 0}, {1, 1920, 0, 1920, 0}}});
    // The numbers are compared before any overlay is touched, so there is no half-shown
    // identification.
    EXPECT_TRUE(a.calls.empty());
    EXPECT_EQ(log.texts(log_level_error), strings{"Not enough ident overlays (1) for the number of displays (2)."});

    // A missing overlay is reported and passed over.
    control.identify_displays({nullptr, &a}, {2, {{0, 0, 0, 0, 0}}});
    EXPECT_TRUE(log.contains("Invalid ident_overlay instance", log_level_error));
    // The entry went to the null overlay and is not moved on to the next one; this one is left
    // over and hidden.
    EXPECT_EQ(a.calls, strings{"hide"});
}

TEST_F(mosaic_control_test, detached_displays_are_brought_back_to_the_right) {
    // Done before the control is made, so its first reading finds one display only.
    machine_.edit([](json& document) { document["display"]["adapters"][1]["attached"] = false; });
    mosaic_control control;
    EXPECT_EQ(control.get_display_data().size(), 1u);
    int changes = 0;
    control.set_changed_callback([&changes] { ++changes; });
    EXPECT_TRUE(control.resurrect_displays());
    EXPECT_EQ(changes, 2);
    const auto displays = control.get_display_data();
    ASSERT_EQ(displays.size(), 2u);
    // Placed at the right edge of the remaining display, which is 1920 wide.
    EXPECT_EQ(displays[1].x, 1920);
    // The device names count from 1, so the adapter at index 1 is DISPLAY2.
    EXPECT_EQ(calls_starting("ChangeDisplaySettingsExA(\\\\.\\DISPLAY2, position 1920,0").size(), 1u);

    // With every adapter attached nothing is staged.
    EXPECT_TRUE(control.resurrect_displays());
    // Still the one call from the first round.
    EXPECT_EQ(calls_starting("ChangeDisplaySettingsExA(\\\\.\\DISPLAY2").size(), 1u);
}

TEST_F(mosaic_control_test, callbacks_answer_queries_and_empty_slots_answer_empty) {
    mosaic_control control;
    EXPECT_TRUE(control.get_systems().empty());
    EXPECT_EQ(control.get_local_system(), "");
    EXPECT_TRUE(control.get_remote_displays("node").empty());
    EXPECT_EQ(control.get_remote_mosaic("node"), basic_mosaic_data{});
    control.remote_unset_mosaic("node");  // nothing installed: nothing happens

    strings sent;
    control.set_systems_callback([] { return strings{"node10", "Node2", "node1"}; });
    control.set_local_system_callback([] { return std::string("node1"); });
    control.set_remote_mosaic_callback([](const std::string&) { return layout_2x1({1, 0}); });
    control.set_remote_unset_mosaic_callback([&sent](const std::string& system) { sent.push_back("unset " + system); });
    control.set_remote_edid_callback([&sent](const std::string& system, const basic_edid_data& data) {
        sent.push_back("edid " + system + " " + std::to_string(data.displays.size()));
    });
    // The names come back sorted with case ignored and digits compared as numbers. A plain string
    // comparison would give "Node2", "node1", "node10".
    EXPECT_EQ(control.get_systems(), (strings{"node1", "Node2", "node10"}));
    EXPECT_EQ(control.get_local_system(), "node1");
    EXPECT_EQ(control.get_remote_mosaic("node2").display_order, (std::vector<uint32_t>{1, 0}));
    control.remote_unset_mosaic("node2");
    control.remote_edid("node3", {edid_info(), {0, 1}});
    EXPECT_EQ(sent, (strings{"unset node2", "edid node3 2"}));
}

// The agent's changed callback takes the agent's mutex, which the agent thread holds while it
// calls the object; the GUI thread calls it without. Neither order may deadlock.
TEST_F(mosaic_control_test, the_agent_and_the_gui_thread_share_it) {
    mosaic_control control;
    // Recursive because the agent thread already holds it when refresh() runs the callback, which
    // locks it again on the same thread.
    std::recursive_mutex agent_mutex;
    int changes = 0;
    control.set_changed_callback([&] {
        std::lock_guard lock(agent_mutex);
        ++changes;
    });
    std::thread agent([&] {
        for (int i = 0; i < 5; ++i) {
            // This thread takes the agent's mutex before it enters the control, while the loop
            // below enters the control first and meets the mutex in the callback. If the control
            // kept a lock of its own during the callback, the two orders could block each other.
            std::lock_guard lock(agent_mutex);
            control.refresh();
        }
    });
    for (int i = 0; i < 5; ++i) {
        control.refresh();
        EXPECT_EQ(control.get_display_data().size(), 2u);
    }
    // Joined before the mutex is taken here, since the agent needs it to finish its rounds.
    agent.join();
    std::lock_guard lock(agent_mutex);
    // One call on installing the callback and five refreshes from each thread: 1 + 5 + 5.
    EXPECT_EQ(changes, 11);
}

}  // namespace
}  // namespace kelm::system
