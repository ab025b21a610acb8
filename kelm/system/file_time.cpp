/*
 * Converts system clock times to file times, and file times to local dates, by shifting between
 * the 1970 and 1601 epochs and scaling the units.
 */
#include "kelm/system/file_time.h"

#include "kelm/platform/clock.h"

namespace kelm::system {
namespace {

// From 1601-01-01 to 1970-01-01 in 100-nanosecond intervals.
constexpr int64_t unix_epoch_as_file_time = 116444736000000000;
constexpr int64_t file_time_units_per_ms = 10000;

uint64_t file_time_from_unix_ms(int64_t unix_ms) {
    return static_cast<uint64_t>(unix_epoch_as_file_time + unix_ms * file_time_units_per_ms);
}

}  // namespace

uint64_t to_file_time(std::chrono::system_clock::time_point time) {
    // Counts whole 100-nanosecond units; any finer remainder is cut off toward zero.
    const auto units = std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, 10000000>>>(
        time.time_since_epoch());
    return static_cast<uint64_t>(unix_epoch_as_file_time + units.count());
}

timing::date_time filetime_to_date_time(uint64_t file_time) {
    // The signed cast lets times before 1970 give a negative result instead of wrapping. The
    // division drops what is below a millisecond: 116444736000015000 gives 1.
    const int64_t unix_ms = (static_cast<int64_t>(file_time) - unix_epoch_as_file_time) / file_time_units_per_ms;
    const platform::local_time local = platform::local_from_unix_ms(unix_ms);
    return timing::date_time(local.year, local.month, local.day, local.day_of_week, local.hour, local.minute,
                             local.second, local.milliseconds);
}

uint64_t get_current_filetime() { return file_time_from_unix_ms(platform::unix_ms_now()); }

}  // namespace kelm::system
