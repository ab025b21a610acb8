#include "kelm/platform/clock.h"

#include <atomic>
#include <time.h>

namespace kelm::platform {
namespace {

// Values rather than a pointer to the fake: other threads may read the time while it is destroyed.
std::atomic<bool> fake_active{false};
std::atomic<uint64_t> fake_monotonic_ms{0};
std::atomic<int64_t> fake_unix_ms{0};

int64_t read_clock_ms(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

uint64_t monotonic_ms() {
    if (fake_active.load()) return fake_monotonic_ms.load();
    // CLOCK_BOOTTIME keeps counting through suspend, as a "since the machine started" clock must.
    return static_cast<uint64_t>(read_clock_ms(CLOCK_BOOTTIME));
}

int64_t perf_counter_us() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

int64_t unix_ms_now() {
    if (fake_active.load()) return fake_unix_ms.load();
    return read_clock_ms(CLOCK_REALTIME);
}

local_time local_from_unix_ms(int64_t unix_ms) {
    // Floor division so that instants before 1970 keep a positive millisecond part.
    int64_t seconds = unix_ms / 1000;
    int64_t millis = unix_ms % 1000;
    if (millis < 0) {
        millis += 1000;
        --seconds;
    }
    const time_t t = static_cast<time_t>(seconds);
    tm parts{};
    localtime_r(&t, &parts);
    local_time result;
    result.year = parts.tm_year + 1900;
    result.month = parts.tm_mon + 1;
    result.day = parts.tm_mday;
    result.day_of_week = parts.tm_wday;
    result.hour = parts.tm_hour;
    result.minute = parts.tm_min;
    result.second = parts.tm_sec;
    result.milliseconds = static_cast<int>(millis);
    return result;
}

local_time local_now() { return local_from_unix_ms(unix_ms_now()); }

fake_clock::fake_clock(uint64_t monotonic, int64_t unix_ms) {
    fake_monotonic_ms.store(monotonic);
    fake_unix_ms.store(unix_ms);
    fake_active.store(true);
}

fake_clock::~fake_clock() { fake_active.store(false); }

void fake_clock::advance_ms(int64_t ms) {
    fake_monotonic_ms.fetch_add(static_cast<uint64_t>(ms));
    fake_unix_ms.fetch_add(ms);
}

}  // namespace kelm::platform
