#pragma once
// The process clocks: the millisecond tick of time-outs and periods, and the performance counter.

#include <cstdint>

namespace kelm::timing {

// Milliseconds since the machine started. 64-bit: a 32-bit tick wraps after 49.7 days,
// after which rotation and expiry comparisons would stop working.
uint64_t get_time_ms();

// Whole milliseconds and fractional seconds of the high-resolution counter.
int64_t get_perf_time_ms();
double get_perf_time_s();

}  // namespace kelm::timing

namespace kelm {
using timing::get_perf_time_ms;
using timing::get_perf_time_s;
using timing::get_time_ms;
}  // namespace kelm
