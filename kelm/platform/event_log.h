#pragma once
// The system event log. On Linux it is syslog(3); a sink installed by tests sees every record.

#include <functional>
#include <string>

namespace kelm::platform {

enum class event_type { information, warning, error };

struct event_record {
    std::string source;
    event_type type = event_type::information;
    std::string text;
};

void write_event(const event_record& record);

// Replaces the in-process sink (an empty function removes it). Called with each record
// after it went to syslog, on the writer's thread.
void set_event_sink(std::function<void(const event_record&)> sink);

}  // namespace kelm::platform
