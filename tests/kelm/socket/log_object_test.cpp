/*
 * Checks through a small subclass that log_object writes under the channel its subclass names, and
 * that a limit silences a window after one notice. Time comes from a fake clock in the limit test.
 */
#include "kelm/socket/log_object.h"

#include <gtest/gtest.h>

#include "kelm/platform/clock.h"
#include "tests/support/test_support.h"

namespace kelm::socket {
namespace {

class limited : public log_object {
public:
    explicit limited(int32_t limit) : log_object(limit) {}
    std::string log_channel() const override { return "network.test"; }
};

TEST(log_object, writes_under_its_channel) {
    test::log_capture capture;
    // With -1 no limit applies: all 20 lines arrive.
    limited unlimited(-1);
    for (int i = 0; i < 20; ++i) unlimited.log("line " + std::to_string(i), log_level_warning);
    const auto messages = capture.messages();
    ASSERT_EQ(messages.size(), 20u);
    EXPECT_EQ(messages.front().text, "line 0");
    EXPECT_NE(messages.front().module.find("network.test"), std::string::npos);
}

TEST(log_object, beyond_the_limit_a_window_goes_quiet) {
    platform::fake_clock clock(5000000, 1700000000000);
    limited object(3);
    test::log_capture capture;
    // The message that opens a window is not counted; three more fit in it.
    for (int i = 0; i < 8; ++i) object.log("m" + std::to_string(i), log_level_info);
    // By now m0 has opened the window, m1 to m3 have used up the limit, m4 has brought the notice
    // and m5 to m7 have vanished.
    clock.advance_ms(1001);
    object.log("next window", log_level_info);
    EXPECT_EQ(capture.texts(), (std::vector<std::string>{"m0", "m1", "m2", "m3", "TOO MANY LOGS...", "next window"}));
    // The notice is an error although the messages were logged as info.
    EXPECT_EQ(capture.texts(log_level_error), std::vector<std::string>{"TOO MANY LOGS..."});
}

}  // namespace
}  // namespace kelm::socket
