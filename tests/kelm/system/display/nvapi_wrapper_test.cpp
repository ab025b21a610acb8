/*
 * Runs the wrapper against a simulated machine described by a JSON document and checks it from
 * three sides: the values it returns, the lines it logs and the driver calls the machine records.
 * The constructor already initialises the driver, opens a settings session and lists the GPUs, so
 * a test that needs a machine creates the fixture before the wrapper. Editing the document
 * afterwards takes effect on the next call, which lets a test make a single driver function fail
 * under an open wrapper. Log captures are opened as late as possible, so that an exact comparison
 * covers just the step in question.
 */
#include "kelm/system/display/nvapi_wrapper.h"

#include <cstdlib>
#include <future>

#include <gtest/gtest.h>

#include "tests/kelm/system/display/nvapi_test_support.h"
#include "tests/support/edid_fixture.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/test_support.h"

namespace kelm::gl {
namespace {

using lines = std::vector<std::string>;
using bytes = std::vector<uint8_t>;

// The expected call texts and the validation cases below spell these ids out in hex, so a change
// here has to be repeated there.
constexpr uint32_t dell = 0x80061082;  // one_gpu_two_displays: \\.\DISPLAY1 on output 1
constexpr uint32_t asus = 0x80061083;  // \\.\DISPLAY2 on output 2

// Lines of other modules are dropped, so what they log in the meantime cannot upset an exact
// comparison.
lines nvapi_lines(const test::log_capture& capture) { return test::module_log_lines(capture, "nvapi"); }

// The machine's call log entries of one call.
lines calls_of(const test::machine_fixture& machine, const std::string& call) {
    // The opening bracket is part of the match, so a call whose name merely begins with the asked
    // one is not counted. Entries keep the order of the call log, which callers using back() rely
    // on.
    lines found;
    for (const std::string& action : machine.call_log())
        if (action.starts_with(call + "(")) found.push_back(action);
    return found;
}

// The ids are not checked against rows x columns, so this also builds the layouts that set_mosaic
// has to refuse. The flags has_grid, valid, multi_display and multi_gpu keep their defaults.
nvapi_mosaic_info layout(uint32_t rows, uint32_t columns, std::vector<uint32_t> ids) {
    nvapi_mosaic_info info;
    info.width = 1920;
    info.height = 1080;
    info.refresh_rate = 60;
    info.refresh_rate_mhz = 59940;
    info.bpp = 32;
    info.rows = rows;
    info.columns = columns;
    info.display_ids = std::move(ids);
    return info;
}

// With the variable unset there is no simulated machine, and the driver library counts as not
// found.
TEST(nvapi_wrapper_test, without_a_driver_the_wrapper_exists_and_every_operation_fails) {
    ::unsetenv("KESTRIX_SIMULATED_MACHINE");
    // Opened before the wrapper and kept beyond its scope, to catch the lines of the constructor
    // and of the destructor.
    test::log_capture capture;
    {
        nvapi_wrapper wrapper;
        // A failed initialisation does not end the constructor: it still lists the GPUs and reads
        // the driver setting, and both log their own failure. The status name follows as a second
        // line, at the level of the line before it.
        EXPECT_EQ(nvapi_lines(capture),
                  (lines{"ERROR: nvapi_wrapper::nvapi_wrapper : NvAPI_Initialize failed.",
                         "ERROR: nvapi_wrapper::refresh_gpu_handles() - NvAPI_EnumPhysicalGPUs() failed.",
                         "ERROR: NVAPI_LIBRARY_NOT_FOUND",
                         "WARNING: nvapi_wrapper::get_dword_driver_setting : NvAPI_DRS_LoadSettings failed.",
                         "WARNING: nvapi_wrapper - error : NVAPI_LIBRARY_NOT_FOUND"}));
        EXPECT_FALSE(wrapper.is_initialised());
        EXPECT_TRUE(wrapper.gpu_handles().empty());
        EXPECT_FALSE(wrapper.is_triple_buffering());

        // A second capture separates the lines of the operations from those of the constructor.
        test::log_capture operations;
        nvapi_mosaic_info info = layout(1, 1, {dell});
        // get_mosaic reports its failure on stderr and not in the log, which is why its text is
        // absent from the lines compared below.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(wrapper.get_mosaic(info));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "NvAPI_Mosaic_EnumDisplayGrids() failed: NVAPI_LIBRARY_NOT_FOUND\n");
        EXPECT_EQ(info, layout(1, 1, {dell})) << "left as it was";
        // No GPU was found, so even index 0 is out of range. The check comes before any driver
        // call, hence no status name follows its line. The unsigned literals select the overload
        // by GPU index; the other one takes an nv_gpu_handle.
        EXPECT_FALSE(wrapper.set_edid(0u, 0u, nullptr, 0));
        EXPECT_FALSE(wrapper.enable_mosaic(true));
        EXPECT_EQ(nvapi_lines(operations),
                  (lines{"ERROR: nvapi_wrapper::set_edid() - GPU index out of range.",
                         "ERROR: nvapi_wrapper::enable_mosaic() - NvAPI_Mosaic_EnableCurrentTopo() failed.",
                         "ERROR: NVAPI_LIBRARY_NOT_FOUND"}));
    }
    // The destructor tries to close the session even though none could be opened, so its warning
    // is the last line of all.
    EXPECT_EQ(nvapi_lines(capture).back(),
              "WARNING: nvapi_wrapper::~nvapi_wrapper : NvAPI_DRS_DestroySession failed.");
}

TEST(nvapi_wrapper_test, a_machine_with_a_driver_opens_quietly) {
    test::machine_fixture machine("one_gpu_two_displays");
    test::log_capture capture;
    {
        nvapi_wrapper wrapper;
        EXPECT_TRUE(wrapper.is_initialised());
        EXPECT_EQ(wrapper.gpu_handles(), std::vector<platform::nv_gpu_handle>{0xA1000});
        EXPECT_TRUE(wrapper.is_triple_buffering());
        // 0 means that nothing has been read so far; a reading that failed gives -1 instead.
        EXPECT_EQ(wrapper.highest_gpu_temperature(), 0) << "no frame presented yet";
    }
    // Compared after the wrapper is gone, so a normal shutdown must not log anything either.
    EXPECT_EQ(nvapi_lines(capture), lines{"INFO: nvapi_wrapper::refresh_gpu_handles() - Found 1 NVIDIA GPUs."});
}

TEST(nvapi_wrapper_test, driver_settings_the_profile_lacks_or_cannot_read) {
    test::machine_fixture machine("two_gpus_eight_displays");
    test::log_capture capture;
    nvapi_wrapper wrapper;
    // A setting missing from the profile counts as off.
    EXPECT_FALSE(wrapper.is_triple_buffering());
    // An arbitrary start value, to show that a missing setting leaves the output argument alone.
    uint32_t value = 5;
    EXPECT_EQ(wrapper.get_dword_driver_setting(nvapi_wrapper::ogl_triple_buffer_id, value), platform::nv_setting_not_found);
    EXPECT_EQ(value, 5u);
    // The missing setting was asked for twice, once by the constructor and once above, and neither
    // left a line: absence is a normal answer, not a failure.
    EXPECT_EQ(nvapi_lines(capture), lines{"INFO: nvapi_wrapper::refresh_gpu_handles() - Found 2 NVIDIA GPUs."});

    // From here the read itself fails. The raw status comes back to the caller, and this time it
    // is logged.
    machine.edit([](nlohmann::json& document) { document["inject"]["NvAPI_DRS_GetSetting"] = -3; });
    test::log_capture failing;
    EXPECT_EQ(wrapper.get_dword_driver_setting(0x1, value), -3);
    EXPECT_EQ(nvapi_lines(failing), (lines{"WARNING: nvapi_wrapper::get_dword_driver_setting : NvAPI_DRS_GetSetting failed.",
                                           "WARNING: nvapi_wrapper - error : NVAPI_NO_IMPLEMENTATION"}));
    EXPECT_EQ(wrapper.report_status(platform::nv_ok), platform::nv_ok);
}

TEST(nvapi_wrapper_test, gpu_readings_take_the_highest_over_all_gpus) {
    test::machine_fixture machine("two_gpus_eight_displays");
    nvapi_wrapper wrapper;
    // Called directly, so this test needs no presented frames and no waiting.
    wrapper.update_gpu_readings();
    EXPECT_EQ(wrapper.highest_gpu_temperature(), 58);
    EXPECT_EQ(wrapper.highest_gpu_load(), 64.0);

    // The two readings fail independently: the temperature drops to -1 and does not keep the old
    // 58, while the load is still read as 64.
    machine.edit([](nlohmann::json& document) { document["inject"]["NvAPI_GPU_GetThermalSettings"] = -5; });
    wrapper.update_gpu_readings();
    EXPECT_EQ(wrapper.highest_gpu_temperature(), -1);
    EXPECT_EQ(wrapper.highest_gpu_load(), 64.0);
}

TEST(nvapi_wrapper_test, without_a_session_readings_have_nothing_to_read) {
    test::machine_fixture machine("two_gpus_eight_displays");
    // Has to be in place before the wrapper is built, because the constructor opens the session.
    machine.edit([](nlohmann::json& document) { document["inject"]["NvAPI_DRS_CreateSession"] = -1; });
    test::log_capture capture;
    nvapi_wrapper wrapper;
    EXPECT_FALSE(wrapper.is_initialised());
    // The GPUs are listed even without a session, so a filled handle list does not mean that the
    // wrapper is initialised.
    EXPECT_EQ(wrapper.gpu_handles().size(), 2u);
    EXPECT_EQ(nvapi_lines(capture).front(), "ERROR: nvapi_wrapper::nvapi_wrapper : NvAPI_DRS_CreateSession failed.");
    wrapper.update_gpu_readings();
    // Both readings become -1 although the GPUs are known: without a session they are not read.
    EXPECT_EQ(wrapper.highest_gpu_temperature(), -1);
    EXPECT_EQ(wrapper.highest_gpu_load(), -1.0);
}

TEST(nvapi_wrapper_test, presented_frames_drive_the_readings) {
    test::machine_fixture machine("one_gpu_two_displays");
    nvapi_wrapper wrapper;
    // Any value other than 0 ends the wait, a failed reading's -1 included, so the exact figures
    // are checked afterwards. Only the temperature is waited for, so the load must be stored no
    // later than it.
    ASSERT_TRUE(test::present_frames_until([&] { return wrapper.highest_gpu_temperature() != 0; }));
    EXPECT_EQ(wrapper.highest_gpu_temperature(), 47);
    EXPECT_EQ(wrapper.highest_gpu_load(), 12.0);
}

TEST(nvapi_wrapper_test, threads_asking_at_once_share_one_instance) {
    ::unsetenv("KESTRIX_SIMULATED_MACHINE");
    // The launch policy forces a thread for each call. The default policy may defer both lambdas
    // until get(), which would run them one after the other on this thread.
    auto first = std::async(std::launch::async, [] { return &nvapi_wrapper::instance(); });
    auto second = std::async(std::launch::async, [] { return &nvapi_wrapper::instance(); });
    nvapi_wrapper* const one = first.get();
    EXPECT_EQ(one, second.get());
    EXPECT_EQ(&nvapi_wrapper::instance(), one);
}

TEST(nvapi_wrapper_test, the_first_grid_read_as_a_layout) {
    test::machine_fixture machine("two_gpus_eight_displays");
    nvapi_wrapper wrapper;
    nvapi_mosaic_info info;
    ASSERT_TRUE(wrapper.get_mosaic(info));
    // Each display is a grid of its own on this machine, so the first grid has one display and
    // neither of the multi flags.
    nvapi_mosaic_info single;
    single.has_grid = single.valid = true;
    single.width = 1920;
    single.height = 1080;
    single.refresh_rate = 60;
    single.refresh_rate_mhz = 60000;
    single.bpp = 32;
    single.rows = single.columns = 1;
    single.display_ids = {0x80061080};
    EXPECT_EQ(info, single);

    // A 2 x 2 Mosaic at 59 Hz over both GPUs.
    nvapi_mosaic_info wall = layout(2, 2, {0x80061080, 0x80061081, 0x80061180, 0x80061181});
    wall.refresh_rate = 59;
    // Without a millihertz figure the layout reads back as 59 x 1000 = 59000 below.
    wall.refresh_rate_mhz = 0;
    machine.edit([](nlohmann::json& document) {
        for (auto& gpu : document["nvidia"]["gpus"])
            for (auto& output : gpu["outputs"]) output.erase("modes");
    });
    ASSERT_TRUE(wrapper.set_mosaic(wall, false));
    ASSERT_TRUE(wrapper.get_mosaic(info));
    EXPECT_TRUE(info.multi_display);
    EXPECT_TRUE(info.multi_gpu);
    EXPECT_EQ(info.refresh_rate, 59u);
    EXPECT_EQ(info.refresh_rate_mhz, 59000u);
    EXPECT_EQ(info.display_ids, wall.display_ids);

    // A display whose GPU cannot be looked up keeps its place but counts for no GPU.
    machine.edit([](nlohmann::json& document) { document["inject"]["NvAPI_SYS_GetGpuAndOutputIdFromDisplayId"] = -5; });
    // The lookup failures go to stderr, and the call as a whole still succeeds.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(wrapper.get_mosaic(info));
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(info.display_ids.size(), 4u);
    // All four lookups fail, so no GPU is counted and the flag turns false, though the same grid
    // gave true just before.
    EXPECT_FALSE(info.multi_gpu);
    // Position 0 means that the text starts with this line; lines for the other displays may
    // follow it.
    EXPECT_EQ(written.find("NvAPI_SYS_GetGpuAndOutputIdFromDisplayId() failed: NVAPI_INVALID_ARGUMENT\n"), 0u);

    // No grid at all: an answer with nothing in it.
    machine.edit([](nlohmann::json& document) {
        // The injected failure is removed first, so that only the missing grid shapes the next
        // answer.
        document.erase("inject");
        for (auto& adapter : document["display"]["adapters"]) adapter["attached"] = false;
    });
    ASSERT_TRUE(wrapper.get_mosaic(info));
    // info still held the four displays of the wall, so equality with a fresh object shows that it
    // was cleared. A caller has to look at has_grid, since the return value is true here as well;
    // a failed call, in contrast, leaves info as it was.
    EXPECT_EQ(info, nvapi_mosaic_info());
}

TEST(nvapi_wrapper_test, validation_lines_and_what_they_let_through) {
    struct validation_case {
        const char* name;
        nlohmann::json validation;
        // Goes on to the driver in spite of validation errors. Warnings do not need it.
        bool force;
        bool applied;
        lines logged;
    };
    // Masks give one line for each set bit: warnings 3 holds the bits 1 and 2 and gives two lines,
    // errors 0x24 holds 0x20 and 0x04 and gives two as well. The display number in a line is the
    // position in the layout, counted from 0, so asus is #0 and dell is #1.
    const validation_case cases[] = {
        {"warnings only",
         {{"warnings", 1}, {"displays", {{"0x80061082", {{"warnings", 3}}}}}},
         false,
         true,
         {"WARNING: nvapi_wrapper::set_mosaic() - Mosaic validation returned warnings:",
          "WARNING: nvapi_wrapper::set_mosaic() - Sub-optimal display position.",
          "WARNING: nvapi_wrapper::set_mosaic() - Display #1 reported warnings:",
          "WARNING: nvapi_wrapper::set_mosaic() - Sub-optimal display position.",
          "WARNING: nvapi_wrapper::set_mosaic() - Driver reload required.",
          "WARNING: nvapi_wrapper::set_mosaic() - Validation reported warnings (see above)."}},
        {"display errors",
         {{"displays", {{"0x80061083", {{"errors", 0x24}}}}}},
         false,
         false,
         {"ERROR: nvapi_wrapper::set_mosaic() - Display #0 reported errors:",
          "ERROR: nvapi_wrapper::set_mosaic() - No commong timings.",
          "ERROR: nvapi_wrapper::set_mosaic() - No display connected.",
          "WARNING: nvapi_wrapper::set_mosaic() - Validation reported errors (see above)."}},
        {"overall errors, forced",
         {{"errors", 0x800}},
         true,
         false,
         {"ERROR: nvapi_wrapper::set_mosaic() - Mosaic validation returned errors.",
          "WARNING: nvapi_wrapper::set_mosaic() - Validation reported errors (see above).",
          "WARNING: nvapi_wrapper::set_mosaic() - Proceeding despite validation errors.",
          "ERROR: nvapi_wrapper::set_mosaic() - NvAPI_Mosaic_SetDisplayGrids() failed.",
          "ERROR: NVAPI_TOPO_NOT_POSSIBLE"}},
    };
    for (const validation_case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new machine for each case, so that neither the validation answer nor an applied grid
        // carries over to the next.
        test::machine_fixture machine("one_gpu_two_displays");
        machine.edit([&](nlohmann::json& document) { document["nvidia"]["validation"] = c.validation; });
        nvapi_wrapper wrapper;
        test::log_capture capture;
        EXPECT_EQ(wrapper.set_mosaic(layout(1, 2, {asus, dell}), c.force), c.applied);
        EXPECT_EQ(nvapi_lines(capture), c.logged);
        // The forced case reaches the driver once and still returns false, because the driver
        // refuses the grid. Unforced errors stop before that call.
        EXPECT_EQ(calls_of(machine, "NvAPI_Mosaic_SetDisplayGrids").size(), c.force || c.applied ? 1u : 0u);
    }
}

TEST(nvapi_wrapper_test, a_grid_is_applied_with_the_asked_refresh) {
    test::machine_fixture machine("one_gpu_two_displays");
    nvapi_wrapper wrapper;
    ASSERT_TRUE(wrapper.set_mosaic(layout(1, 2, {asus, dell}), false));
    // The driver gets the rounded 60 Hz and the exact 59940 mHz side by side, and the displays in
    // the order of the layout.
    EXPECT_EQ(calls_of(machine, "NvAPI_Mosaic_SetDisplayGrids"),
              lines{"NvAPI_Mosaic_SetDisplayGrids({rows 1, columns 2, 1920x1080, 32 bpp, 60 Hz, 59940 mHz, displays "
                    "0x80061083,0x80061082}) = 0"});
}

TEST(nvapi_wrapper_test, layouts_that_are_no_grid_are_refused_before_the_driver) {
    test::machine_fixture machine("one_gpu_two_displays");
    nvapi_wrapper wrapper;
    // The same id 65 times over: the count alone decides, and it matches 1 x 65, so only the limit
    // of 64 can refuse this layout.
    const std::vector<uint32_t> sixty_five(65, dell);
    const struct {
        nvapi_mosaic_info layout;
        const char* logged;
    } cases[] = {
        {layout(1, 2, {dell}),
         "ERROR: nvapi_wrapper::set_mosaic() - Layout of 1 x 2 needs 2 displays but names 1."},
        {layout(65536, 65536, {dell}),  // the product overflows 32 bits
         "ERROR: nvapi_wrapper::set_mosaic() - Layout of 65536 x 65536 needs 4294967296 displays but names 1."},
        {layout(1, 65, sixty_five), "ERROR: nvapi_wrapper::set_mosaic() - Layout names 65 displays, more than the 64 of a grid."},
    };
    for (const auto& c : cases) {
        test::log_capture capture;
        // Passing force does not help here, as it overrides the driver's validation but not these
        // checks of the layout itself. In 32 bits 65536 x 65536 would wrap to 0, so the expected
        // text also proves a wider product.
        EXPECT_FALSE(wrapper.set_mosaic(c.layout, true));
        EXPECT_EQ(nvapi_lines(capture), lines{c.logged});
    }
    EXPECT_TRUE(machine.call_log().empty());
}

TEST(nvapi_wrapper_test, unset_splits_the_mosaic_and_enable_switches_it) {
    test::machine_fixture machine("one_gpu_two_displays");
    nvapi_wrapper wrapper;
    ASSERT_TRUE(wrapper.set_mosaic(layout(1, 2, {asus, dell}), false));
    // Switching off keeps the layout with the driver, so switching on again brings the same Mosaic
    // back without setting a grid.
    ASSERT_TRUE(wrapper.enable_mosaic(false));
    ASSERT_TRUE(wrapper.enable_mosaic(true));
    nvapi_mosaic_info info;
    ASSERT_TRUE(wrapper.get_mosaic(info));
    EXPECT_TRUE(info.multi_display);

    ASSERT_TRUE(wrapper.unset_mosaic());
    // The Mosaic becomes one 1 x 1 grid for each display, in the order they had in it, all sent in
    // a single call. The millihertz figure is not carried over and goes out as 0.
    EXPECT_EQ(calls_of(machine, "NvAPI_Mosaic_SetDisplayGrids").back(),
              "NvAPI_Mosaic_SetDisplayGrids({rows 1, columns 1, 1920x1080, 32 bpp, 60 Hz, 0 mHz, displays 0x80061083}, "
              "{rows 1, columns 1, 1920x1080, 32 bpp, 60 Hz, 0 mHz, displays 0x80061082}) = 0");
    ASSERT_TRUE(wrapper.get_mosaic(info));
    EXPECT_FALSE(info.multi_display);

    test::log_capture capture;
    // After the split there is no Mosaic left to switch on.
    EXPECT_FALSE(wrapper.enable_mosaic(true));
    // unset_mosaic asks for the current topology first, so a failure there ends it before any grid
    // is changed.
    machine.edit([](nlohmann::json& document) { document["inject"]["NvAPI_Mosaic_GetCurrentTopo"] = -104; });
    EXPECT_FALSE(wrapper.unset_mosaic());
    EXPECT_EQ(nvapi_lines(capture),
              (lines{"ERROR: nvapi_wrapper::enable_mosaic() - NvAPI_Mosaic_EnableCurrentTopo() failed.",
                     "ERROR: NVAPI_NO_ACTIVE_SLI_TOPOLOGY",
                     "ERROR: nvapi_wrapper::unset_mosaic() - NvAPI_Mosaic_GetCurrentTopo() failed.",
                     "ERROR: NVAPI_NOT_SUPPORTED"}));
}

TEST(nvapi_wrapper_test, overrides_by_gpu_index_and_output_number) {
    test::machine_fixture machine("one_gpu_two_displays");
    nvapi_wrapper wrapper;
    const bytes asus_edid = test::edid_fixture_bytes("asus-vw246-hdmi.bin");  // 256 bytes
    const bytes acer = test::edid_fixture_bytes("acer-xv273k-dp.bin");        // 384 bytes

    test::log_capture capture;
    EXPECT_FALSE(wrapper.set_edid(1u, 0u, acer.data(), acer.size()));
    // This overload takes at most 256 bytes and refuses the 384 of this EDID, whereas the overload
    // by handle splits them.
    EXPECT_FALSE(wrapper.set_edid(0u, 0u, acer.data(), acer.size()));
    EXPECT_EQ(nvapi_lines(capture), (lines{"ERROR: nvapi_wrapper::set_edid() - GPU index out of range.",
                                           "ERROR: nvapi_wrapper::set_edid() - EDID is too big."}));
    // Both refusals happen before the driver is called.
    EXPECT_TRUE(machine.call_log().empty());

    // The output number becomes a bit mask, 1 << 3 = 0x8. Only its low five bits count: 33 is 32 +
    // 1, which gives 1 << 1 = 0x2.
    EXPECT_TRUE(wrapper.set_edid(0u, 3u, asus_edid.data(), asus_edid.size()));
    EXPECT_TRUE(wrapper.set_edid(0u, 33u, asus_edid.data(), asus_edid.size()));
    // Removing an override is a write of size 0 to the same output.
    EXPECT_TRUE(wrapper.unset_edid(0u, 33u));
    EXPECT_EQ(calls_of(machine, "NvAPI_GPU_SetEDID"),
              (lines{"NvAPI_GPU_SetEDID(gpu 0x000A1000, id 0x00000008, offset 0, size 256) = 0",
                     "NvAPI_GPU_SetEDID(gpu 0x000A1000, id 0x00000002, offset 0, size 256) = 0",
                     "NvAPI_GPU_SetEDID(gpu 0x000A1000, id 0x00000002, offset 0, size 0) = 0"}));
    // Two overrides were set and the one of output 33 was removed, so the one of output 3 remains.
    EXPECT_EQ(machine.document()["nvidia"]["edid_overrides"].size(), 1u);

    machine.edit([](nlohmann::json& document) { document["inject"]["NvAPI_GPU_SetEDID"] = -5; });
    test::log_capture failing;
    EXPECT_FALSE(wrapper.unset_edid(0u, 3u));
    // The line names set_edid because unset_edid goes through it.
    EXPECT_EQ(nvapi_lines(failing), (lines{"ERROR: nvapi_wrapper::set_edid() - NvAPI_GPU_SetEDID() failed.",
                                           "ERROR: NVAPI_INVALID_ARGUMENT"}));
}

TEST(nvapi_wrapper_test, overrides_by_handle_go_in_chunks) {
    test::machine_fixture machine("one_gpu_two_displays");
    nvapi_wrapper wrapper;
    const bytes acer = test::edid_fixture_bytes("acer-xv273k-dp.bin");
    // 384 bytes go out as 256 at offset 0 and the remaining 128 at offset 256.
    ASSERT_TRUE(wrapper.set_edid(platform::nv_gpu_handle{0xA1000}, dell, acer.data(), acer.size()));
    // Null data with size 0 still makes one call, the one that removes the override. The count of
    // stored overrides further down depends on this.
    ASSERT_TRUE(wrapper.set_edid(platform::nv_gpu_handle{0xA1000}, dell, nullptr, 0));
    EXPECT_EQ(calls_of(machine, "NvAPI_GPU_SetEDID"),
              (lines{"NvAPI_GPU_SetEDID(gpu 0x000A1000, id 0x80061082, offset 0, size 256) = 0",
                     "NvAPI_GPU_SetEDID(gpu 0x000A1000, id 0x80061082, offset 256, size 128) = 0",
                     "NvAPI_GPU_SetEDID(gpu 0x000A1000, id 0x80061082, offset 0, size 0) = 0"}));

    machine.edit([](nlohmann::json& document) {
        // The count includes the three calls already made above. The fourth, the first chunk of
        // the next write, still succeeds and the fifth, its second chunk, fails.
        document["inject"]["NvAPI_GPU_SetEDID"] = {{"status", -5}, {"after", 4}};
    });
    test::log_capture capture;
    EXPECT_FALSE(wrapper.set_edid(platform::nv_gpu_handle{0xA1000}, dell, acer.data(), acer.size()));
    EXPECT_EQ(nvapi_lines(capture), (lines{"ERROR: nvapi_wrapper::set_edid() - NvAPI_GPU_SetEDID() failed.",
                                           "ERROR: NVAPI_INVALID_ARGUMENT"}));
    const auto kept = machine.document()["nvidia"]["edid_overrides"];
    ASSERT_EQ(kept.size(), 1u);
    // The machine stores the EDID as hex text, two characters a byte, so 512 characters are the
    // 256 bytes of one chunk. A write that fails midway is not rolled back.
    EXPECT_EQ(kept[0]["edid"].get<std::string>().size(), 2u * 256) << "the first chunk stays with the driver";
}

}  // namespace
}  // namespace kelm::gl
