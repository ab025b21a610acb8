/*
 * Scales the platform's counters without keeping state; 1999 microseconds read as 1 whole
 * millisecond or as 0.001999 seconds.
 */
#include "kelm/timing/clock.h"

#include "kelm/platform/clock.h"

namespace kelm::timing {

uint64_t get_time_ms() { return platform::monotonic_ms(); }

int64_t get_perf_time_ms() { return platform::perf_counter_us() / 1000; }

double get_perf_time_s() { return static_cast<double>(platform::perf_counter_us()) / 1e6; }

}  // namespace kelm::timing
