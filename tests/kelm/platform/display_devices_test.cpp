/*
 * Exercises the display device interface against simulated machines and against a folder laid out
 * like the Linux DRM tree. A machine fixture loads a named machine, whose document a test may edit
 * before opening the devices; queries read from it, and changes show up in the document and its
 * call log. Position changes take two steps, staging and then applying. The registry reads tie a
 * monitor's number to its device key, and that key to its driver text and EDID. The DRM variant
 * answers the same queries but refuses changes.
 */
#include "kelm/platform/display_devices.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/edid_fixture.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/test_support.h"

namespace kelm::platform {
namespace {

using bytes = std::vector<uint8_t>;

// Registry key of the first monitor: the Enum root followed by the instance path that the monitor
// list returns under "0".
const std::string device_key = "SYSTEM\\CurrentControlSet\\Enum\\DISPLAY\\DELA0BE\\5&2d7e3a1&0&UID4352";

TEST(display_devices_test, monitors_adapters_and_modes_of_a_machine) {
    test::machine_fixture machine("one_gpu_two_displays");
    auto devices = open_display_devices();

    std::vector<display_monitor> monitors;
    ASSERT_TRUE(devices->enum_display_monitors(monitors));
    // Rectangles hold left, top, right and bottom, so the second monitor is 1920 wide and starts
    // where the first one ends.
    EXPECT_EQ(monitors, (std::vector<display_monitor>{{0x10001, {0, 0, 1920, 1080}}, {0x10002, {1920, 0, 3840, 1080}}}));

    display_monitor_info info;
    ASSERT_TRUE(devices->get_monitor_info(0x10002, info));
    EXPECT_EQ(info.device_name, "\\\\.\\DISPLAY2");
    EXPECT_EQ(info.monitor, (display_rect{1920, 0, 3840, 1080}));
    EXPECT_EQ(info.flags, 0u);
    ASSERT_TRUE(devices->get_monitor_info(0x10001, info));
    EXPECT_EQ(info.flags, monitor_info_primary);
    // A handle that belongs to no monitor fails instead of returning the details read before.
    EXPECT_FALSE(devices->get_monitor_info(0x10003, info));

    display_device device;
    // An empty name lists the adapters by index. Callers walk the index upward until the call
    // returns false, here at 2.
    ASSERT_TRUE(devices->enum_display_devices("", 0, device));
    EXPECT_EQ(device.name, "\\\\.\\DISPLAY1");
    EXPECT_EQ(device.string, "NVIDIA RTX A4000");
    EXPECT_EQ(device.state_flags, display_device_attached_to_desktop | display_device_primary_device);
    EXPECT_FALSE(devices->enum_display_devices("", 2, device));
    // With an adapter name the same call lists that adapter's monitors, and letter case in the
    // name does not matter.
    ASSERT_TRUE(devices->enum_display_devices("\\\\.\\display2", 0, device));
    EXPECT_EQ(device.name, "\\\\.\\DISPLAY2\\Monitor0");
    EXPECT_EQ(device.id, "MONITOR\\ACI24F2\\{4d36e96e-e325-11ce-bfc1-08002be10318}\\0002");
    EXPECT_EQ(device.state_flags, display_device_active | display_device_attached);
    EXPECT_FALSE(devices->enum_display_devices("\\\\.\\DISPLAY2", 1, device));

    display_mode mode;
    ASSERT_TRUE(devices->get_current_mode("\\\\.\\DISPLAY2", mode));
    // Position, size, bits per pixel and refresh rate: the position matches the left edge of the
    // monitor rectangle above.
    EXPECT_EQ(mode, (display_mode{1920, 0, 1920, 1080, 32, 60}));
    EXPECT_FALSE(devices->get_current_mode("\\\\.\\DISPLAY3", mode));
}

TEST(display_devices_test, an_inactive_monitor_device_keeps_its_number) {
    test::machine_fixture machine("two_gpus_eight_displays");
    auto devices = open_display_devices();
    display_device device;
    ASSERT_TRUE(devices->enum_display_devices("\\\\.\\DISPLAY13", 0, device));
    // Index 0 is attached but not active, and it still takes up its place. A search for the
    // monitor in use must therefore check the flags and go on to index 1, whose name ends in
    // Monitor1.
    EXPECT_EQ(device.state_flags, display_device_attached);
    ASSERT_TRUE(devices->enum_display_devices("\\\\.\\DISPLAY13", 1, device));
    EXPECT_EQ(device.name, "\\\\.\\DISPLAY13\\Monitor1");
    EXPECT_EQ(device.state_flags, display_device_active | display_device_attached);
}

TEST(display_devices_test, display_registry_keys_answer_like_windows) {
    test::machine_fixture machine("one_gpu_two_displays");
    auto devices = open_display_devices();
    // Ends in a backslash and writes "System" in mixed case; the reads below show that the key is
    // found with or without either.
    const std::string list_key = "System\\CurrentControlSet\\Services\\Monitor\\Enum\\";

    std::string text;
    // Values named "0", "1" and so on list the monitors, each text being an instance path below
    // the Enum key.
    ASSERT_TRUE(devices->read_registry_text(list_key, "0", text));
    EXPECT_EQ(text, "DISPLAY\\DELA0BE\\5&2d7e3a1&0&UID4352");
    ASSERT_TRUE(devices->read_registry_text("SYSTEM\\CurrentControlSet\\Services\\Monitor\\Enum", "1", text));
    EXPECT_EQ(text, "DISPLAY\\ACI24F2\\5&2d7e3a1&0&UID4353");
    EXPECT_FALSE(devices->read_registry_text(list_key, "2", text));
    // Value names are compared as text, so a hexadecimal spelling of 1 does not find the second
    // monitor.
    EXPECT_FALSE(devices->read_registry_text(list_key, "0x1", text));

    ASSERT_TRUE(devices->read_registry_text(device_key, "Driver", text));
    EXPECT_EQ(text, "{4d36e96e-e325-11ce-bfc1-08002be10318}\\0001");
    // Value names ignore case as well.
    ASSERT_TRUE(devices->read_registry_text(device_key, "friendlyname", text));
    EXPECT_EQ(text, "@monitor.inf,%pnpmonitor.devicedesc%;(DELL P2415Q)");
    // The key has to match to its end; one extra character finds nothing.
    EXPECT_FALSE(devices->read_registry_text(device_key + "X", "Driver", text));

    bytes edid;
    // The EDID sits in the subkey below the device key, so the same read on the device key itself
    // fails further down.
    ASSERT_TRUE(devices->read_registry_binary(device_key + "\\device parameters", "EDID", edid));
    EXPECT_EQ(edid, test::edid_fixture_bytes("dell-p2415q-dp.bin"));
    EXPECT_FALSE(devices->read_registry_binary(device_key + "\\Device Parameters", "EDID_Override", edid));
    EXPECT_FALSE(devices->read_registry_binary(device_key, "EDID", edid));
}

TEST(display_devices_test, a_staged_position_attaches_a_detached_adapter_when_applied) {
    test::machine_fixture machine("one_gpu_two_displays");
    // Detaches the second adapter in the machine's document before the devices are opened.
    machine.edit([](nlohmann::json& document) { document["display"]["adapters"][1]["attached"] = false; });
    auto devices = open_display_devices();

    display_device adapter;
    ASSERT_TRUE(devices->enum_display_devices("", 1, adapter));
    // A detached adapter is still listed, with no flags set, but has no monitor in the list below.
    EXPECT_EQ(adapter.state_flags, 0u);
    std::vector<display_monitor> monitors;
    ASSERT_TRUE(devices->enum_display_monitors(monitors));
    EXPECT_EQ(monitors.size(), 1u);

    EXPECT_EQ(devices->stage_display_position("\\\\.\\DISPLAY2", 1920, 0), disp_change_successful);
    // Staging for an unknown adapter is refused at once, and does not spoil the change staged
    // before it.
    EXPECT_EQ(devices->stage_display_position("\\\\.\\DISPLAY7", 0, 0), disp_change_badparam);
    ASSERT_TRUE(devices->enum_display_monitors(monitors));
    EXPECT_EQ(monitors.size(), 1u) << "a staged move waits for the apply";
    EXPECT_EQ(devices->apply_display_changes(), disp_change_successful);

    ASSERT_TRUE(devices->enum_display_monitors(monitors));
    ASSERT_EQ(monitors.size(), 2u);
    // The staged point 1920,0 gives the left and top edges; the adapter's 1920x1080 mode gives
    // right 3840 and bottom 1080.
    EXPECT_EQ(monitors[1].rect, (display_rect{1920, 0, 3840, 1080}));
    // The log keeps calls in order with their results, including the refused one (-5). Applying is
    // the call with a NULL device.
    EXPECT_EQ(machine.call_log(),
              (std::vector<std::string>{
                  "ChangeDisplaySettingsExA(\\\\.\\DISPLAY2, position 1920,0, CDS_UPDATEREGISTRY | CDS_NORESET) = 0",
                  "ChangeDisplaySettingsExA(\\\\.\\DISPLAY7, position 0,0, CDS_UPDATEREGISTRY | CDS_NORESET) = -5",
                  "ChangeDisplaySettingsExA(NULL) = 0"}));
}

TEST(display_devices_test, scaling_step_is_read_relative_to_the_recommended_one_and_written_back) {
    test::machine_fixture machine("two_gpus_eight_displays");
    auto devices = open_display_devices();
    int32_t value = 99;
    // The two scaling calls return an error code, so false means success here, the reverse of the
    // bool calls above.
    ASSERT_FALSE(devices->get_logical_dpi_override(value));
    // The value counts steps from the recommended scaling: -2 is two steps below it. The start
    // value 99 shows that the call really wrote its result.
    EXPECT_EQ(value, -2);  // 150 % recommended
    ASSERT_FALSE(devices->set_logical_dpi_override(-1));
    EXPECT_EQ(machine.document()["display"]["dpi"]["override"], -1);
    EXPECT_EQ(machine.call_log(), std::vector<std::string>{"SPI_SETLOGICALDPIOVERRIDE(-1) = 0"});
}

TEST(display_devices_test, injected_failures_reach_the_caller) {
    test::machine_fixture machine("one_gpu_two_displays");
    machine.edit([](nlohmann::json& document) {
        // Maps a system call's name to the status it is to return. The calls returning bool turn
        // it into false, while the position and scaling calls pass on which failure it was.
        document["inject"] = {{"EnumDisplayMonitors", 1},
                              {"GetMonitorInfoA", 1},
                              {"EnumDisplaySettingsA", 1},
                              {"ChangeDisplaySettingsExA", -1},
                              {"SPI_GETLOGICALDPIOVERRIDE", 5},
                              {"SPI_SETLOGICALDPIOVERRIDE", 13}};
    });
    auto devices = open_display_devices();
    std::vector<display_monitor> monitors;
    display_monitor_info info;
    display_mode mode;
    int32_t value = 0;
    EXPECT_FALSE(devices->enum_display_monitors(monitors));
    EXPECT_FALSE(devices->get_monitor_info(0x10001, info));
    EXPECT_FALSE(devices->get_current_mode("\\\\.\\DISPLAY1", mode));
    // The injected -1 comes back as disp_change_failed.
    EXPECT_EQ(devices->stage_display_position("\\\\.\\DISPLAY1", 0, 0), disp_change_failed);
    EXPECT_EQ(devices->get_logical_dpi_override(value).value(), 5);
    EXPECT_EQ(devices->set_logical_dpi_override(0).value(), 13);
    // A failed call must leave no trace: the scaling is unchanged and no position is staged.
    EXPECT_EQ(machine.document()["display"]["dpi"]["override"], 0);
    EXPECT_FALSE(machine.document()["display"].contains("staged"));
}

TEST(display_devices_test, drm_connectors_are_read_only_displays) {
    test::temp_dir sysfs;
    // Builds one connector folder with the four files that are read: status, enabled, modes and
    // edid. The first two end in a line break, as in the real tree.
    const auto connector = [&](const std::string& name, const std::string& status, const std::string& enabled,
                               const std::string& modes, const std::string& edid) {
        std::filesystem::create_directories(sysfs.file(name));
        test::write_file(sysfs.file(name + "/status"), status + "\n");
        test::write_file(sysfs.file(name + "/enabled"), enabled + "\n");
        test::write_file(sysfs.file(name + "/modes"), modes);
        test::write_file(sysfs.file(name + "/edid"), edid);
    };
    const bytes dell = test::edid_fixture_bytes("dell-p2415q-dp.bin");
    // The connectors are made in reverse name order, yet DP-1 is expected as the first display and
    // DP-2 as the second. The disconnected HDMI one is left out, which is why index 2 finds
    // nothing below.
    connector("card0-HDMI-A-1", "disconnected", "disabled", "", "");
    connector("card0-DP-2", "connected", "disabled", "1920x1080\n", "");
    connector("card0-DP-1", "connected", "enabled", "3840x2160\n1920x1080\n", std::string(dell.begin(), dell.end()));
    // A card's own folder has no connector files and must not count as a display.
    std::filesystem::create_directories(sysfs.file("card0"));
    auto devices = open_drm_display_devices(sysfs.path());

    std::vector<display_monitor> monitors;
    ASSERT_TRUE(devices->enum_display_monitors(monitors));
    // DP-1 lists two modes and the first, 3840x2160, sets the size. DP-2 is connected but
    // disabled, so it has no rectangle.
    EXPECT_EQ(monitors, (std::vector<display_monitor>{{0x10001, {0, 0, 3840, 2160}}}));
    display_device device;
    ASSERT_TRUE(devices->enum_display_devices("", 1, device));
    EXPECT_EQ(device.name, "\\\\.\\DISPLAY2");
    EXPECT_EQ(device.string, "card0-DP-2");
    EXPECT_EQ(device.state_flags, 0u);
    EXPECT_FALSE(devices->enum_display_devices("", 2, device));

    std::string instance;
    ASSERT_TRUE(devices->read_registry_text("System\\CurrentControlSet\\Services\\Monitor\\Enum", "0", instance));
    EXPECT_EQ(instance, "DISPLAY\\card0-DP-1\\0");
    std::string driver;
    ASSERT_TRUE(devices->read_registry_text("SYSTEM\\CurrentControlSet\\Enum\\" + instance, "Driver", driver));
    ASSERT_TRUE(devices->enum_display_devices("\\\\.\\DISPLAY1", 0, device));
    // The Driver text must occur in the monitor's device id, since that is what links a registry
    // entry to an enumerated monitor.
    EXPECT_NE(device.id.find(driver), std::string::npos);
    bytes edid;
    ASSERT_TRUE(devices->read_registry_binary("SYSTEM\\CurrentControlSet\\Enum\\" + instance + "\\Device Parameters",
                                              "EDID", edid));
    EXPECT_EQ(edid, dell);

    // Even a valid display cannot be moved here, so the result is a failure and not a bad
    // parameter.
    EXPECT_EQ(devices->stage_display_position("\\\\.\\DISPLAY2", 3840, 0), disp_change_failed);
    EXPECT_EQ(devices->set_logical_dpi_override(1), std::errc::operation_not_supported);
    // A missing folder gives an object without displays rather than an error on opening.
    EXPECT_FALSE(open_drm_display_devices(sysfs.file("absent"))->enum_display_devices("", 0, device));
}

}  // namespace
}  // namespace kelm::platform
