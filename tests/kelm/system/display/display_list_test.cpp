/*
 * Checks the display list that enumerate() builds from adapters, monitor devices, registry entries
 * and NVIDIA data, and the report printed from it. Each enumeration test loads or edits a
 * simulated machine first, then enumerates, then compares fields, the text on stderr or the whole
 * report. The result of enumerate() tells whether the NVIDIA part could start; displays found
 * before that stay in the list. The last tests fill display_info or timings by hand and need no
 * machine.
 */
#include "kelm/system/display/display_list.h"

#include <gtest/gtest.h>

#include <sstream>

#include "kelm/string_utils.h"
#include "tests/kelm/system/display/edid_samples.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/test_paths.h"

namespace kelm::system {
namespace {

using json = nlohmann::json;

std::string report_of(const display_list& list) {
    std::ostringstream out;
    list.print(out);
    return out.str();
}

std::string golden(const std::string& name) {
    // The golden files hold the complete report, so a change to spacing or line order in print()
    // fails the comparison as well.
    return test::read_file(kelm::test::fixtures_dir() + "/displays/" + name);
}

TEST(display_list, sample_machines_give_their_golden_reports) {
    struct sample_case {
        const char* machine;
        bool result;
        const char* errors;
    };
    // A registry entry without a connected display only prints a message and leaves the result
    // true, whereas a missing NVIDIA library makes the result false.
    const sample_case cases[] = {
        {"none", false, "NvAPI_Initialize() failed: NVAPI_LIBRARY_NOT_FOUND\n"},
        {"one_gpu_two_displays", true, ""},
        // A registry entry of a display that is no longer connected.
        {"two_gpus_eight_displays", true,
         "Error retrieving display by id '{4d36e96e-e325-11ce-bfc1-08002be10318}\\0042'\n"
         "Might be a disconnected display.\n"},
    };
    for (const sample_case& c : cases) {
        SCOPED_TRACE(c.machine);
        test::machine_fixture machine(c.machine);
        display_list list;
        // The capture has to exist before enumerate() runs, as the messages go straight to stderr.
        test::stderr_capture errors;
        EXPECT_EQ(list.enumerate(), c.result);
        EXPECT_EQ(errors.text(), c.errors);
        EXPECT_EQ(report_of(list), golden(std::string(c.machine) + ".print-displays.txt"));
    }
}

TEST(display_list, nvidia_names_match_whole_adapter_names) {
    // \\.\DISPLAY1 to 4 come after \\.\DISPLAY10 to 13 in this machine.
    test::machine_fixture machine("two_gpus_eight_displays");
    display_list list;
    ASSERT_TRUE(list.enumerate());
    ASSERT_EQ(list.size(), 8u);
    // DISPLAY1 is a prefix of DISPLAY10, which comes first here. A match on the beginning of the
    // name would mix up the ids of list[0] and list[4].
    EXPECT_EQ(list[0].name, "\\\\.\\DISPLAY10\\Monitor0");
    EXPECT_EQ(list[0].nvidia_display_id, 0x80061080u);
    EXPECT_EQ(list[4].name, "\\\\.\\DISPLAY1\\Monitor0");
    EXPECT_EQ(list[4].nvidia_display_id, 0x80061180u);
    EXPECT_EQ(list[4].gpu_index, 1u);
}

// One GPU-less machine with a single adapter whose monitor devices and registry entries a test sets.
json machine_with_devices(const json& monitors, const json& registry) {
    // The extra braces around the adapter make a list with one entry. The document has no "nvidia"
    // part, so enumerate() returns false on it and the tests that use it look at the list instead.
    // The negative x places the adapter left of the desktop origin.
    return {{"display",
             {{"adapters",
               {{{"name", "\\\\.\\DISPLAY1"},
                 {"string", "Adapter"},
                 {"mode", {{"x", -1280}, {"y", 0}, {"width", 1280}, {"height", 720}}},
                 {"monitors", monitors}}}},
              {"monitor_registry", registry}}}};
}

std::string hex_text(const std::vector<uint8_t>& bytes) {
    std::string text;
    // Two digits per byte without separators is the form the registry entries use for "edid"; the
    // padding keeps 0x0A from shrinking to one digit.
    for (const uint8_t byte : bytes) text += string_format("%02x", byte);
    return text;
}

json monitor_device(const std::string& id, bool active) {
    return {{"name", "\\\\.\\DISPLAY1\\Monitor"}, {"string", "Monitor"}, {"id", id}, {"active", active}};
}

TEST(display_list, inactive_devices_are_skipped_but_counted_and_clones_share_the_monitor) {
    test::machine_fixture machine("none");
    machine.edit([](json& document) {
        // The inactive device comes first so that skipping it shows in the numbers of the two that
        // follow.
        document = machine_with_devices(
            json::array({monitor_device("MONITOR\\A\\0", false), monitor_device("MONITOR\\B\\1", true), monitor_device("MONITOR\\C\\2", true)}),
            json::array());
    });
    display_list list;
    test::stderr_capture errors;
    EXPECT_FALSE(list.enumerate());  // no NVIDIA driver
    ASSERT_EQ(list.size(), 2u);
    for (uint32_t k = 0; k < 2; ++k) {
        EXPECT_EQ(list[k].index, k);
        // index counts the displays kept, monitor_index counts the adapter's devices including the
        // skipped one. The two active devices thus get 0 and 1 as index but 1 and 2 as
        // monitor_index.
        EXPECT_EQ(list[k].monitor_index, k + 1);
        // Both devices hang on the same adapter and show the same picture, so they share its
        // monitor handle and its position and size.
        EXPECT_EQ(list[k].hmonitor, list[0].hmonitor);
        EXPECT_EQ(list[k].x, -1280);
        EXPECT_EQ(list[k].w, 1280);
        EXPECT_EQ(list[k].h, 720);
        EXPECT_EQ(list[k].nvidia_display_id, 0u);
        EXPECT_EQ(list[k].nvidia_gpu, 0u);
    }
}

TEST(display_list, friendly_names_and_labels) {
    struct name_case {
        json friendly_name;  // null: no value
        std::string expected_friendly;
        std::string expected_label;
    };
    // The friendly name is the text after the last semicolon. Parentheses are removed only when
    // they enclose that whole text, so "Wall (left)" and "(Open" stay as they are. Without a
    // semicolon the friendly name is empty and the label falls back to the EDID.
    const name_case cases[] = {
        {"@monitor.inf,%pnpmonitor.devicedesc%;(DELL P2415Q)", "DELL P2415Q", "00 - DELL P2415Q"},
        {"a;b;Wall (left)", "Wall (left)", "00 - Wall (left)"},
        {"x;(Open", "(Open", "00 - (Open"},
        {"No semicolon", "", "00 - MONITOR"},  // the EDID's product name, trimmed
        {"", "", "00 - MONITOR"},
        {nullptr, "", "00 - MONITOR"},
    };
    for (const name_case& c : cases) {
        SCOPED_TRACE(c.expected_label);
        test::machine_fixture machine("none");
        json entry = {{"instance", "DISPLAY\\ABC0001\\5&1&0&UID1"},
                      {"driver", "{guid}\\0001"},
                      {"edid", hex_text(test::sample_base_block())}};
        // For null the key is left out, which tests a missing value apart from an empty one.
        if (!c.friendly_name.is_null()) entry["friendly_name"] = c.friendly_name;
        machine.edit([&](json& document) {
            // The device id ends with the entry's "driver" value, {guid}\0001. That common part
            // ties the registry entry, and with it the EDID, to the display.
            document = machine_with_devices(json::array({monitor_device("MONITOR\\ABC0001\\{guid}\\0001", true)}),
                                            json::array({entry}));
        });
        display_list list;
        test::stderr_capture errors;
        list.enumerate();
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].friendly_name, c.expected_friendly);
        EXPECT_EQ(list[0].get_name(), c.expected_label);
        EXPECT_EQ(list[0].display_key, "DISPLAY\\ABC0001\\5&1&0&UID1");
        EXPECT_EQ(list[0].get_display_key_name(), "ABC0001");
        EXPECT_EQ(list[0].edid.bytes(), test::sample_base_block());
    }
}

TEST(display_list, a_label_falls_back_to_the_display_key_name) {
    display_info info;
    info.index = 3;
    info.display_key = "DISPLAY\\HWP26F5\\5&2d7e3a1&0&UID4359";
    // With neither friendly name nor EDID, the label uses the middle part of the display key. The
    // index is padded to two digits.
    EXPECT_EQ(info.get_name(), "03 - HWP26F5");
    // The name counts only when a backslash stands on both sides of it, so "DISPLAY\HWP26F5" gives
    // an empty name too.
    for (const char* key : {"", "DISPLAY", "DISPLAY\\HWP26F5"}) {
        info.display_key = key;
        EXPECT_EQ(info.get_display_key_name(), "") << key;
    }
}

TEST(display_list, a_registry_entry_without_display_changes_nothing) {
    test::machine_fixture machine("none");
    machine.edit([](json& document) {
        // The first entry names a driver no device has, the second has no driver at all, and the
        // third matches. The second is passed over without a message, as the expected error text
        // shows.
        document = machine_with_devices(json::array({monitor_device("MONITOR\\ABC0001\\{guid}\\0001", true)}),
                                        json::array({{{"instance", "DISPLAY\\GONE\\1"}, {"driver", "{guid}\\0099"}},
                                         {{"instance", "DISPLAY\\NODRIVER\\1"}},
                                         {{"instance", "DISPLAY\\ABC0001\\1"}, {"driver", "{guid}\\0001"}}}));
    });
    display_list list;
    test::stderr_capture errors;
    list.enumerate();
    ASSERT_EQ(list.size(), 1u);
    // The entry after the unmatched one is still read; one without EDID says so.
    EXPECT_EQ(list[0].display_key, "DISPLAY\\ABC0001\\1");
    EXPECT_EQ(errors.text(),
              "Error retrieving display by id '{guid}\\0099'\nMight be a disconnected display.\n"
              "Error reading EDID for \\\\.\\DISPLAY1\\Monitor\n"
              "NvAPI_Initialize() failed: NVAPI_LIBRARY_NOT_FOUND\n");
}

TEST(display_list, output_ids_give_the_output_number) {
    test::machine_fixture machine("one_gpu_two_displays");
    // The second display moves to the output with bit 2.
    machine.edit([](json& document) {
        json& outputs = document["nvidia"]["gpus"][0]["outputs"];
        // The display id and adapter must be copied before outputs[1] is replaced. The replacement
        // keeps only an id, which leaves that output without a display.
        outputs[2]["display_id"] = outputs[1]["display_id"];
        outputs[2]["adapter"] = outputs[1]["adapter"];
        outputs[1] = {{"id", "0x00000002"}};
    });
    display_list list;
    ASSERT_TRUE(list.enumerate());
    // The output id is a bit mask and the output index is the position of its bit: 4 is 1 << 2, so
    // the index is 2.
    EXPECT_EQ(list[1].nvidia_output_id, 4u);
    EXPECT_EQ(list[1].gpu_output_index, 2u);
}

TEST(display_list, a_failing_nvidia_call_keeps_what_was_read) {
    test::machine_fixture machine("one_gpu_two_displays");
    // The lookup of GPU and output now fails with -5, while the display id comes from another call
    // and is still available.
    machine.edit([](json& document) { document["inject"]["NvAPI_SYS_GetGpuAndOutputIdFromDisplayId"] = -5; });
    display_list list;
    test::stderr_capture errors;
    // A display without GPU lookup keeps its id; the walk goes on.
    EXPECT_TRUE(list.enumerate());
    EXPECT_EQ(list[1].nvidia_display_id, 0x80061083u);
    EXPECT_EQ(list[1].nvidia_gpu, 0u);
    const std::string line = "NvAPI_SYS_GetGpuAndOutputIdFromDisplayId() failed: NVAPI_INVALID_ARGUMENT\n";
    // The line appears twice because the lookup is tried for each of the two displays, even after
    // the first failure.
    EXPECT_EQ(errors.text(), line + line);
}

TEST(display_list, an_empty_list_reports_in_eight_lines_and_edid_lines_read_the_bytes) {
    display_list list;
    EXPECT_EQ(report_of(list), "DISPLAY INFO\n\n0 devices:\n---\n\n0 displays:\n---\n\n");

    display_info info;
    info.edid = edid_info(test::load_edid_fixture("dell-p2415q-dp.bin").bytes());
    info.edid_override = edid_info({0x00, 0xFF, 0x4A});
    // displays() gives access to the list itself, so a report can be tested without enumerating.
    list.displays().push_back(info);
    const std::string report = report_of(list);
    // The report gives the size and the last byte, which in an EDID block is the checksum. Three
    // bytes cannot form a block, so the override below is reported as invalid.
    EXPECT_NE(report.find("\n  EDID: Valid (256 bytes, ...0xEB)\n"), std::string::npos);
    EXPECT_NE(report.find("\n  EDID Override: Invalid (3 bytes, ...0x4A)\n"), std::string::npos);
}

TEST(display_list, resolutions_sort_largest_first) {
    // The three 1920 x 1080 timings are there for the tie: equal sizes are ordered by falling
    // refresh rate. Sorting by falling VIC would put 34 before 31 and 16 and fail.
    std::vector<vic_timing> timings = {get_vic_timing(4), get_vic_timing(16), get_vic_timing(97), get_vic_timing(34),
                                       get_vic_timing(31)};
    sort_vic_timings(timings);
    std::vector<uint8_t> vics;
    for (const vic_timing& t : timings) vics.push_back(t.vic);
    // 3840x2160@60, 1920x1080 at 60, 50 and 30 Hz, 1280x720@60.
    EXPECT_EQ(vics, (std::vector<uint8_t>{97, 16, 31, 34, 4}));
}

}  // namespace
}  // namespace kelm::system
