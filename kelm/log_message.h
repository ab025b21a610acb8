#pragma once
// One message of the log.

#include <cstdint>
#include <string>

#include "kelm/timing/date_time.h"

namespace kelm {

struct log_message {
    int64_t id = -1;  // sequence number within the process
    timing::date_time time;
    std::string module;
    int32_t level = 0;
    std::string text;  // may hold line feeds
    std::string server_name;
};

}  // namespace kelm
