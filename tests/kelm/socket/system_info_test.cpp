/*
 * Checks how a system_info record is turned into tagged text and back, and how it picks an upgrade
 * target. One test pins the exact text; the parameterised round trips then compare whole records,
 * and the damage cases feed hand-made text with one bad element among good ones. Text goes out
 * through written() and comes in through read(), while record_text() wraps loose elements into a
 * record. Reading is expected to succeed even when parts are damaged or cut off, so those tests
 * look at the fields kept and, for damage, at the log.
 */
#include "kelm/socket/system_info.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <sstream>
#include <string>

#include "kelm/log.h"
#include "kelm/platform/clock.h"
#include "tests/support/test_support.h"

namespace kelm::socket {
namespace {

// The date stays at its default and the last text empty, so the result equals what is read from
// JSON that holds just flags, name and version, such as brell_531.
product_version_info version(const std::string& name, version_number number, int32_t flags = 0) {
    return product_version_info(name, number, flags, timing::date_time(), "");
}

std::string written(const system_info& record) {
    std::ostringstream out;
    write_system_info(out, record);
    return out.str();
}

// EXPECT_TRUE and not ASSERT_TRUE, which does not compile in a function that returns a value.
// After a failure the test goes on with whatever the record holds.
system_info read(const std::string& text) {
    system_info record;
    std::istringstream in(text);
    EXPECT_TRUE(read_system_info_element(in, record));
    return record;
}

using test::element;

// The closing tag follows the fields directly, so the last field has to bring its own line end.
std::string record_text(const std::string& fields) {
    return "<system_info>\n" + fields + "</system_info>\n";
}

// Compared byte for byte with the writer's output, so the key order and the lack of spaces matter.
// The third number of a version is the build: {5, 3, 1} is major 5, minor 3, build 1.
const char* const brell_531 = R"({"flags":0,"product_name":"brell","version":{"build":1,"major":5,"minor":3}})";
const char* const brell_534 = R"({"flags":0,"product_name":"brell","version":{"build":4,"major":5,"minor":3}})";

TEST(system_info, an_announcement_value_is_written_byte_for_byte) {
    system_info record;
    record.name = "render-01";
    record.ip = "10.0.0.5";
    record.exe = "brell_v_5_3_1_show_x64.exe";
    // In the text "<" and "&" are escaped while ">" stays as it is, giving show &lt;A&amp;B>.
    record.project = "show <A&B>";
    record.target_pvi = version("brell", {5, 3, 1});
    record.target_workspace = "show";
    // The line break has to come out as &#xA; because bare line breaks separate tags from values
    // in this format.
    record.target_args = "-fullscreen\n-x";
    record.target_valid = true;
    record.auto_run_target_timeout = 15000;
    record.startup_delay = 3000;  // not announced
    record.installed_products["brell"] = {"brell", {version("brell", {5, 3, 1})}, {"show"}, "brell"};
    record.last_seen = 77;
    record.upgrade_path[version("brell", {5, 3, 1})] = version("brell", {5, 3, 4});
    // In order: display 0, monitor 1, GPU 0, output 2, then x, y, width and height. The negative x
    // checks the sign, and the two EDID bytes are written as "00 ff".
    record.displays.push_back({0, 1, 0, 2, -1920, 0, 1920, 1080, system::edid_info({0x00, 0xff})});
    record.is_edid_mosaic_control_allowed = true;

    // The explicit std::string lets + join the literals, since two character pointers cannot be
    // added. A nested record ends with its own line break and the enclosing element adds another,
    // hence the empty lines after the inner closing tags. quit_target_timeout is not set above, so
    // 10000 is its default.
    const std::string expected = std::string(R"(<system_info>
<name>
render-01
</name>
<ip>
10.0.0.5
</ip>
<exe>
brell_v_5_3_1_show_x64.exe
</exe>
<project>
show &lt;A&amp;B>
</project>
<target_pvi>
)") + brell_531 + R"(
</target_pvi>
<target_workspace>
show
</target_workspace>
<target_valid>
1
</target_valid>
<target_runs_latest_installed>
0
</target_runs_latest_installed>
<target_args>
-fullscreen&#xA;-x
</target_args>
<auto_run>
1
</auto_run>
<auto_run_target>
0
</auto_run_target>
<auto_run_target_timeout>
15000
</auto_run_target_timeout>
<quit_target_timeout>
10000
</quit_target_timeout>
<upgrade_path>
<upgrade_path>
<from>
)" + brell_531 + R"(
</from>
<to>
)" + brell_534 + R"(
</to>
</upgrade_path>

</upgrade_path>
<displays>
<basic_display_data>
<display_idx>
0
</display_idx>
<monitor_idx>
1
</monitor_idx>
<gpu_idx>
0
</gpu_idx>
<gpu_out_idx>
2
</gpu_out_idx>
<x>
-1920
</x>
<y>
0
</y>
<w>
1920
</w>
<h>
1080
</h>
<edid>
00 ff
</edid>
</basic_display_data>

</displays>
<current_mosaic>
<basic_mosaic_data>
<topo_cols>
0
</topo_cols>
<topo_rows>
0
</topo_rows>
<display_w>
0
</display_w>
<display_h>
0
</display_h>
<refresh_rate_mHz>
0
</refresh_rate_mHz>
<enabled>
0
</enabled>
<uses_multiple_gpus>
0
</uses_multiple_gpus>
</basic_mosaic_data>

</current_mosaic>
<is_edid_mosaic_control_allowed>
1
</is_edid_mosaic_control_allowed>
</system_info>
)";
    // Stops the test on a mismatch, as the reading check below relies on the same text.
    ASSERT_EQ(written(record), expected);

    // What is not announced comes back at its default.
    system_info announced = record;
    announced.startup_delay = 0;
    announced.installed_products.clear();
    announced.last_seen = 0;
    // Reads the fixed text and not the writer's output, so an error made alike in writing and
    // reading cannot cancel itself out.
    EXPECT_EQ(read(expected), announced);
}

struct round_trip_case {
    // Also becomes the test's name through name_of(), so it must still differ from the other cases
    // once punctuation and spaces are underscores.
    const char* what;
    std::function<void(system_info&)> change;  // applied to the written record
    // Applied to a default record: what reading gives. None: the change itself.
    std::function<void(system_info&)> expect = nullptr;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// round_trip_case.
void PrintTo(const round_trip_case& c, std::ostream* out) {
    *out << c.what;
}

// A test name from a case's description.
std::string name_of(std::string text) {
    // GoogleTest accepts only letters, digits and underscores in these names, so "texts, an"
    // becomes "texts__an". The cast matters because isalnum is undefined for negative char values.
    for (char& c : text)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return text;
}

class system_info_round_trip : public testing::TestWithParam<round_trip_case> {};

TEST_P(system_info_round_trip, reads_back_what_was_written) {
    // Gives the written and the expected record the same name and address, so that they differ by
    // nothing but the case's own functions.
    const auto with_address = [](const std::function<void(system_info&)>& change) {
        system_info record;
        record.name = "node";
        record.ip = "10.1.1.1";
        change(record);
        return record;
    };
    const system_info record = with_address(GetParam().change);
    // Without an expect function the change is applied to a second fresh record, which demands a
    // lossless round trip.
    const system_info expected = with_address(GetParam().expect ? GetParam().expect : GetParam().change);
    EXPECT_EQ(read(written(record)), expected) << written(record);
}

void no_change(system_info&) {}

// A version of 0.0.0 counts as no version. The writer then leaves out target_pvi,
// target_workspace, target_valid and target_runs_latest_installed, so the values set here are
// expected back as defaults.
void unversioned_target(system_info& r) {
    r.target_pvi = version("brell", {0, 0, 0});
    r.target_workspace = "ws";
    r.target_valid = true;
    r.target_runs_latest_installed = true;
}

// The loop index gives each display its own values: x is 0, 1920 and 3840, and the GPU index i / 2
// is 0, 0 and 1.
void three_displays(system_info& r) {
    for (uint32_t i = 0; i < 3; ++i)
        r.displays.push_back(
            {i, i, i / 2, i, int32_t(i) * 1920, 0, 1920, 1080, system::edid_info({uint8_t(i), 0xab})});
    // The list {2, 0, 1} is not in ascending order, and it has to come back as given.
    r.current_mosaic = {3, 1, 1920, 1080, 59940, {2, 0, 1}, true, true};
}

void markup_and_extremes(system_info& r) {
    r.exe = "a<b>&c.exe";
    r.project = "";
    // Holds a literal "&amp;", which survives only if its ampersand is escaped again on writing;
    // otherwise it would read back as a plain "&". No target version is set here, yet the
    // arguments are expected back: they do not depend on it.
    r.target_args = "--x=\"1 2\"\n--y &amp;";
    // This flag and the next are set to the opposite of their defaults, so a lost element shows up
    // as a difference.
    r.auto_run = false;
    r.auto_run_target = true;
    // Both ends of the signed 64-bit range. The magnitude of INT64_MIN is one more than INT64_MAX,
    // so parsing the digits first and negating afterwards would overflow.
    r.auto_run_target_timeout = INT64_MAX;
    r.quit_target_timeout = INT64_MIN;
}

// Fills the flags, date and last text that version() leaves at their defaults, so the longer JSON
// form makes the round trip too.
void versioned_target(system_info& r) {
    r.target_pvi = product_version_info("brell", {5, 2, 7}, 3, timing::date_time(2026, 1, 2), "rc1");
    r.target_workspace = "tour";
    r.target_runs_latest_installed = true;
    r.upgrade_path[version("brell", {5, 2, 7})] = version("brell", {5, 2, 9});
    r.upgrade_path[version("aurora", {1, 1, 0})] = version("aurora", {1, 3, 0});
}

INSTANTIATE_TEST_SUITE_P(
    cases, system_info_round_trip,
    testing::Values(round_trip_case{"defaults", no_change},
                    round_trip_case{"a target without a version leaves out its four fields", unversioned_target,
                                    no_change},
                    round_trip_case{"three displays and a mosaic", three_displays},
                    round_trip_case{"markup in texts, an empty project and extreme numbers", markup_and_extremes,
                                    [](system_info& r) {
                                        // Everything but the project is expected back unchanged;
                                        // the project falls back to its default, the word
                                        // "default".
                                        markup_and_extremes(r);
                                        r.project = "default";  // an empty project is not written
                                    }},
                    round_trip_case{"a versioned target with two upgrade entries", versioned_target}),
    [](const testing::TestParamInfo<round_trip_case>& info) { return name_of(info.param.what); });

TEST(system_info, legacy_target_tags_count_only_while_target_pvi_has_no_version) {
    // A legacy value packs product, version and variant into one name: this one gives brell 5.1.0
    // with no flags. In the next one "lab" sets product_flag_lab, and the ".exe" ending does no
    // harm.
    const std::string target_version = element("target_version", "brell_v_5_1_0_show_x64");
    const std::string target_name = element("target_name", "aurora_v_2_3_4_lab_x64.exe");
    const std::string target_pvi = element("target_pvi", brell_531);

    EXPECT_EQ(read(record_text(target_version)).target_pvi, version("brell", {5, 1, 0}));
    EXPECT_EQ(read(record_text(target_name)).target_pvi, version("aurora", {2, 3, 4}, product_flag_lab));
    // target_pvi with a version wins whichever comes first; the first legacy tag wins over the second.
    EXPECT_EQ(read(record_text(target_pvi + target_version)).target_pvi, version("brell", {5, 3, 1}));
    // The legacy tag comes first here, and target_pvi still replaces its 5.1.0 with 5.3.1.
    EXPECT_EQ(read(record_text(target_version + target_pvi)).target_pvi, version("brell", {5, 3, 1}));
    // Once the first legacy tag has supplied a version, the later one no longer counts, even
    // though it names another product.
    EXPECT_EQ(read(record_text(target_version + target_name)).target_pvi, version("brell", {5, 1, 0}));
    // A legacy name without a version changes nothing.
    EXPECT_FALSE(read(record_text(element("target_version", "brell"))).target_pvi.has_version());
}

TEST(system_info, a_duplicate_from_keeps_the_first_entry) {
    // The outer upgrade_path is the record's field and the inner one of the same name is a single
    // entry, so both levels are needed.
    const auto entry = [](const std::string& from, const std::string& to) {
        return "<upgrade_path>\n<upgrade_path>\n" + element("from", from) + element("to", to) +
               "</upgrade_path>\n\n</upgrade_path>\n";
    };
    // The field occurs twice and both occurrences feed one map. The second maps 5.3.1 to itself,
    // and the result must still lead to 5.3.4.
    const system_info record = read(record_text(entry(brell_531, brell_534) + entry(brell_531, brell_531)));
    EXPECT_EQ(record.upgrade_path, (upgrade_path_map{{version("brell", {5, 3, 1}), version("brell", {5, 3, 4})}}));
}

TEST(system_info, another_element_is_not_read_and_the_stream_stays) {
    std::istringstream in("<basic_mosaic_data>\n</basic_mosaic_data>\n");
    system_info record;
    record.name = "kept";
    EXPECT_FALSE(read_system_info_element(in, record));
    EXPECT_EQ(record.name, "kept");
    // A position of 0 means that the opening tag is still there for another reader to try. It also
    // shows that the stream has not failed, as tellg() would then return -1.
    EXPECT_EQ(in.tellg(), 0);
}

TEST(system_info, two_records_read_one_after_the_other) {
    system_info first;
    first.name = "a";
    system_info second;
    second.name = "b";
    std::istringstream in(written(first) + written(second));
    system_info got;
    ASSERT_TRUE(read_system_info_element(in, got));
    EXPECT_EQ(got.name, "a");
    // Starts the second read from defaults, so nothing of the first record can remain in the
    // result.
    got = {};
    ASSERT_TRUE(read_system_info_element(in, got));
    EXPECT_EQ(got.name, "b");
}

// Each damaged element in turn, with a good field before and after it: the good ones are kept,
// the damaged one keeps its default and one WARNING names it.
struct damage_case {
    // A complete element with its line ends, since it is pasted between two others.
    const char* element_text;
    // A fragment to look for in the logged warnings; it also serves as part of the test's name.
    const char* warning;
};

void PrintTo(const damage_case& c, std::ostream* out) {
    *out << c.element_text;
}

class system_info_damage : public testing::TestWithParam<damage_case> {};

TEST_P(system_info_damage, is_skipped_with_a_warning_and_the_rest_is_kept) {
    // A clock far past every earlier statement, so that the throttle lets this one through.
    static uint64_t clock_ms = 1'000'000'000'000;
    // The static clock moves on by 100 seconds per case. Cases that run in one process can give
    // the same warning, as the two for target_pvi do, and the throttle could otherwise hold back
    // the second.
    clock_ms += 100'000;
    platform::fake_clock clock(clock_ms, 1'700'000'000'000);
    test::log_capture capture;

    const std::string text = record_text(element("name", "pc7") + GetParam().element_text +
                                         element("ip", "10.0.0.7") + element("quit_target_timeout", "42"));
    const system_info record = read(text);
    EXPECT_EQ(record.name, "pc7");
    EXPECT_EQ(record.ip, "10.0.0.7");
    EXPECT_EQ(record.quit_target_timeout, 42);
    // Takes the expected values from a fresh record, so these checks follow a change of the
    // defaults.
    system_info defaults;
    EXPECT_EQ(record.auto_run, defaults.auto_run);
    EXPECT_EQ(record.target_pvi, defaults.target_pvi);
    EXPECT_EQ(record.auto_run_target_timeout, defaults.auto_run_target_timeout);
    EXPECT_TRUE(record.displays.empty());
    EXPECT_TRUE(record.upgrade_path.empty());
    EXPECT_THAT(capture.texts(log_level_warning), testing::Contains(testing::HasSubstr(GetParam().warning)));
}

INSTANTIATE_TEST_SUITE_P(
    cases, system_info_damage,
    testing::Values(damage_case{"<auto_run>\nyes\n</auto_run>\n", "damaged element <auto_run>"},
                    damage_case{"<auto_run_target_timeout>\n99999999999999999999\n</auto_run_target_timeout>\n",
                                "damaged element <auto_run_target_timeout>"},
                    damage_case{"<auto_run_target_timeout>\n12<b>\n1\n</b>\n</auto_run_target_timeout>\n",
                                "damaged element <auto_run_target_timeout>"},
                    damage_case{"<target_pvi>\n{\"product_name\":\n</target_pvi>\n", "damaged element <target_pvi>"},
                    damage_case{"<target_pvi>\n[1,2]\n</target_pvi>\n", "damaged element <target_pvi>"},
                    damage_case{"<displays>\n<basic_edid_data>\n<x>\n1\n</x>\n</basic_edid_data>\n</displays>\n",
                                "damaged element <displays>"},
                    damage_case{"<upgrade_path>\n<from>\n{}\n</from>\n</upgrade_path>\n",
                                "damaged element <upgrade_path>"},
                    damage_case{"<future_field>\n<deeper>\n1\n</deeper>\n</future_field>\n",
                                "unknown element <future_field>"},
                    damage_case{"<forged\r\nERROR : x>\n1\n</forged>\n", "unknown element <forged??ERROR : x>"}),
    [](const testing::TestParamInfo<damage_case>& info) {
        // The index keeps names unique, because several cases expect the same warning.
        return std::to_string(info.index) + "_" + name_of(info.param.warning);
    });

TEST(system_info, a_truncated_record_keeps_what_came_before_the_cut) {
    const std::string text = written([] {
        system_info r;
        r.name = "cut";
        r.ip = "10.0.0.9";
        r.displays.resize(2);
        return r;
    }());
    // "<displays>" and its line break take 11 characters and "<basic_display_data>" takes 20, so
    // 30 characters end just before the closing ">" of the inner tag. The name and address are
    // written earlier and stay whole.
    const std::string cut = text.substr(0, text.find("<displays>") + 30);
    const system_info record = read(cut);
    EXPECT_EQ(record.name, "cut");
    EXPECT_EQ(record.ip, "10.0.0.9");
    // Leaves open whether the display that was cut off is dropped or kept with defaults; the
    // second one must not appear.
    EXPECT_LE(record.displays.size(), 1u);
}

// The current version need not be a key of the map. Brell 5.3.1 gets 5.3.4, the first newer
// target, and not 5.3.9; for 5.3.5 the target 5.3.4 is too old, so the search goes on to 5.3.9.
TEST(system_info, the_upgrade_target_is_the_first_newer_version_of_the_same_product) {
    system_info record;
    record.upgrade_path[version("aurora", {1, 1, 0})] = version("aurora", {1, 3, 0});
    record.upgrade_path[version("brell", {5, 3, 1})] = version("brell", {5, 3, 4});
    record.upgrade_path[version("brell", {5, 3, 2})] = version("brell", {5, 3, 9});
    // Flags are part of the match: the lab build 5.3.5 is led to 5.9.9, while the plain 5.3.5 gets
    // 5.3.9.
    record.upgrade_path[version("brell", {5, 1, 0}, product_flag_lab)] = version("brell", {5, 9, 9}, product_flag_lab);

    EXPECT_TRUE(record.has_upgrade_target(version("brell", {5, 3, 1})));
    EXPECT_EQ(record.find_upgrade_target(version("brell", {5, 3, 1})), version("brell", {5, 3, 4}));
    EXPECT_EQ(record.find_upgrade_target(version("brell", {5, 3, 5})), version("brell", {5, 3, 9}));
    EXPECT_EQ(record.find_upgrade_target(version("brell", {5, 3, 5}, product_flag_lab)),
              version("brell", {5, 9, 9}, product_flag_lab));
    // Newest already, another major of an odd minor, another product: none.
    for (const product_version_info& current :
         {version("brell", {5, 9, 9}), version("brell", {6, 3, 0}), version("other", {1, 0, 0})}) {
        EXPECT_FALSE(record.has_upgrade_target(current)) << current.to_json_string();
        // With no target the version passed in comes back, so a caller must ask
        // has_upgrade_target() or compare the result to tell that there is none.
        EXPECT_EQ(record.find_upgrade_target(current), current);
    }
}

}  // namespace
}  // namespace kelm::socket
