/*
 * Makes nvapi_gsync pollers on simulated machines and checks the boards, displays and derived
 * status they hold, along with the lines they log. A poller queries the driver when it is made, so
 * each test prepares or edits its machine first and reads the results straight after. The query
 * goes through control parameters, topology and status before the status is derived, and a failing
 * step ends it there. Presented frames trigger a later refresh, which the last test follows.
 */
#include "kelm/system/display/nvapi_gsync.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "kelm/log.h"
#include "tests/kelm/system/display/nvapi_test_support.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/test_support.h"

namespace kelm::gl {
namespace {

using lines = std::vector<std::string>;

// Keeps only the lines of this module, so messages from the simulated machine or other code cannot
// upset the exact comparisons.
lines sync_lines(const test::log_capture& capture) { return test::module_log_lines(capture, "nv_sync"); }

// Whether two pollers of a fresh process said once, and only once, that the machine has no board.
// The machine is made here, in the process of its own: a fixture of the test would be made again
// in that process, which ends by std::exit and would leave its folder behind.
bool two_pollers_note_no_board_once() {
    test::machine_fixture machine("one_gpu_two_displays");
    test::log_capture capture;
    {
        // The second poller finds the same lack of boards, but the process has already noted it
        // and it must stay silent. The scope ends before the log is read, so anything logged on
        // destruction would count too.
        nvapi_gsync first;
        nvapi_gsync second;
    }
    const lines logged = sync_lines(capture);
    const std::string note = std::string("INFO: No nVidia GSync Devices found.") + repeated_issue_note;
    // Comparing the whole list rules out both a missing note and a second one.
    return logged == lines{note};
}

TEST(nvapi_gsync_test, a_machine_without_boards_says_so_once_per_process) {
    // The note is logged once per process: the count runs in a process of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit code carries the answer out of the child process: 0 if the note came exactly once.
    EXPECT_EXIT(std::exit(two_pollers_note_no_board_once() ? 0 : 1), testing::ExitedWithCode(0), "");

    ::unsetenv("KESTRIX_SIMULATED_MACHINE");
    test::log_capture without_driver;
    nvapi_gsync poller;
    // Without a simulated machine there is no driver to ask, and that is not reported as a lack of
    // boards.
    EXPECT_TRUE(sync_lines(without_driver).empty());
    EXPECT_FALSE(poller.get_status().devices_present);
}

TEST(nvapi_gsync_test, a_board_syncing_both_gpus_to_house_sync) {
    test::machine_fixture machine("two_gpus_eight_displays");
    nvapi_gsync poller;
    const nvapi_gsync::derived_status status = poller.get_status();
    EXPECT_TRUE(status.devices_present);
    EXPECT_TRUE(status.synced);
    EXPECT_TRUE(status.house_sync_is_source);
    EXPECT_TRUE(status.house_sync_connected);
    // The rates are derived in hertz with two decimals, from readings in units of 0.0001 Hz.
    EXPECT_DOUBLE_EQ(status.house_sync_rate, 59.94);
    EXPECT_DOUBLE_EQ(status.refresh_rate, 59.94);

    const auto devices = poller.get_devices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].handle, 0xC3000u);
    EXPECT_EQ(devices[0].gpu_count, 2u);
    EXPECT_EQ(devices[0].gpus[1].physical_gpu, 0xB2000u);
    EXPECT_EQ(devices[0].control.polarity, 1u);
    EXPECT_EQ(poller.get_displays().size(), 8u);
    EXPECT_EQ(poller.get_first_control_parameters().interval, 1u);
    EXPECT_EQ(poller.get_first_status().rj45_io[1], 1u);
}

TEST(nvapi_gsync_test, derived_status_from_board_readings) {
    struct status_case {
        const char* name;
        nlohmann::json status;
        double refresh_rate;
        bool house_sync_connected;
        double house_sync_rate;
    };
    // A reading of 599499 is 59.9499 Hz and is cut to 59.94, where rounding would give 59.95. In
    // the last case the incoming rate is present but the house sync flag is 0, so the rate stays
    // at 0.
    const status_case cases[] = {
        {"59.94 Hz", {{"refresh_rate", 599400}}, 59.94, false, 0.0},
        {"cut to 0.01 Hz", {{"refresh_rate", 599499}}, 59.94, false, 0.0},
        {"house sync", {{"refresh_rate", 600000}, {"house_sync", 1}, {"house_sync_incoming", 600000}}, 60.0, true, 60.0},
        {"no house sync signal", {{"house_sync_incoming", 600000}, {"house_sync", 0}}, 0.0, false, 0.0},
    };
    for (const status_case& c : cases) {
        SCOPED_TRACE(c.name);
        test::machine_fixture machine("two_gpus_eight_displays");
        // Replaces the whole status object, so a key that a case leaves out is missing from the
        // board and reads as 0, like the refresh rate of the last case.
        machine.edit([&](nlohmann::json& document) { document["nvidia"]["gsync"][0]["status"] = c.status; });
        nvapi_gsync poller;
        EXPECT_DOUBLE_EQ(poller.get_status().refresh_rate, c.refresh_rate);
        EXPECT_EQ(poller.get_status().house_sync_connected, c.house_sync_connected);
        EXPECT_DOUBLE_EQ(poller.get_status().house_sync_rate, c.house_sync_rate);
    }
}

TEST(nvapi_gsync_test, any_synced_gpu_of_any_board_counts) {
    test::machine_fixture machine("two_gpus_eight_displays");
    machine.edit([](nlohmann::json& document) {
        auto& boards = document["nvidia"]["gsync"];
        // The only GPU of this board is out of sync and the second board has one synced GPU of
        // two, so neither the first entry nor all of them together would give the expected result.
        boards[0]["gpus"] = {{{"gpu", 0}, {"synced", false}}};
        boards[0]["control"]["source"] = 0;
        boards.push_back({{"gpus", {{{"gpu", 0}, {"synced", false}}, {{"gpu", 1}, {"synced", true}}}}});
    });
    nvapi_gsync poller;
    EXPECT_EQ(poller.get_devices().size(), 2u);
    EXPECT_TRUE(poller.get_status().synced);
    EXPECT_FALSE(poller.get_status().house_sync_is_source);
}

TEST(nvapi_gsync_test, a_failing_step_stops_the_query_with_two_warnings) {
    struct failure_case {
        const char* call;
        lines logged;
        // How many displays are known after the failure. The topology fills them in, so a failure
        // before or in that step leaves 0, and one in the later status step leaves all 8.
        size_t displays;
    };
    const failure_case cases[] = {
        {"NvAPI_GSync_GetControlParameters",
         {"WARNING: failed to query control parameters, error code :-5",
          "WARNING: update_control_parameters  failed with error code :-5"},
         0},
        {"NvAPI_GSync_GetTopology",
         {"WARNING: update_topology failed getting topology, error code :-5",
          "WARNING: update_topology  failed with error code :-5"},
         0},
        {"NvAPI_GSync_GetStatusParameters",
         {"WARNING: update_status failed querying status parameters, error code :-5",
          "WARNING: update_status  failed with error code :-5"},
         8},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.call);
        test::machine_fixture machine("two_gpus_eight_displays");
        machine.edit([&](nlohmann::json& document) { document["inject"][c.call] = -5; });
        test::log_capture capture;
        nvapi_gsync poller;
        // Each failure is logged twice, first by the step itself and then by the query that ran
        // it.
        EXPECT_EQ(sync_lines(capture), c.logged);
        EXPECT_EQ(poller.get_displays().size(), c.displays);
        EXPECT_FALSE(poller.get_status().devices_present) << "the derived status is not reached";
    }
}

TEST(nvapi_gsync_test, a_board_reporting_more_than_the_records_hold_is_cut) {
    test::machine_fixture machine("two_gpus_eight_displays");
    machine.edit([](nlohmann::json& document) {
        auto& board = document["nvidia"]["gsync"][0];
        // Added to the 2 GPUs and 8 displays already there, this makes 6 GPUs and 18 displays,
        // more than the fixed arrays take.
        for (int i = 0; i < 4; ++i) board["gpus"].push_back({{"gpu", 1}, {"synced", false}});
        for (int i = 0; i < 10; ++i) board["displays"].push_back({{"display_id", 0x100 + i}});
    });
    nvapi_gsync poller;
    // The count is cut along with the entries, so a loop up to gpu_count stays inside the array.
    EXPECT_EQ(poller.get_devices()[0].gpu_count, nvapi_gsync::max_gpus_per_device);
    EXPECT_EQ(poller.get_displays().size(), nvapi_gsync::max_displays);
}

TEST(nvapi_gsync_test, the_first_presented_frame_refreshes_and_empties_the_topology) {
    test::machine_fixture machine("two_gpus_eight_displays");
    nvapi_gsync poller;
    ASSERT_EQ(poller.get_displays().size(), 8u);
    // The condition asks the poller again each time, and the test fails here if the displays never
    // go away.
    ASSERT_TRUE(test::present_frames_until([&] { return poller.get_displays().empty(); }));
    EXPECT_TRUE(poller.get_devices().empty());
    EXPECT_TRUE(poller.get_status().synced) << "the refresh makes no query, so the derived status stays";
}

}  // namespace
}  // namespace kelm::gl
