#pragma once
// The system event log, where a thread that ended on an exception leaves its last word.

#include <cstdint>
#include <string>

namespace kelm::win32 {

// Event type codes of the event log.
inline constexpr int32_t event_log_error_type = 0x0001;
inline constexpr int32_t event_log_warning_type = 0x0002;
inline constexpr int32_t event_log_information_type = 0x0004;

// Writes one event with the message as its only text under the source name. The type is one of
// the codes above, or -1 for information; other codes are written as information. True when the
// event was handed to the log.
bool write_to_event_log(const std::string& source_name, const std::string& message, int32_t event_type);

}  // namespace kelm::win32
