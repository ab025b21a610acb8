#pragma once
// Clocks of the process: a monotonic millisecond count, the local calendar time and a
// performance counter. A fake clock can be installed so tests drive time by hand.

#include <cstdint>

namespace kelm::platform {

// Milliseconds since the machine started; 64-bit, so periods and time-outs never wrap.
uint64_t monotonic_ms();

// Microseconds of the high-resolution counter (arbitrary origin).
int64_t perf_counter_us();

// Milliseconds since 1970-01-01 UTC.
int64_t unix_ms_now();

struct local_time {
    int year = 1970;
    int month = 1;        // 1 to 12
    int day = 1;          // 1 to 31
    int day_of_week = 0;  // 0 is Sunday
    int hour = 0;
    int minute = 0;
    int second = 0;
    int milliseconds = 0;
};

// The local calendar time now, and of a given instant (a file's modification time).
local_time local_now();
local_time local_from_unix_ms(int64_t unix_ms);

// A clock that stands still until a test moves it. While one exists, monotonic_ms, unix_ms_now
// and local_now read it (from any thread, also while it goes away); the performance counter
// stays real. One at a time.
class fake_clock {
public:
    fake_clock(uint64_t monotonic_ms, int64_t unix_ms);
    ~fake_clock();  // uninstalls itself
    fake_clock(const fake_clock&) = delete;
    fake_clock& operator=(const fake_clock&) = delete;

    void advance_ms(int64_t ms);  // moves both clocks together
};

}  // namespace kelm::platform
