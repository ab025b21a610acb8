/*
 * Runs log statements, assertions, throttled statements and a scoped timer, and compares what they
 * emit with exact texts. The log tests hold a log_capture for their whole body and read back its
 * messages, so the capture has to exist before the first statement. Throttling depends on time and
 * on state that outlives a test, hence the fake clock for the periodic case and a separate process
 * for the once-per-run case. The timer prints to standard output, which is captured instead.
 */
#include "kelm/log.h"

#include <gtest/gtest.h>

#include "kelm/log_manager.h"
#include "kelm/platform/clock.h"
#include "kelm/scoped_duration_log.h"
#include "tests/support/child_test_run.h"
#include "tests/support/test_support.h"

namespace kelm {
namespace {

TEST(log_statement, logs_once_at_its_end_and_nothing_when_empty) {
    test::log_capture capture;
    log_info << std::string();
    EXPECT_TRUE(capture.messages().empty());

    log_info << "x";
    const auto messages = capture.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "x");
    EXPECT_EQ(messages[0].level, log_level_info);
    EXPECT_EQ(messages[0].module, "global");
}

TEST(log_statement, module_first_then_items_joined) {
    test::log_capture capture;
    // The module name is appended to the root one, giving "global.gl.context", and adds nothing to
    // the text; the number joins "a" without a separator.
    log_warning << log_module{"gl.context"} << "a" << 5;
    const auto messages = capture.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "a5");
    EXPECT_EQ(messages[0].level, log_level_warning);
    EXPECT_EQ(messages[0].module, "global.gl.context");
}

TEST(log_statement, debug_and_verbose_are_dropped) {
    test::log_capture capture;
    log_debug << "hidden";
    log_verbose << std::string("hidden");
    log_error << "seen";
    EXPECT_EQ(capture.texts(), std::vector<std::string>{"seen"});
}

TEST(log_statement, manipulators_apply_to_the_statement) {
    test::log_capture capture;
    // Manipulators shape the items after them and leave no text of their own. Without std::dec the
    // 10 would come out as "a".
    log_info << std::hex << 255 << std::dec << " " << 10;
    EXPECT_EQ(capture.texts(), std::vector<std::string>{"ff 10"});
}

TEST(assertion, a_failure_logs_the_report_and_returns_false) {
    test::log_capture capture;
    // A null message leaves out the Msg line. The file text arrives already quoted and is printed
    // as it is.
    EXPECT_FALSE(assert_handler(false, "ok", "\"kelm/x.h\"", 410, nullptr));
    EXPECT_FALSE(assert_handler(false, "ok", "\"kelm/x.h\"", 410, "m"));
    EXPECT_TRUE(assert_handler(true, "ok", "\"kelm/x.h\"", 410, "m"));

    const auto errors = capture.texts(log_level_error);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "KELM_ASSERT\nFile: \"kelm/x.h\"\nLine: 410\nAssertion: ok\n");
    EXPECT_EQ(errors[1], "KELM_ASSERT\nFile: \"kelm/x.h\"\nLine: 410\nAssertion: ok\nMsg: m\n");
}

TEST(assertion, the_macro_reports_its_source_and_is_never_throttled) {
    test::log_capture capture;
    const int value = 3;
    // Three failures from one source line must give three reports, unlike the throttled statements
    // below.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(KELM_ASSERT(value == 4, "wrong value"));
    EXPECT_TRUE(KELM_ASSERT(value == 3));

    const auto errors = capture.texts(log_level_error);
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_NE(errors[0].find("File: \"" __FILE__ "\"\nLine: "), std::string::npos);
    EXPECT_NE(errors[0].find("\nAssertion: value == 4\nMsg: wrong value\n"), std::string::npos);
}

// Wrapping the statement in a function makes every call pass through the same place in the source,
// so that repeats count against one another.
void fire_throttled() { KELM_LOG_EVERY_MS(5000, log_error) << "receive failed"; }
void fire_once() { KELM_LOG_ONCE(log_warning) << "no device"; }

TEST(throttled_statement, logs_once_per_period_with_the_note) {
    platform::fake_clock clock(10'000'000, 0);
    test::log_capture capture;
    for (int i = 0; i < 120; ++i) {  // 12 s at 100 ms steps: windows starting at 0, 5 and 10 s
        fire_throttled();
        clock.advance_ms(100);
    }
    const auto texts = capture.texts(log_level_error);
    // Calls 0, 50 and 100 fall at 0, 5 and 10 s and are logged; the other 117 are swallowed.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "receive failed\n(Note: This issue may have been triggered several times.)");
}

TEST(throttled_statement, once_per_run_logs_the_first_only) {
    // Once the statement has fired, it stays silent for the rest of the process, so the test needs
    // a process where it has not fired yet.
    test::expect_in_own_process([] {
        test::log_capture capture;
        for (int i = 0; i < 5; ++i) fire_once();
        EXPECT_EQ(capture.texts(), std::vector<std::string>{
                                       "no device\n(Note: This issue may have been triggered several times.)"});
    });
}

TEST(scoped_duration_log, prints_only_from_its_threshold_on) {
    // Each timer reports when its block closes, so both blocks must end before the captured output
    // is fetched.
    testing::internal::CaptureStdout();
    { scoped_duration_log always("close", 0); }
    { scoped_duration_log rarely("quick", 100000); }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("close duration : "), std::string::npos);
    EXPECT_NE(out.find(" ms\n"), std::string::npos);
    EXPECT_EQ(out.find("quick"), std::string::npos);
}

}  // namespace
}  // namespace kelm
