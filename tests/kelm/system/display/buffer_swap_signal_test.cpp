/*
 * Checks a signal that carries at most one pending buffer swap. notify_buffer_swap() raises the
 * signals alive at that moment, and wait() takes the count or runs into its timeout in
 * milliseconds.
 */
#include "kelm/system/display/buffer_swap_signal.h"

#include <chrono>
#include <future>
#include <memory>

#include <gtest/gtest.h>

namespace kelm::gl {
namespace {

TEST(buffer_swap_signal_test, swaps_faster_than_the_waits_leave_one_count) {
    buffer_swap_signal signal;
    EXPECT_FALSE(signal.wait(0));
    notify_buffer_swap();
    EXPECT_FALSE(signal.release()) << "the count is 1 already";
    notify_buffer_swap();
    EXPECT_TRUE(signal.wait(0));
    // Two swaps came in before the first successful wait, yet they left one count, which that wait
    // took.
    EXPECT_FALSE(signal.wait(20));
}

TEST(buffer_swap_signal_test, a_waiting_owner_wakes_on_the_next_swap) {
    buffer_swap_signal signal;
    auto waiter = std::async(std::launch::async, [&signal] { return signal.wait(10000); });
    while (waiter.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) notify_buffer_swap();
    EXPECT_TRUE(waiter.get());
}

TEST(buffer_swap_signal_test, a_signal_that_went_is_not_released) {
    // Both signals exist together, so the swap must reach the second after the first is destroyed.
    auto gone = std::make_unique<buffer_swap_signal>();
    buffer_swap_signal kept;
    gone.reset();
    notify_buffer_swap();  // under ASan a release of the freed signal would be caught here
    EXPECT_TRUE(kept.wait(0));
}

}  // namespace
}  // namespace kelm::gl
