#pragma once
// The node's software update preferences, as the agent keeps them and the configuration file
// stores them (keys p0 to p5, no p3), and the gate that says whether a check is due.

#include <atomic>
#include <cstdint>
#include <istream>
#include <ostream>

#include "kelm/timing/date_time.h"

namespace kelm::socket {

struct software_update_preferences {
    // Days between checks: 0 a forced check, -1 at start-up, 1 daily, 7 weekly, 30 monthly.
    using check_frequency_t = int32_t;

    check_frequency_t frequency = -1;
    int32_t update_action = 1;  // 0 do nothing, 1 download only, 2 download and install
    bool enabled = true;
    bool second_flag = true;     // kept with the record; no decision reads it
    timing::date_time last_check;  // the reference of the N-day frequencies

    // 0: always (a forced check, changing nothing). Disabled: never. -1: at the first evaluation
    // of the process. N days: when more than N days have passed since last_check, counted to
    // the millisecond on the local time. Every evaluation of an enabled record sets the
    // process-wide start-up flag. last_check is renewed by the caller once a check has run.
    bool is_check_due(check_frequency_t check_frequency) const;
    // The same against a start-up flag of the caller's.
    bool is_check_due(check_frequency_t check_frequency, std::atomic<bool>& startup_checked) const;

    bool operator==(const software_update_preferences&) const = default;
};

// The record's element, ending with its closing line.
std::ostream& write_software_update_preferences(std::ostream& stream, const software_update_preferences& prefs);

// Reads the record's element when it comes next (false, stream left where it was, for any other
// tag). A key that is absent or does not convert leaves its field as it was; record names the
// containing record in the WARNING of a damaged key (a literal). A frequency the settings do not
// offer (0, or negative other than -1) is read as the default, with a WARNING.
bool read_software_update_preferences(std::istream& stream, const char* record, software_update_preferences& prefs);

}  // namespace kelm::socket
