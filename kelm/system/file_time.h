#pragma once
// File times: 100-nanosecond intervals since 1 January 1601, UTC, as the directory entries keep
// them.

#include <chrono>
#include <cstdint>

#include "kelm/timing/date_time.h"

namespace kelm::system {

uint64_t to_file_time(std::chrono::system_clock::time_point time);

// The instant in the local time of the computer's time zone.
timing::date_time filetime_to_date_time(uint64_t file_time);

// Now, in UTC like the times of the entries, so the two compare.
uint64_t get_current_filetime();

}  // namespace kelm::system
