#include "kelm/platform/event_log.h"

#include <mutex>
#include <syslog.h>

namespace kelm::platform {
namespace {

std::mutex sink_mutex;
std::function<void(const event_record&)> sink;

int syslog_priority(event_type type) {
    switch (type) {
        case event_type::warning: return LOG_WARNING;
        case event_type::error: return LOG_ERR;
        case event_type::information: break;
    }
    return LOG_INFO;
}

}  // namespace

void write_event(const event_record& record) {
    // The source goes into the text: openlog() would change the identity for the whole process.
    syslog(LOG_USER | syslog_priority(record.type), "%s: %s", record.source.c_str(), record.text.c_str());
    std::lock_guard lock(sink_mutex);
    if (sink) sink(record);
}

void set_event_sink(std::function<void(const event_record&)> new_sink) {
    std::lock_guard lock(sink_mutex);
    sink = std::move(new_sink);
}

}  // namespace kelm::platform
