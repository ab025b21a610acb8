/*
 * Checks that the millisecond clock counts past 32 bits, and that the performance counter agrees
 * in milliseconds and seconds.
 */
#include "kelm/timing/clock.h"

#include <gtest/gtest.h>

#include "kelm/platform/clock.h"

namespace kelm {
namespace {

TEST(clock_test, millisecond_clock_does_not_wrap_after_49_days) {
    // 2^32 ms is about 49.7 days; a 32-bit count would read 1234 here.
    constexpr uint64_t beyond_32_bits = (uint64_t{1} << 32) + 1234;
    platform::fake_clock clock(beyond_32_bits, 0);
    EXPECT_EQ(get_time_ms(), beyond_32_bits);
    clock.advance_ms(10);
    EXPECT_EQ(get_time_ms() - beyond_32_bits, 10u);
}

TEST(clock_test, performance_counter_forms_agree) {
    const int64_t before_ms = get_perf_time_ms();
    const double seconds = get_perf_time_s();
    const int64_t after_ms = get_perf_time_ms();
    EXPECT_LE(before_ms, after_ms);
    EXPECT_GE(seconds * 1000.0, static_cast<double>(before_ms));
    // The 1 makes up for after_ms being a whole number.
    EXPECT_LE(seconds * 1000.0, static_cast<double>(after_ms + 1));
}

}  // namespace
}  // namespace kelm
