/*
 * Writes messages under the object's channel and holds back those beyond a per-window limit, with
 * the count and the window start guarded by one mutex.
 */
#include "kelm/socket/log_object.h"

#include "kelm/timing/clock.h"

namespace kelm::socket {

void log_object::log(const std::string& text, log_level level) {
    std::lock_guard lock(log_mutex_);
    if (!log_enabled_) return;
    if (log_limit_ < 0) {
        commit_log_text(text, level, log_channel());
        return;
    }
    const auto now = static_cast<int64_t>(get_time_ms());
    const int32_t previous = log_count_++;
    const bool window_over = now - log_window_start_ > 1000;
    // With a limit of 2, the message that opens a window and the next two are written, the fourth
    // becomes the notice and later ones are dropped.
    if (previous < log_limit_ || window_over) {
        if (window_over) {
            // The message that opens a window is not counted.
            log_count_ = 0;
            log_window_start_ = now;
        }
        commit_log_text(text, level, log_channel());
    } else if (previous == log_limit_) {
        commit_log_text("TOO MANY LOGS...", log_level_error, log_channel());
    }
}

}  // namespace kelm::socket
