/*
 * Checks the text that write_configuration produces, what read_configuration makes of such text,
 * and how save_configuration_file replaces a file on disk. The tests start from sample() or from
 * defaults, turn records into text with written(), and feed text back through read(), which takes
 * a starting state because reading merges into what is already there. Input such as legacy keys
 * and damaged values is assembled by hand with element() and file_text(). The saving tests work in
 * a temporary folder and look at the folder's entries as well as at the file.
 */
#include "kelm/socket/agent_configuration.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "kelm/log.h"
#include "kelm/platform/clock.h"
#include "tests/support/test_support.h"

namespace kelm::socket {
namespace {

// The date and the last text are left empty, so versions built here differ in name, number and
// flags alone.
product_version_info version(const std::string& name, version_number number, int32_t flags = 0) {
    return product_version_info(name, number, flags, timing::date_time(), "");
}

using test::element;

// Adds the root element, without which read_configuration returns false. The keys must already be
// complete elements.
std::string file_text(const std::string& keys) {
    return "<nm>\n" + keys + "</nm>\n";
}

std::string written(const system_info& self, const agent_settings& settings) {
    std::ostringstream out;
    write_configuration(out, self, settings);
    return out.str();
}

// The two records the file's keys are spread over. The ls_ keys, the upgrade path and the start
// timings land in self; the update preferences, recent products, selection and network settings
// land in settings.
struct configuration {
    system_info self;
    agent_settings settings;
};

// Takes the starting state by value, so a test can read several texts into the same start without
// one read affecting the next. The check is an EXPECT because an ASSERT cannot be used in a
// function that returns a value.
configuration read(const std::string& text, configuration start = {}) {
    std::istringstream in(text);
    EXPECT_TRUE(read_configuration(in, start.self, start.settings));
    return start;
}

// The parts of a version are stored as build, major, minor, while the tests write {major, minor,
// build}: {5, 3, 1} has build 1 here.
const char* const brell_531 = R"({"flags":0,"product_name":"brell","version":{"build":1,"major":5,"minor":3}})";
const char* const brell_534 = R"({"flags":0,"product_name":"brell","version":{"build":4,"major":5,"minor":3}})";
const char* const aurora_130 = R"({"flags":0,"product_name":"aurora","version":{"build":0,"major":1,"minor":3}})";

// Some settings are left at their defaults and still reach the file, for example
// quit_local_target_timeout as 10000 and kx_use_multicast_ui_state as 1.
configuration sample() {
    configuration c;
    c.self.name = "render-01";
    c.self.target_pvi = version("brell", {5, 3, 1});
    c.self.target_workspace = "show";
    // The opening bracket has to be escaped in the file, which holds "-x &lt;y>"; the closing one
    // is written as it is.
    c.self.target_args = "-x <y>";
    c.self.upgrade_path[version("brell", {5, 3, 1})] = version("brell", {5, 3, 4});
    c.self.auto_run_target = true;
    c.self.auto_run_target_timeout = 15000;
    c.self.startup_delay = 3000;
    // The third and fourth date arguments, 4 and 3, change places in the file, which reads "2026 3
    // 3 4 5 6 7 8". Unequal values make a mix-up of the two visible.
    c.settings.update_prefs = {7, 2, true, false, timing::date_time(2026, 3, 4, 3, 5, 6, 7, 8)};
    c.settings.recent_products = {version("aurora", {1, 3, 0}), version("brell", {5, 1, 0})};
    c.settings.target_arguments = "-a";
    c.settings.selected_systems = {"render-01", "pc2"};
    c.settings.auto_run_kx_ui_state = false;
    // This id, 0xFFFFFF00, lies above the largest signed 32-bit number, so it shows that the file
    // holds it unsigned.
    c.settings.kx_network_id = 4294967040u;
    c.settings.kx_multicast_address = "236.10.10.11";
    c.settings.signature_ca_file = "/etc/kestrix/signing-roots.pem";
    return c;
}

TEST(agent_configuration, the_file_is_written_byte_for_byte_in_key_order) {
    const configuration c = sample();
    // The whole text is spelled out because order, blank lines and nesting are part of the format.
    // The upgrade path is an outer element around an inner one of the same name that holds from
    // and to, and the preferences go from p2 straight to p4. The selected systems come from a
    // sorted set, so pc2 precedes render-01.
    const std::string expected = std::string("<nm>\n") + element("ls_target_pvi", brell_531) +
                                 element("ls_target_workspace", "show") +
                                 element("ls_target_arguments", "-x &lt;y>") +
                                 "<upgrade_path>\n<upgrade_path>\n" + element("from", brell_531) +
                                 element("to", brell_534) + "</upgrade_path>\n\n</upgrade_path>\n" +
                                 "<update_prefs>\n<software_update_preferences>\n" + element("p0", "7") +
                                 element("p1", "2") + element("p2", "1") + element("p4", "0") +
                                 element("p5", "2026 3 3 4 5 6 7 8") + "</software_update_preferences>\n\n</update_prefs>\n" +
                                 element("auto_run_local_target", "1") +
                                 element("auto_run_local_target_timeout", "15000") +
                                 element("quit_local_target_timeout", "10000") + element("startup_delay", "3000") +
                                 element("target_soft_pvi", aurora_130) + element("target_arguments", "-a") +
                                 element("sys_select_iter", "pc2") + element("sys_select_iter", "render-01") +
                                 element("auto_run_kx_ui_state", "0") + element("auto_run_target_ui_state", "1") +
                                 element("kx_network_id", "4294967040") + element("kx_use_multicast_ui_state", "1") +
                                 element("kx_multicast_address", "236.10.10.11") +
                                 element("signature_ca_file", "/etc/kestrix/signing-roots.pem") + "</nm>\n";
    ASSERT_EQ(written(c.self, c.settings), expected);

    // Read into a fresh agent: every persisted setting comes back; of the recent products only the
    // front, and the node's own name stays selected.
    configuration fresh;
    // The name is not among the keys of the file, so it has to be set beforehand for the
    // comparison with want.self to hold.
    fresh.self.name = "render-01";
    fresh.settings.selected_systems = {"render-01"};
    const configuration got = read(expected, fresh);
    configuration want = c;
    want.settings.recent_products.resize(1);
    EXPECT_EQ(got.self, want.self);
    EXPECT_EQ(got.settings, want.settings);

    // The peer list, when set, follows last.
    configuration listing = c;
    listing.settings.kx_peers = "10.77.0.0/24, 10.1.2.3";
    const std::string with_peers = written(listing.self, listing.settings);
    // The closing "</nm>" and its line break are 6 characters: cutting them off leaves room to put
    // the peer list last inside the root.
    EXPECT_EQ(with_peers, expected.substr(0, expected.size() - 6) + element("kx_peers", "10.77.0.0/24, 10.1.2.3") + "</nm>\n");
    EXPECT_EQ(read(with_peers, fresh).settings.kx_peers, listing.settings.kx_peers);
}

TEST(agent_configuration, without_recent_products_there_is_no_target_soft_pvi) {
    configuration c;
    // The search is for the bare key name, so an empty element would fail the test too.
    EXPECT_EQ(written(c.self, c.settings).find("target_soft_pvi"), std::string::npos);
}

// Reading inserts into the set and does not replace it: "me" is in no line of the file and
// survives. The file names peer-b first, which the sorted set does not keep.
TEST(agent_configuration, selected_systems_are_added_to_the_nodes_own_name) {
    configuration start;
    start.settings.selected_systems = {"me"};
    const configuration got =
        read(file_text(element("sys_select_iter", "peer-b") + element("sys_select_iter", "peer-a")), start);
    EXPECT_EQ(got.settings.selected_systems, (std::set<std::string>{"me", "peer-a", "peer-b"}));
}

// The map is kept or taken as a whole. With one aurora entry in memory the file's brell entry is
// not merged in; with an empty map the file's entry is read.
TEST(agent_configuration, an_upgrade_path_in_memory_is_kept_over_the_files) {
    const std::string text = written(sample().self, sample().settings);
    configuration start;
    start.self.upgrade_path[version("aurora", {1, 1, 0})] = version("aurora", {1, 3, 0});
    EXPECT_EQ(read(text, start).self.upgrade_path, start.self.upgrade_path);
    EXPECT_EQ(read(text).self.upgrade_path, sample().self.upgrade_path);
}

TEST(agent_configuration, legacy_keys_set_the_target_and_the_recent_products) {
    const std::string soft_version = element("ls_target_soft_version", "brell_v_5_1_0_show_x64");
    const std::string pvi = element("ls_target_pvi", brell_531);
    // The name, the three numbers and a suffix are parsed out of one text. The "show" suffix sets
    // no flag here, whereas "lab" below yields product_flag_lab.
    EXPECT_EQ(read(file_text(soft_version)).self.target_pvi, version("brell", {5, 1, 0}));
    // Whichever of the two keys comes later wins, as long as it has a version.
    EXPECT_EQ(read(file_text(pvi + soft_version)).self.target_pvi, version("brell", {5, 1, 0}));
    EXPECT_EQ(read(file_text(soft_version + pvi)).self.target_pvi, version("brell", {5, 3, 1}));
    // A later value without a version, whether a bare product name or an empty element, does not
    // displace the version read before it.
    EXPECT_EQ(read(file_text(soft_version + element("ls_target_soft_version", "brell"))).self.target_pvi,
              version("brell", {5, 1, 0}));
    EXPECT_EQ(read(file_text(soft_version + element("ls_target_pvi", ""))).self.target_pvi,
              version("brell", {5, 1, 0}));

    // ls_target_soft_name contributes nothing. The other three keys leave two products, because
    // the second aurora comes to the front without adding a third entry. That entry has a name but
    // no version, and brell 5.2.4 follows it. None of these keys touches the node's own target.
    const configuration got = read(file_text(element("ls_target_soft_name", "ignored") +
                                             element("target_soft_name", "Aurora") +
                                             element("target_soft_version", "brell_v_5_2_4_lab_x64.exe") +
                                             element("target_soft_name", "aurora")));
    ASSERT_EQ(got.settings.recent_products.size(), 2u);
    EXPECT_EQ(got.settings.recent_products[0].get_product_name(), "aurora");
    EXPECT_FALSE(got.settings.recent_products[0].has_version());
    EXPECT_EQ(got.settings.recent_products[1], version("brell", {5, 2, 4}, product_flag_lab));
    EXPECT_FALSE(got.self.target_pvi.has_version());
}

// Covers an empty text, an element outside a root, and a different root around a known key. The
// start is the filled sample, so a reader that reset the records before failing would be noticed.
TEST(agent_configuration, a_file_without_the_root_element_changes_nothing) {
    for (const std::string& text : {std::string(""), element("ls_target_workspace", "w"),
                                   "<system_info>\n" + element("kx_network_id", "5") + "</system_info>\n"}) {
        configuration c = sample();
        std::istringstream in(text);
        EXPECT_FALSE(read_configuration(in, c.self, c.settings)) << text;
        EXPECT_EQ(c.self, sample().self);
        EXPECT_EQ(c.settings, sample().settings);
    }
}

TEST(agent_configuration, damaged_values_keep_their_settings_and_the_rest_is_read) {
    // A clock far ahead, so that the warning's throttle lets it through.
    platform::fake_clock clock(2'000'000'000'000, 1'700'000'000'000);
    test::log_capture capture;
    // The two network ids lie just outside what is accepted: -2147483649 is one below the signed
    // 32-bit range and 4294967296 one above the unsigned one. "17" parses as JSON but is no
    // version object, and "2026 3" is too short for a date. The good values stand after damaged
    // ones, so they arrive only if reading goes on.
    const std::string text = file_text(
        element("kx_network_id", "-2147483649") + element("ls_target_pvi", "{broken") + element("target_soft_pvi", "17") +
        "<update_prefs>\n<software_update_preferences>\n" + element("p0", "weekly") + element("p1", "2") +
        element("p5", "2026 3") + "</software_update_preferences>\n\n</update_prefs>\n" +
        element("startup_delay", "12") + element("kx_network_id", "4294967296") +
        element("kx_multicast_address", "239.1.1.1"));
    const configuration got = read(text, sample());
    EXPECT_EQ(got.settings.kx_network_id, sample().settings.kx_network_id);
    EXPECT_EQ(got.self.target_pvi, sample().self.target_pvi);
    EXPECT_EQ(got.settings.recent_products, sample().settings.recent_products);
    EXPECT_EQ(got.settings.update_prefs.frequency, 7);
    EXPECT_EQ(got.settings.update_prefs.update_action, 2);
    EXPECT_EQ(got.settings.update_prefs.last_check, sample().settings.update_prefs.last_check);
    EXPECT_EQ(got.self.startup_delay, 12);
    EXPECT_EQ(got.settings.kx_multicast_address, "239.1.1.1");
    EXPECT_FALSE(capture.texts(log_level_warning).empty());
}

TEST(agent_configuration, a_network_id_written_as_a_signed_number_reads_as_its_32_bits) {
    struct id_case {
        const char* text;
        uint32_t id;
    };
    // A negative number is taken modulo 4294967296: -1062731520 becomes 3232235776, which is
    // 0xC0A80100, the same id as in the last case. No expected id equals the sample's, so a value
    // that was ignored would fail.
    for (const id_case& stored : {id_case{"-1062731520", 0xC0A80100u}, id_case{"-1", 0xFFFFFFFFu},
                                  id_case{"-2147483648", 0x80000000u}, id_case{"3232235776", 0xC0A80100u}}) {
        const configuration got = read(file_text(element("kx_network_id", stored.text)), sample());
        EXPECT_EQ(got.settings.kx_network_id, stored.id) << stored.text;
    }
}

TEST(agent_configuration, saving_replaces_the_file_whole) {
    test::temp_dir dir;
    const std::string path = dir.file(configuration_file_name);
    // Longer old content would leave a visible tail if the file were overwritten in place without
    // being cut.
    test::write_file(path, "old content that is longer than the new one");
    ASSERT_TRUE(save_configuration_file(path, "<nm>\n</nm>\n"));
    EXPECT_EQ(test::read_file(path), "<nm>\n</nm>\n");
    // Nothing beside it: the temporary file went into its place.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(agent_configuration, a_failed_save_keeps_what_was_there_and_says_so) {
    test::temp_dir dir;
    test::log_capture capture;
    // Saving does not create the missing parent folder; it reports failure.
    EXPECT_FALSE(save_configuration_file(dir.file("missing/qav_kestrix.config"), "<nm>\n</nm>\n"));

    // A folder in the file's place cannot be replaced: it stays, and no temporary file is left.
    const std::string path = dir.file(configuration_file_name);
    // The inner folder makes the obstacle a directory that is not empty, and its survival shows
    // that nothing was removed on the way to the failure.
    std::filesystem::create_directories(path + "/inner");
    EXPECT_FALSE(save_configuration_file(path, "<nm>\n</nm>\n"));
    EXPECT_TRUE(std::filesystem::is_directory(path + "/inner"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    // ElementsAre demands exactly two errors in this order, one for each failed save, and each has
    // to name its own path.
    EXPECT_THAT(capture.texts(log_level_error),
                testing::ElementsAre(testing::HasSubstr("Failed to save the configuration to " +
                                                        dir.file("missing/qav_kestrix.config")),
                                     testing::HasSubstr("Failed to save the configuration to " + path)));
}

}  // namespace
}  // namespace kelm::socket
