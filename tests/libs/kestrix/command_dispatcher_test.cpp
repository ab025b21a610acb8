/*
 * Runs lists of options through run_commands and checks the result code together with the messages
 * logged on the way. The list is walked from front to back: a known option is logged and then
 * carried out, and an unknown one ends the walk with 1. A log_capture has to exist before the call
 * whose messages it should hold, so each run gets its own.
 */
#include "libs/kestrix/command_dispatcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "kelm/log.h"
#include "libs/kestrix/usage_text.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_support.h"
#include "tests/support/test_paths.h"

namespace kestrix {
namespace {

using strings = std::vector<std::string>;

TEST(run_commands, an_empty_list_succeeds_at_once) {
    kelm::test::log_capture capture;
    EXPECT_EQ(run_commands({}), 0);
    EXPECT_TRUE(capture.messages().empty());
}

// -sleep is logged before it runs, while -nonsense shows up only inside the error. The -h behind
// it is never reached, so no usage text follows.
TEST(run_commands, an_unknown_option_aborts_without_being_logged_first) {
    kelm::test::log_capture capture;
    EXPECT_EQ(run_commands({"-sleep", "0", "-nonsense", "-h"}), 1);
    EXPECT_EQ(capture.texts(), (strings{"-sleep", "Sleeping for 0 ms", "Unknown command: -nonsense", "Aborting."}));
    EXPECT_EQ(capture.texts(kelm::log_level_error), (strings{"Unknown command: -nonsense", "Aborting."}));
}

TEST(run_commands, an_empty_option_is_unknown) {
    kelm::test::log_capture capture;
    EXPECT_EQ(run_commands({""}), 1);
    EXPECT_EQ(capture.texts(kelm::log_level_error), (strings{"Unknown command: ", "Aborting."}));
}

TEST(run_commands, sleep_takes_an_optional_millisecond_count) {
    struct sleep_case {
        strings options;
        std::string logged;
        int32_t result;
    };
    // Leading blanks are skipped and reading stops at the first non-digit, so " 20x" gives 20 and
    // "abc" gives 0. "-h" isn't taken as the count: the default of 1000 applies and -h then runs
    // as an option of its own.
    const sleep_case cases[] = {
        {{"-sleep", "250"}, "Sleeping for 250 ms", 0},
        {{"-sleep", " 20x"}, "Sleeping for 20 ms", 0},     // read as atoi reads
        {{"-sleep", ""}, "Sleeping for 0 ms", 0},          // an empty entry is an argument
        {{"-sleep", "-h"}, "Sleeping for 1000 ms", 0},     // "-" starts the next option
        {{"-sleep", "abc"}, "Sleeping for 0 ms", 0},
    };
    for (const auto& c : cases) {
        kelm::test::log_capture capture;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(run_commands(c.options), c.result) << c.logged;
        const auto elapsed = std::chrono::steady_clock::now() - start;
        const auto texts = capture.texts();
        // Guards texts[1]. It is a minimum because the "-h" row logs the help output as well.
        ASSERT_GE(texts.size(), 2u);
        EXPECT_EQ(texts[1], c.logged);
        // Only a lower bound is checked, since a busy machine may take longer.
        if (c.logged == "Sleeping for 250 ms") {
            EXPECT_GE(elapsed, std::chrono::milliseconds(250));
        }
    }
}

TEST(run_commands, gui_ends_the_walk_and_ignores_what_follows) {
    // Without a display the GUI run ends at once with 1.
    unsetenv("DISPLAY");
    // A fresh folder for the instance lock keeps the result from depending on an instance that is
    // already running.
    kelm::test::temp_dir runtime;
    kelm::test::scoped_environment_variable instance_lock_folder("XDG_RUNTIME_DIR", runtime.path());
    kelm::test::log_capture capture;
    EXPECT_EQ(run_commands({"-gui", "1.5", "-nonsense"}), 1);
    EXPECT_FALSE(capture.contains("Unknown command"));
    EXPECT_EQ(capture.texts(kelm::log_level_info), strings{"-gui"});
}

TEST(usage_text, is_logged_by_both_help_options_exactly) {
    // The emptiness check makes a missing or blank fixture fail by itself before the texts are
    // compared.
    const std::string golden = kelm::test::read_file(kelm::test::fixtures_dir() + "/kestrix/usage.txt");
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(get_usage_text(), golden);
    for (const char* option : {"-h", "-help"}) {
        kelm::test::log_capture capture;
        EXPECT_EQ(run_commands({option}), 0);
        EXPECT_EQ(capture.texts(), (strings{option, golden}));
    }
}

}  // namespace
}  // namespace kestrix
