/*
 * Runs the throttle on a fake clock, so the window's edge is tested to the millisecond without
 * waiting. With a burst of 3, the fourth pass carries the note and later ones are dropped.
 */
#include "kelm/socket/log_burst_throttle.h"

#include <gtest/gtest.h>

#include "kelm/platform/clock.h"

namespace kelm::socket {
namespace {

using verdict = log_burst_throttle::verdict;

std::vector<verdict> passes(log_burst_throttle& throttle, int count) {
    std::vector<verdict> verdicts;
    for (int i = 0; i < count; ++i) verdicts.push_back(throttle.pass());
    return verdicts;
}

TEST(log_burst_throttle, a_burst_per_window_then_one_line_with_the_note_then_silence) {
    platform::fake_clock clock(5000000, 1700000000000);
    log_burst_throttle throttle(3, 1000);
    const std::vector<verdict> window{verdict::write, verdict::write, verdict::write, verdict::write_with_note,
                                      verdict::drop, verdict::drop};
    EXPECT_EQ(passes(throttle, 6), window);
    // The drop at 999 ms does not prolong the window: one more millisecond ends it.
    clock.advance_ms(999);
    EXPECT_EQ(throttle.pass(), verdict::drop);
    // The window's end opens a new one with a whole burst.
    clock.advance_ms(1);
    EXPECT_EQ(passes(throttle, 6), window);
}

}  // namespace
}  // namespace kelm::socket
