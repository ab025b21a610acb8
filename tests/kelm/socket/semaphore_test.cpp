/*
 * Checks a counting semaphore whose count stops at 1024, for a larger start value as for a release
 * on a full one, and whose wait ends with a release or its time-out.
 */
#include "kelm/socket/semaphore.h"

#include <gtest/gtest.h>

#include <future>

namespace kelm::socket {
namespace {

TEST(semaphore, the_count_is_capped_at_1024) {
    semaphore capped(5000);
    int taken = 0;
    while (capped.wait(0)) ++taken;
    EXPECT_EQ(taken, 1024);

    semaphore full(1024);
    EXPECT_FALSE(full.release());
    EXPECT_TRUE(full.wait(0));
    EXPECT_TRUE(full.release());
    EXPECT_FALSE(full.release());
}

TEST(semaphore, a_wait_ends_with_a_release_or_the_time_out) {
    semaphore empty(0);
    EXPECT_FALSE(empty.wait(20));
    // The result is the same if the release runs before this thread waits, because the count keeps
    // it.
    auto waiter = std::async(std::launch::async, [&] { return empty.wait(10000); });
    EXPECT_TRUE(empty.release());
    EXPECT_TRUE(waiter.get());
    EXPECT_FALSE(empty.wait(0));
    // The mesh network's queue waits with the largest 32-bit time-out.
    EXPECT_TRUE(empty.release());
    EXPECT_TRUE(empty.wait(2147483647));
}

}  // namespace
}  // namespace kelm::socket
