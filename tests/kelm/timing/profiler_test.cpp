/*
 * Checks that a profiler starts with a zero total and the default scale of 1, and that added
 * amounts accumulate.
 */
#include "kelm/timing/profiler.h"

#include <gtest/gtest.h>

#include "kelm/platform/clock.h"

namespace kelm::timing {
namespace {

TEST(profiler_test, starts_empty_at_the_counter_and_sums_what_is_added) {
    const int64_t before = platform::perf_counter_us();
    profiler meter("GL Read:");
    const int64_t after = platform::perf_counter_us();

    EXPECT_EQ(meter.get_name(), "GL Read:");
    EXPECT_EQ(meter.get_scale(), 1.0);
    // Two counter readings taken around the constructor bracket the start time, so no exact value
    // is needed.
    EXPECT_GE(meter.get_start_time_us(), before);
    EXPECT_LE(meter.get_start_time_us(), after);
    EXPECT_EQ(meter.get_total(), 0.0);

    meter.add_time(8294400.0 / 1048576.0);  // one 1920x1080 RGBA frame, in megabytes
    meter.add_time(0.5);
    EXPECT_DOUBLE_EQ(meter.get_total(), 7.91015625 + 0.5);
    EXPECT_EQ(profiler("scaled", 0.25).get_scale(), 0.25);
}

}  // namespace
}  // namespace kelm::timing
