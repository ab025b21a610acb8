/*
 * Looks up installed products and their versions in a registry seeded for the test and in a
 * temporary install tree. The key tests compare plain text. The fixture tests call the lookup
 * functions with a product name or a version and compare values, paths and logged errors. Keys and
 * values come from the shared fixture and the executables from SetUp, so an expectation often
 * joins the two: a key names an install folder, and a file below that folder gives the version.
 * Log captures are created before the calls they observe.
 */
#include "kelm/system/installed_products.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kelm/log.h"
#include "kelm/system/registry.h"
#include "tests/support/installed_products_fixture.h"
#include "tests/support/test_support.h"

namespace kelm::system {
namespace {

using testing::ElementsAre;
using testing::UnorderedElementsAre;

// Flags and info take part in the name built from a version: 1.3.5 with flags 0 gives
// demo_v_1_3_5_show, while 2.4.10 with flags 3 and info "rc1" gives demo_beta_v_2_4_10M_rc1_lab.
product_version_info version(const std::string& name, version_number number, int32_t flags = 0,
                             const std::string& info = "") {
    return product_version_info(name, number, flags, timing::date_time(), info);
}

// A registry seeded from the fixture hives, whose install folders lie in a temporary install
// tree.
class installed_products_test : public testing::Test {
protected:
    // Near misses lie beside the files that count: names without a version, a .bak ending, a
    // folder that merely contains ".exe" in its name, and tool1 next to tool[1]+. Two names under
    // demo135 differ only in the capital D, so the tree needs a case-sensitive file system.
    void SetUp() override {
        for (const char* file :
             {"demo135/bin64/demo_v_1_3_5_show_x64.exe", "demo135/bin64/sub/demo_v_1_3_5_rc1_show_x64.exe",
              "demo135/bin64/Demo_v_1_3_5_show_x64.exe", "demo135/bin64/demo-tool.exe",
              "demo135/bin64/demo_helper.exe", "demo135/bin64/demo_v_1_3_5_show_x64.exe.bak",
              "demo135/bin64/demo_v_1_3_5_show_x64.exe.d/readme.txt",
              "demo2410/bin64/demo_beta_v_2_4_10M_rc1_lab_x64.exe", "old/bin64/demo_v_9_9_9_show_x64.exe",
              "nobin/tools/deep/DEMO_V_1_5_0_SHOW_X64.EXE", "tool/bin64/tool[1]+_v_1_1_0_show_x64.exe",
              "tool/bin64/tool1_v_1_1_0_show_x64.exe"})
            registry_.add_file(file);
    }

    std::string install_file(const std::string& relative_path) const {
        return registry_.install_root() + "/" + relative_path;
    }

    test::installed_products_fixture registry_{"installed_products"};
};

// Folding lower-cases the name and turns spaces into underscores. A name with "kestrix" anywhere
// in it, in any case, keeps its spelling.
TEST(product_registry_keys, names_are_folded_except_the_systems_own) {
    EXPECT_EQ(get_product_registry_key("Demo Studio"), "Software\\QAV\\software\\demo_studio");
    EXPECT_EQ(get_product_registry_key("Kestrix Agent"), "Software\\QAV\\software\\Kestrix Agent");
    EXPECT_EQ(get_product_registry_key("My KESTRIX tool"), "Software\\QAV\\software\\My KESTRIX tool");
    EXPECT_EQ(get_version_registry_key(version("Demo", {1, 3, 5})),
              "Software\\QAV\\software\\demo\\versions\\demo_v_1_3_5_show");
    EXPECT_EQ(get_version_registry_key(version("demo", {2, 4, 10}, 3, "rc1")),
              "Software\\QAV\\software\\demo\\versions\\demo_beta_v_2_4_10M_rc1_lab");
}

TEST_F(installed_products_test, values_come_from_the_user_first_then_the_machine) {
    test::log_capture capture;
    EXPECT_EQ(get_projects_root("demo"), "/home/user/projects");
    // "Demo" and "demo" fold to the same key, so the capital does not matter here.
    EXPECT_EQ(get_current_project("Demo"), "machine_show");
    EXPECT_EQ(get_current_project("Kestrix Agent"), "own");
    EXPECT_EQ(get_version_root(version("demo", {1, 3, 5})), install_file("demo135"));
    EXPECT_EQ(get_uninstaller_path(version("demo", {1, 3, 5})), install_file("demo135/uninstall.exe"));
    EXPECT_TRUE(capture.messages().empty());
}

TEST_F(installed_products_test, missing_and_empty_values_give_empty_text_and_one_error_each) {
    test::log_capture capture;
    EXPECT_EQ(get_current_project("user_tool"), "");
    EXPECT_EQ(get_projects_root("Machine Tool"), "");
    EXPECT_EQ(get_uninstaller_path(version("demo", {2, 4, 10}, 3, "rc1")), "");
    EXPECT_EQ(get_version_root(version("demo", {7, 7, 7})), "");
    // The order is that of the calls, with one error for each. Products appear as the caller
    // spelled them, "Machine Tool" and not machine_tool, and versions by their full name.
    EXPECT_THAT(capture.texts(log_level_error),
                ElementsAre("Failed to retrieve current project for user_tool",
                            "Failed to retrieve projects root for Machine Tool",
                            "Failed to retrieve uninstaller path for demo_beta_v_2_4_10M_rc1_lab",
                            "Failed to retrieve version root for demo_v_7_7_7_show"));
}

TEST_F(installed_products_test, writes_go_to_both_roots) {
    set_current_project("Demo", "second");
    set_projects_root("New Product", "/data/new");
    EXPECT_EQ(get_current_project("demo"), "second");
    EXPECT_EQ(get_projects_root("new product"), "/data/new");
    // Each root is read directly, because a lookup that falls back from one root to the other
    // would hide a write missing from one of them.
    for (const registry_root root : {hkcu, hklm}) {
        std::string text;
        EXPECT_TRUE(get_registry_value("Software\\QAV\\software\\demo", "CurrentProject", text, root));
        EXPECT_EQ(text, "second");
        EXPECT_TRUE(get_registry_value("Software\\QAV\\software\\new_product", "ProjectsDir", text, root));
        EXPECT_EQ(text, "/data/new");
    }
}

// The list holds key names in byte order, which puts the capital K of "Kestrix Agent" before the
// small letters.
TEST_F(installed_products_test, installed_products_are_listed_once_from_both_roots) {
    EXPECT_THAT(get_installed_products(),
                ElementsAre("Kestrix Agent", "demo", "machine_tool", "tool[1]+", "user_tool"));
}

TEST_F(installed_products_test, installed_versions_are_parsed_from_the_executables) {
    test::log_capture capture;
    const auto found = find_installed_versions("demo");
    // Must stop the test on failure, as the element accesses below need three entries. The beta
    // comes first because "demo_beta" sorts before "demo_v", although its number is higher.
    ASSERT_EQ(found.size(), 3u);
    // Versions in the byte order of their keys; one version's files in listing order.
    EXPECT_EQ(found[0], version("demo", {2, 4, 10}, 3, "rc1"));
    EXPECT_THAT(std::vector<product_version_info>(found.begin() + 1, found.end()),
                UnorderedElementsAre(version("demo", {1, 3, 5}), version("demo", {1, 3, 5}, 0, "rc1")));
    // The key without an install folder is named; the key that is no version is passed silently.
    EXPECT_THAT(capture.texts(log_level_error), ElementsAre("Failed to retrieve version root for demo_v_1_1_0_show"));
}

TEST_F(installed_products_test, the_product_key_name_is_matched_literally_and_with_its_case) {
    // Read as a regular expression, tool[1]+ would match the file of tool1 and miss the one with
    // the brackets.
    EXPECT_THAT(find_installed_versions("tool[1]+"), ElementsAre(version("tool[1]+", {1, 1, 0})));
    // Only the one executable that starts with "Demo" matches; its name parses lower-cased.
    EXPECT_THAT(find_installed_versions("Demo"), ElementsAre(version("demo", {1, 3, 5})));
    EXPECT_TRUE(find_installed_versions("absent").empty());
}

// The first file lies in tools/deep rather than bin64 and is named in capitals; the returned path
// keeps the spelling on disk.
TEST_F(installed_products_test, the_executable_is_found_below_the_install_folder_in_any_case) {
    EXPECT_EQ(find_version_executable(version("demo", {1, 5, 0})),
              install_file("nobin/tools/deep/DEMO_V_1_5_0_SHOW_X64.EXE"));
    EXPECT_EQ(find_version_executable(version("demo", {2, 4, 10}, 3, "rc1")),
              install_file("demo2410/bin64/demo_beta_v_2_4_10M_rc1_lab_x64.exe"));
    // An executable named for 9.9.9 does exist under old/, yet the result is empty. Version 1.1.0
    // has a key but no install folder, and is empty too.
    EXPECT_EQ(find_version_executable(version("demo", {9, 9, 9})), "");
    EXPECT_EQ(find_version_executable(version("demo", {1, 1, 0})), "");
}

}  // namespace
}  // namespace kelm::system
