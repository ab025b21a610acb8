#pragma once
// Base of the socket classes: each object logs under its own channel (module name), optionally
// at most a number of messages per second.

#include <cstdint>
#include <mutex>
#include <string>

#include "kelm/log.h"

namespace kelm::socket {

class log_object {
public:
    virtual ~log_object() = default;

    // The module name of this object's messages.
    virtual std::string log_channel() const = 0;

    // Writes one message under log_channel. Beyond the limit within one 1000 ms window the first
    // message dropped becomes "TOO MANY LOGS..." and the rest of the window is silent.
    void log(const std::string& text, log_level level);

protected:
    // A negative limit means no limit.
    explicit log_object(int32_t log_limit = -1) : log_limit_(log_limit) {}

private:
    std::recursive_mutex log_mutex_;
    int32_t log_limit_;
    int32_t log_count_ = 0;
    int64_t log_window_start_ = 0;
    bool log_enabled_ = true;
};

}  // namespace kelm::socket
