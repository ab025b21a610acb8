#include "kelm/system/event_log.h"

#include "kelm/platform/event_log.h"

namespace kelm::win32 {
namespace {

platform::event_type to_platform_type(int32_t event_type) {
    switch (event_type) {
        case event_log_error_type: return platform::event_type::error;
        case event_log_warning_type: return platform::event_type::warning;
        default: return platform::event_type::information;
    }
}

}  // namespace

bool write_to_event_log(const std::string& source_name, const std::string& message, int32_t event_type) {
    // syslog(3) accepts every record and reports nothing back, so there is no failure to log here.
    platform::write_event({source_name, to_platform_type(event_type), message});
    return true;
}

}  // namespace kelm::win32
