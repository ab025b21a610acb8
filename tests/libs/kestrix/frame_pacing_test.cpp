// The main loop's pacing: 16 ms frames while messages come, 250 ms once none came for 2 s, and
// never a negative or over-long rest after a frame, nor a shorter one than a busy frame's.

#include "libs/kestrix/frame_pacing.h"

#include <gtest/gtest.h>

namespace {

using kestrix::frame_pacing;

TEST(frame_pacing, the_budget_falls_to_250_ms_two_seconds_after_the_last_message) {
    struct {
        int64_t last_message;
        int64_t now;
        int64_t budget;
    } const cases[] = {
        {0, 0, 16},          // the loop's start counts as a message at 0
        {0, 2000, 16},       // 2000 ms after it: still busy
        {0, 2001, 250},      // one more: idle
        {5000, 6000, 16},    // a mouse move brings the fast frames back
        {5000, 100000, 250},
    };
    for (const auto& c : cases) {
        frame_pacing pacing;
        pacing.note_message(c.last_message);
        EXPECT_EQ(pacing.budget_ms(c.now), c.budget) << c.last_message << " " << c.now;
    }
}

TEST(frame_pacing, the_rest_fills_the_budget_and_is_zero_once_it_is_spent) {
    EXPECT_EQ(frame_pacing::rest_ms(4, 16), 12);
    EXPECT_EQ(frame_pacing::rest_ms(0, 16), 16);
    EXPECT_EQ(frame_pacing::rest_ms(16, 16), 0);
    EXPECT_EQ(frame_pacing::rest_ms(40, 16), 0);   // a long frame: no negative rest
    EXPECT_EQ(frame_pacing::rest_ms(-3, 250), 0);  // the clock went back: no long rest
}

// Posted work may cut an idle rest short, but only after a busy frame's budget.
TEST(frame_pacing, posted_work_waits_at_least_for_the_end_of_a_busy_frame) {
    EXPECT_EQ(frame_pacing::least_rest_ms(4, 250), 12);
    EXPECT_EQ(frame_pacing::least_rest_ms(4, 16), 12);
    EXPECT_EQ(frame_pacing::least_rest_ms(20, 250), 0);
    EXPECT_EQ(frame_pacing::least_rest_ms(-3, 250), 0);
}

}  // namespace
