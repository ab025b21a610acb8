/*
 * Drives the NVIDIA driver wrapper against simulated machines: GPU readings, driver settings,
 * display ids, Mosaic grids, EDID overrides and sync boards. Calls return a status and fill output
 * parameters, so tests check the status before they read the results. Driver calls and the display
 * device queries look at the same machine, which is how a grid set here shows up as moved monitors
 * and an override as a new registry EDID. Changes and injected failures live in the machine's
 * document, and its call log records the calls that try to change something.
 */
#include "kelm/platform/nvidia_driver.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "kelm/platform/display_devices.h"
#include "tests/support/edid_fixture.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/test_support.h"

namespace kelm::platform {
namespace {

using bytes = std::vector<uint8_t>;
using ids = std::vector<uint32_t>;

// Handles that the machine fixtures give their GPUs; the one-GPU machine knows just the first.
constexpr nv_gpu_handle gpu0 = 0xA1000;
constexpr nv_gpu_handle gpu1 = 0xB2000;

// Cuts out the piece of an EDID that one driver call can carry, at most 256 bytes. For a 384-byte
// EDID, offset 0 gives 256 bytes and offset 256 the remaining 128. The offset must not exceed the
// EDID's size, or the unsigned subtraction wraps around.
nv_edid chunk(const bytes& edid, uint32_t offset) {
    nv_edid record;
    record.offset = offset;
    record.size = static_cast<uint32_t>(std::min<size_t>(nv_edid_data_size, edid.size() - offset));
    std::copy_n(edid.begin() + offset, record.size, record.data.begin());
    return record;
}

// The EDID Windows keeps for a monitor's registry entry.
bytes windows_edid(const std::string& instance) {
    bytes edid;
    // Opens the devices anew on each call, so the read follows whatever the driver calls have just
    // changed.
    open_display_devices()->read_registry_binary("SYSTEM\\CurrentControlSet\\Enum\\" + instance + "\\Device Parameters",
                                                 "EDID", edid);
    return edid;
}
const std::string dell_instance = "DISPLAY\\DELA0BE\\5&2d7e3a1&0&UID4352";

display_rect rect_of(const std::string& adapter) {
    display_mode mode;
    // A display without a current mode gives an all-zero rectangle, which the tests use to
    // recognise a dark display.
    if (!open_display_devices()->get_current_mode(adapter, mode)) return {};
    // Turns position and size into edges: x 1920 with width 1920 gives right 3840. The casts keep
    // the sums signed, as the rectangle's fields are.
    return {mode.x, mode.y, mode.x + static_cast<int32_t>(mode.width), mode.y + static_cast<int32_t>(mode.height)};
}

// Starts with an error status and overlaps of -1, values a successful call must replace, so a
// field left unfilled makes a test fail.
struct current_topo {
    nv_status status = nv_error;
    nv_mosaic_topo_brief brief;
    nv_mosaic_display_setting setting;
    int32_t overlap_x = -1;
    int32_t overlap_y = -1;
};

current_topo read_current_topo() {
    current_topo topo;
    topo.status = nv_mosaic_get_current_topo(topo.brief, topo.setting, topo.overlap_x, topo.overlap_y);
    return topo;
}

// The setting lists width, height, bits per pixel, Hz and millihertz. The default of 59940 mHz
// differs from the 60000 the machines start with, so a grid set by a test can be told from an
// original one.
nv_mosaic_grid grid(uint32_t rows, uint32_t columns, ids displays, nv_mosaic_display_setting setting = {1920, 1080, 32, 60, 59940}) {
    return {rows, columns, std::move(displays), setting};
}

TEST(nvidia_driver_test, without_a_driver_every_call_finds_no_library) {
    ::unsetenv("KESTRIX_SIMULATED_MACHINE");
    std::vector<nv_gpu_handle> gpus;
    std::vector<nv_mosaic_grid> grids;
    std::vector<nv_gsync_handle> boards;
    nv_drs_session session = 0;
    // Each area of the interface is tried once without a machine, since they must all report the
    // missing library alike.
    EXPECT_EQ(nv_initialize(), nv_library_not_found);
    EXPECT_EQ(nv_enum_physical_gpus(gpus), nv_library_not_found);
    EXPECT_EQ(nv_drs_create_session(session), nv_library_not_found);
    EXPECT_EQ(nv_mosaic_enum_display_grids(grids), nv_library_not_found);
    EXPECT_EQ(nv_gpu_set_edid(gpu0, 1, nv_edid()), nv_library_not_found);
    EXPECT_EQ(nv_gsync_enum_sync_devices(boards), nv_library_not_found);
    // Error texts are available without the library, for statuses with a named constant and for
    // plain numbers.
    EXPECT_EQ(nv_get_error_message(nv_library_not_found), "NVAPI_LIBRARY_NOT_FOUND");
    EXPECT_EQ(nv_get_error_message(-160), "NVAPI_SETTING_NOT_FOUND");

    // A simulated machine that has no driver must answer in the same way as no machine at all.
    test::machine_fixture empty("none");
    EXPECT_EQ(nv_initialize(), nv_library_not_found);
    EXPECT_EQ(nv_mosaic_enable_current_topo(1), nv_library_not_found);
}

TEST(nvidia_driver_test, gpus_readings_and_driver_settings) {
    test::machine_fixture machine("two_gpus_eight_displays");
    EXPECT_EQ(nv_initialize(), nv_ok);
    std::vector<nv_gpu_handle> gpus;
    ASSERT_EQ(nv_enum_physical_gpus(gpus), nv_ok);
    EXPECT_EQ(gpus, (std::vector<nv_gpu_handle>{gpu0, gpu1}));

    std::vector<int32_t> temperatures;
    ASSERT_EQ(nv_gpu_get_thermal_settings(gpu0, temperatures), nv_ok);
    // One GPU can have several sensors; their readings come back in one list.
    EXPECT_EQ(temperatures, (std::vector<int32_t>{52, 58, 55}));
    std::array<nv_utilization, 8> load{};
    ASSERT_EQ(nv_gpu_get_dynamic_pstates_info_ex(gpu1, load), nv_ok);
    EXPECT_TRUE(load[0].present);
    EXPECT_EQ(load[0].percentage, 64u);
    // A handle that no GPU has is refused, even though the output list still holds earlier
    // readings.
    EXPECT_EQ(nv_gpu_get_thermal_settings(0x1234, temperatures), nv_invalid_handle);

    nv_drs_session session = 0;
    nv_drs_profile profile = 0;
    // The start value 7 must survive a lookup that finds nothing, so a caller can preset a
    // default.
    uint32_t value = 7;
    // Session 0 was never created and is a bad argument, whereas the destroyed session at the end
    // is a bad handle.
    EXPECT_EQ(nv_drs_load_settings(0), nv_invalid_argument);
    ASSERT_EQ(nv_drs_create_session(session), nv_ok);
    ASSERT_EQ(nv_drs_load_settings(session), nv_ok);
    ASSERT_EQ(nv_drs_get_current_global_profile(session, profile), nv_ok);
    EXPECT_EQ(nv_drs_get_setting(session, profile, 0x20FDD1F9, value), nv_setting_not_found);
    EXPECT_EQ(value, 7u);
    // Settings are keyed by their id as hexadecimal text. The edit is visible to the session
    // already open, without loading the settings again.
    machine.edit([](nlohmann::json& document) { document["nvidia"]["settings"] = {{"0x20FDD1F9", 1}}; });
    ASSERT_EQ(nv_drs_get_setting(session, profile, 0x20FDD1F9, value), nv_ok);
    EXPECT_EQ(value, 1u);
    ASSERT_EQ(nv_drs_destroy_session(session), nv_ok);
    EXPECT_EQ(nv_drs_load_settings(session), nv_invalid_handle);
}

TEST(nvidia_driver_test, display_names_match_whole_adapter_names) {
    test::machine_fixture machine("two_gpus_eight_displays");
    uint32_t id = 0;
    ASSERT_EQ(nv_disp_get_display_id_by_display_name("\\\\.\\DISPLAY1", id), nv_ok);
    EXPECT_EQ(id, 0x80061180u);
    // DISPLAY10 begins with DISPLAY1 but has its own id, so a match on the beginning would give
    // the wrong display. Letter case is ignored.
    ASSERT_EQ(nv_disp_get_display_id_by_display_name("\\\\.\\display10", id), nv_ok);
    EXPECT_EQ(id, 0x80061080u);
    // The shared beginning of all adapter names is not a name itself.
    EXPECT_EQ(nv_disp_get_display_id_by_display_name("\\\\.\\DISPLAY", id), nv_invalid_argument);

    std::vector<std::string> names;
    nv_display_handle handle = 0;
    // Handles are numbered from 0 without gaps, and the first failing index ends the list.
    for (uint32_t i = 0; nv_enum_nvidia_display_handle(i, handle) == nv_ok; ++i) {
        std::string name;
        ASSERT_EQ(nv_get_associated_nvidia_display_name(handle, name), nv_ok);
        names.push_back(name);
    }
    EXPECT_EQ(names.size(), 8u);
    // The fifth handle belongs to DISPLAY1, so a handle's index says nothing about the number in
    // its name.
    EXPECT_EQ(names[4], "\\\\.\\DISPLAY1");

    nv_gpu_handle gpu = 0;
    uint32_t output = 0;
    // A display id leads back to the GPU it hangs on and to that GPU's output id, which is a
    // single bit (4 here).
    ASSERT_EQ(nv_sys_get_gpu_and_output_id_from_display_id(0x80061182, gpu, output), nv_ok);
    EXPECT_EQ(gpu, gpu1);
    EXPECT_EQ(output, 4u);
    EXPECT_EQ(nv_sys_get_gpu_and_output_id_from_display_id(0x12345678, gpu, output), nv_invalid_argument);
}

TEST(nvidia_driver_test, validation_reports_what_the_displays_cannot_show) {
    test::machine_fixture machine("one_gpu_two_displays");
    machine.edit([](nlohmann::json& document) {
        // Plants a warning for the grid as a whole and another for one display, to show that they
        // are reported separately.
        document["nvidia"]["validation"] = {{"warnings", 2}, {"displays", {{"0x80061082", {{"warnings", 1}}}}}};
    });
    std::vector<nv_mosaic_topo_status> statuses;
    // The call itself succeeds whatever it finds; problems are in the statuses, one for each grid,
    // with the displays in the grid's order. That puts 0x80061082 at index 1.
    ASSERT_EQ(nv_mosaic_validate_display_grids(0, {grid(1, 2, {0x80061083, 0x80061082})}, statuses), nv_ok);
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_EQ(statuses[0].error_flags, 0u);
    EXPECT_EQ(statuses[0].warning_flags, 2u);
    ASSERT_EQ(statuses[0].displays.size(), 2u);
    EXPECT_EQ(statuses[0].displays[1].display_id, 0x80061082u);
    EXPECT_EQ(statuses[0].displays[1].warning_flags, 1u);

    // 4K is beyond the Asus; an unknown id is no display at all.
    ASSERT_EQ(nv_mosaic_validate_display_grids(0, {grid(1, 2, {0x80061082, 0x80061083}, {3840, 2160, 32, 60, 60000})},
                                               statuses),
              nv_ok);
    EXPECT_EQ(statuses[0].displays[0].error_flags, 0u);
    // The fault is placed on the display that cannot show the mode, and the other one stays free
    // of errors.
    EXPECT_EQ(statuses[0].displays[1].error_flags, nv_mosaic_problem_no_common_timings);
    ASSERT_EQ(nv_mosaic_validate_display_grids(0, {grid(1, 1, {0x1})}, statuses), nv_ok);
    EXPECT_EQ(statuses[0].displays[0].error_flags, nv_mosaic_problem_no_display_connected);

    // Malformed requests, refused as a whole: no grids, no rows, two cells with one display, a
    // display used twice within a grid or across two, zero width, and a size whose cell count of
    // 65536 x 65536 wraps to 0 in 32 bits.
    const std::vector<std::vector<nv_mosaic_grid>> not_grids = {
        {},
        {grid(0, 1, {})},
        {grid(2, 1, {0x80061082})},
        {grid(1, 2, {0x80061082, 0x80061082})},
        {grid(1, 1, {0x80061082}), grid(1, 1, {0x80061082})},
        {grid(1, 1, {0x80061082}, {0, 1080, 32, 60, 0})},
        {grid(65536, 65536, {0x80061082})},
    };
    for (const auto& grids : not_grids)
        EXPECT_EQ(nv_mosaic_validate_display_grids(0, grids, statuses), nv_invalid_argument) << grids.size();
}

TEST(nvidia_driver_test, a_grid_moves_the_monitors_windows_reports) {
    test::machine_fixture machine("one_gpu_two_displays");
    std::vector<nv_mosaic_grid> grids;
    ASSERT_EQ(nv_mosaic_enum_display_grids(grids), nv_ok);
    // Before any Mosaic call each active display forms a 1x1 grid of its own.
    EXPECT_EQ(grids, (std::vector<nv_mosaic_grid>{grid(1, 1, {0x80061082}, {1920, 1080, 32, 60, 60000}),
                                                  grid(1, 1, {0x80061083}, {1920, 1080, 32, 60, 60000})}));

    // Lists the second display first, which must put it on the left of the wall.
    const nv_mosaic_grid wall = grid(1, 2, {0x80061083, 0x80061082});
    ASSERT_EQ(nv_mosaic_set_display_grids({wall}, 0), nv_ok);
    ASSERT_EQ(nv_mosaic_enum_display_grids(grids), nv_ok);
    EXPECT_EQ(grids, std::vector<nv_mosaic_grid>{wall});
    // The wall runs from left to right in the order of its ids: DISPLAY2 starts at 0 and DISPLAY1
    // at 1920, swapping their former places.
    EXPECT_EQ(rect_of("\\\\.\\DISPLAY2"), (display_rect{0, 0, 1920, 1080}));
    EXPECT_EQ(rect_of("\\\\.\\DISPLAY1"), (display_rect{1920, 0, 3840, 1080}));
    EXPECT_EQ(machine.call_log(),
              std::vector<std::string>{"NvAPI_Mosaic_SetDisplayGrids({rows 1, columns 2, 1920x1080, 32 bpp, 60 Hz, "
                                       "59940 mHz, displays 0x80061083,0x80061082}) = 0"});

    const current_topo topo = read_current_topo();
    ASSERT_EQ(topo.status, nv_ok);
    EXPECT_TRUE(topo.brief.enabled);
    // The current topology reports the setting of the grid just set, down to the 59940 mHz.
    EXPECT_EQ(topo.setting, wall.display_settings);
    EXPECT_EQ(topo.overlap_x, 0);
    EXPECT_EQ(topo.overlap_y, 0);

    // A display left out of the grids goes dark.
    ASSERT_EQ(nv_mosaic_set_display_grids({grid(1, 1, {0x80061082})}, 0), nv_ok);
    // The new set of grids replaces the old one entirely, so DISPLAY2 has no mode left and its
    // rectangle is empty.
    EXPECT_EQ(rect_of("\\\\.\\DISPLAY2"), display_rect{});
    ASSERT_EQ(nv_mosaic_enum_display_grids(grids), nv_ok);
    EXPECT_EQ(grids.size(), 1u);
}

TEST(nvidia_driver_test, a_grid_with_faults_is_refused_and_changes_nothing) {
    test::machine_fixture machine("one_gpu_two_displays");
    // Taken before the first call, for comparison with the document after all three refusals.
    const nlohmann::json before = machine.document();
    EXPECT_EQ(nv_mosaic_set_display_grids({grid(1, 2, {0x80061082, 0x80061083}, {3840, 2160, 32, 60, 60000})}, 0),
              nv_topo_not_possible);
    // The statuses differ by cause: displays that cannot show the mode make the topology
    // impossible, while two cells with one display are a malformed request.
    EXPECT_EQ(nv_mosaic_set_display_grids({grid(1, 2, {0x80061082})}, 0), nv_invalid_argument);
    machine.edit([](nlohmann::json& document) { document["inject"]["NvAPI_Mosaic_SetDisplayGrids"] = -104; });
    // This grid is valid, so the injected -104 alone makes it fail; it comes back as
    // nv_not_supported.
    EXPECT_EQ(nv_mosaic_set_display_grids({grid(1, 2, {0x80061083, 0x80061082})}, 0), nv_not_supported);

    nlohmann::json after = machine.document();
    // Refused calls are logged too, each with its status; the first ends in -149, the value for an
    // impossible topology.
    EXPECT_EQ(after["call_log"].size(), 3u);
    EXPECT_TRUE(after["call_log"][0].get<std::string>().ends_with(") = -149"));
    // The log and the injection are expected to differ, so they are removed before the rest is
    // compared.
    after.erase("call_log");
    after.erase("inject");
    EXPECT_EQ(after, before);
}

TEST(nvidia_driver_test, the_current_topology_switches_off_and_back_on) {
    test::machine_fixture machine("one_gpu_two_displays");
    // Nothing can be switched on until a grid of several displays has been set.
    EXPECT_EQ(nv_mosaic_enable_current_topo(1), nv_no_active_sli_topology);
    const nv_mosaic_grid wall = grid(1, 2, {0x80061083, 0x80061082});
    ASSERT_EQ(nv_mosaic_set_display_grids({wall}, 0), nv_ok);

    ASSERT_EQ(nv_mosaic_enable_current_topo(0), nv_ok);
    std::vector<nv_mosaic_grid> grids;
    ASSERT_EQ(nv_mosaic_enum_display_grids(grids), nv_ok);
    // Switching off splits the wall into single displays, in id order rather than wall order,
    // which keep the wall's 59940 mHz setting.
    EXPECT_EQ(grids, (std::vector<nv_mosaic_grid>{grid(1, 1, {0x80061082}), grid(1, 1, {0x80061083})}));
    const current_topo topo = read_current_topo();
    ASSERT_EQ(topo.status, nv_ok);
    EXPECT_FALSE(topo.brief.enabled);
    // The topology is remembered while it is off: not enabled, but still possible.
    EXPECT_TRUE(topo.brief.is_possible);
    // Switching off twice is no error.
    EXPECT_EQ(nv_mosaic_enable_current_topo(0), nv_ok);

    ASSERT_EQ(nv_mosaic_enable_current_topo(1), nv_ok);
    ASSERT_EQ(nv_mosaic_enum_display_grids(grids), nv_ok);
    // The remembered wall returns with its original display order, and DISPLAY1 is on the right
    // again.
    EXPECT_EQ(grids, std::vector<nv_mosaic_grid>{wall});
    EXPECT_EQ(rect_of("\\\\.\\DISPLAY1"), (display_rect{1920, 0, 3840, 1080}));
}

TEST(nvidia_driver_test, an_edid_override_is_the_edid_windows_reads_next) {
    test::machine_fixture machine("one_gpu_two_displays");
    const bytes own = test::edid_fixture_bytes("dell-p2415q-dp.bin");
    const bytes acer = test::edid_fixture_bytes("acer-xv273k-dp.bin");  // 384 bytes: two chunks
    ASSERT_EQ(windows_edid(dell_instance), own);

    // The first chunk has to be the one at offset 0; a later one is added to it, so 256 and 128
    // bytes make up the full 384.
    ASSERT_EQ(nv_gpu_set_edid(gpu0, 0x80061082, chunk(acer, 0)), nv_ok);
    ASSERT_EQ(nv_gpu_set_edid(gpu0, 0x80061082, chunk(acer, 256)), nv_ok);
    EXPECT_EQ(windows_edid(dell_instance), acer);
    // An empty record removes the override and the monitor's own EDID shows again. Output 1 and
    // the display id name the same target, so either can clear what the other set.
    ASSERT_EQ(nv_gpu_set_edid(gpu0, 1, nv_edid()), nv_ok) << "output 1 shows display 0x80061082";
    EXPECT_EQ(windows_edid(dell_instance), own);

    // Outputs without a display take overrides too; ids of nothing do not.
    EXPECT_EQ(nv_gpu_set_edid(gpu0, 8, chunk(own, 0)), nv_ok);
    // Output 8 exists without a display, but 16 is no output of this GPU.
    EXPECT_EQ(nv_gpu_set_edid(gpu0, 16, chunk(own, 0)), nv_invalid_argument);
    // The second GPU is not in this machine, so its handle is refused before the output matters.
    EXPECT_EQ(nv_gpu_set_edid(gpu1, 1, chunk(own, 0)), nv_invalid_handle);
    EXPECT_EQ(nv_gpu_set_edid(gpu0, 2, chunk(acer, 256)), nv_invalid_argument) << "a later chunk alone";
    nv_edid too_big;
    // One byte more than a chunk can hold.
    too_big.size = 257;
    EXPECT_EQ(nv_gpu_set_edid(gpu0, 2, too_big), nv_invalid_argument);
    // The log entry names the target as the caller gave it, here by display id.
    EXPECT_EQ(machine.call_log()[0], "NvAPI_GPU_SetEDID(gpu 0x000A1000, id 0x80061082, offset 0, size 256) = 0");
}

TEST(nvidia_driver_test, a_failure_injected_after_some_calls_keeps_the_chunks_before_it) {
    test::machine_fixture machine("one_gpu_two_displays");
    machine.edit([](nlohmann::json& document) {
        // Lets one call through and fails those after it with -5, which is nv_invalid_argument.
        document["inject"]["NvAPI_GPU_SetEDID"] = {{"status", -5}, {"after", 1}};
    });
    const bytes acer = test::edid_fixture_bytes("acer-xv273k-dp.bin");
    ASSERT_EQ(nv_gpu_set_edid(gpu0, 1, chunk(acer, 0)), nv_ok);
    EXPECT_EQ(nv_gpu_set_edid(gpu0, 1, chunk(acer, 256)), nv_invalid_argument);
    // An override is not undone when a later chunk fails: the first 256 bytes stay in force, so a
    // caller has to clear a half-written EDID itself.
    EXPECT_EQ(windows_edid(dell_instance), bytes(acer.begin(), acer.begin() + 256));
}

TEST(nvidia_driver_test, gsync_boards_and_their_state) {
    test::machine_fixture machine("two_gpus_eight_displays");
    std::vector<nv_gsync_handle> boards;
    ASSERT_EQ(nv_gsync_enum_sync_devices(boards), nv_ok);
    ASSERT_EQ(boards, std::vector<nv_gsync_handle>{0xC3000});

    nv_gsync_control_params control;
    ASSERT_EQ(nv_gsync_get_control_parameters(boards[0], control), nv_ok);
    EXPECT_EQ(control.source, 1u);
    EXPECT_EQ(control.interval, 1u);
    std::vector<nv_gsync_gpu> gpus;
    std::vector<nv_gsync_display> displays;
    // Fills two lists, the GPUs connected to the board and the displays it can sync.
    ASSERT_EQ(nv_gsync_get_topology(boards[0], gpus, displays), nv_ok);
    ASSERT_EQ(gpus.size(), 2u);
    EXPECT_EQ(gpus[1].physical_gpu, gpu1);
    EXPECT_TRUE(gpus[1].is_synced);
    ASSERT_EQ(displays.size(), 8u);
    EXPECT_TRUE(displays[0].is_masterable);
    EXPECT_EQ(displays[7].display_id, 0x80061183u);
    nv_gsync_status_params status;
    ASSERT_EQ(nv_gsync_get_status_parameters(boards[0], status), nv_ok);
    EXPECT_EQ(status.refresh_rate, 599400u);
    EXPECT_EQ(status.house_sync, 1u);
    EXPECT_EQ(status.rj45_ethernet[1], 1u);
    // A handle of no board is refused.
    EXPECT_EQ(nv_gsync_get_status_parameters(0x1, status), nv_invalid_handle);

    // The second fixture takes over while the first still exists. Without a board the call reports
    // that no device was found, instead of succeeding with an empty list.
    test::machine_fixture without_board("one_gpu_two_displays");
    EXPECT_EQ(nv_gsync_enum_sync_devices(boards), nv_nvidia_device_not_found);
}

}  // namespace
}  // namespace kelm::platform
