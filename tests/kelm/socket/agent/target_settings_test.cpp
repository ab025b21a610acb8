/*
 * Checks the text handling behind a target's settings: editing its argument line, building the
 * argument vector, cleaning project names, forming display names, and writing and reading the
 * start options. Each test passes plain values to free functions and compares the results, so the
 * tests share no state and can run in any order.
 */
#include "kelm/socket/agent/target_settings.h"

#include <gtest/gtest.h>

#include "kelm/log.h"
#include "tests/support/test_support.h"

namespace kelm::socket {
namespace {

using strings = std::vector<std::string>;

TEST(target_settings, argument_editing_removes_the_option_with_its_value_then_appends_when_enabled) {
    struct edit_case {
        std::string line;
        std::string option;
        std::optional<std::string> value;
        bool enabled;
        std::string result;
    };
    // The third case shows that only the first match is removed and that blanks and tabs shrink to
    // single spaces: "-a -b -a" without "-a" gives "-b -a". In the fifth the option ends the line
    // without a value and is still removed.
    const edit_case cases[] = {
        {"-no_gui -subnet 1.2.3.4 -keep_taskbar", "-subnet", "10.0.0.0", false, "-no_gui -keep_taskbar"},
        {"-no_gui -subnet 1.2.3.4 -keep_taskbar", "-subnet", "10.0.0.0", true, "-no_gui -keep_taskbar -subnet 10.0.0.0"},
        {"  -a\t-b  -a ", "-a", std::nullopt, false, "-b -a"},
        {"-a -b", "-c", std::nullopt, true, "-a -b -c"},
        {"-x -subnet", "-subnet", "1.1.1.1", false, "-x"},
        {"", "-fullscreen", std::nullopt, false, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(edit_target_arguments(c.line, c.option, c.value, c.enabled), c.result) << c.line;
}

TEST(target_settings, the_argument_vector_ends_with_the_subnet_unless_the_line_names_one) {
    const std::string exe = "/opt/Program Files/demo 1.3.5/bin64/demo_v_1_3_5_show_x64.exe";
    const uint32_t network = 0xC0A80100;  // 192.168.1.0
    EXPECT_EQ(target_argument_vector(exe, "-no_gui", network), (strings{exe, "-no_gui", "-subnet", "192.168.1.0"}));
    EXPECT_EQ(target_argument_vector(exe, "-subnet 10.0.0.0", network), (strings{exe, "-subnet", "10.0.0.0"}));
    // Quotes do not group words: the line is split at each blank, so "a b" in quotes becomes two
    // arguments that keep their quote marks.
    EXPECT_EQ(target_argument_vector(exe, " -show \"a b\" ", 0), (strings{exe, "-show", "\"a", "b\"", "-subnet", "0.0.0.0"}));
    // The subnet is left out as soon as the line contains "-subnet" anywhere, even inside another
    // word.
    EXPECT_EQ(target_argument_vector(exe, "-no-subnet-here", network), (strings{exe, "-no-subnet-here"}));
}

TEST(target_settings, project_names_lose_only_the_characters_of_the_list) {
    EXPECT_EQ(sanitize_project_name("Show: 1/2"), "Show_ 1/2");
    // 15 punctuation marks plus tab, newline and carriage return make 18 characters, each replaced
    // by one underscore.
    EXPECT_EQ(sanitize_project_name("!@#$%^&*?<>:;'`\t\n\r"), std::string(18, '_'));
    EXPECT_EQ(sanitize_project_name("a b\\c.d-e"), "a b\\c.d-e");
}

TEST(target_settings, display_names) {
    product_version_info version;
    EXPECT_EQ(get_product_display_name(version), "No QAV Products");
    ASSERT_TRUE(version.parse_file_name("demo_installer_v_1_3_5_show.exe"));
    EXPECT_EQ(get_product_display_name(version), "demo_v_1_3_5_show_x64");
}

TEST(target_settings, start_options_are_written_and_read_back) {
    const start_options options{true, false, 2500, 30000};
    const std::string text = write_start_options(options);
    EXPECT_EQ(text,
              "<auto_run_kx>\n1\n</auto_run_kx>\n<auto_run_target>\n0\n</auto_run_target>\n"
              "<auto_run_target_timeout>\n2500\n</auto_run_target_timeout>\n"
              "<quit_target_timeout>\n30000\n</quit_target_timeout>\n");
    EXPECT_EQ(read_start_options(text), options);
    EXPECT_EQ(read_start_options(""), start_options{});
}

// Damage stays local: in the first case auto_run_kx lacks its closing tag and keeps its default,
// yet auto_run_target after it is still read as 1. A 2 is refused as a switch value rather than
// taken as true.
TEST(target_settings, a_damaged_start_option_is_reported_and_keeps_its_default) {
    struct damaged_case {
        std::string value;
        start_options read;
        std::string reported;
    };
    const damaged_case cases[] = {
        {"<auto_run_kx> 1 <auto_run_target> 1 </auto_run_target>", {false, true, 10000, 20000},
         "token == \"</auto_run_kx>\""},
        {"<quit_target_timeout> soon </quit_target_timeout> <auto_run_kx> 1 </auto_run_kx>",
         {true, false, 10000, 20000}, "value of <quit_target_timeout> is a number"},
        {"junk <auto_run_target> 2 </auto_run_target>", {false, false, 10000, 20000},
         "value of <auto_run_target> is 0 or 1"},
        {"<auto_run_target_timeout>", {false, false, 10000, 20000}, "token == \"</auto_run_target_timeout>\""},
    };
    for (const auto& c : cases) {
        // A new capture for each case, so the expected message must come from this very text.
        const test::log_capture capture;
        EXPECT_EQ(read_start_options(c.value), c.read) << c.value;
        EXPECT_TRUE(capture.contains(c.reported, log_level_error)) << c.value;
    }
}

}  // namespace
}  // namespace kelm::socket
