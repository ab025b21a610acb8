/*
 * Counts calls per window under a mutex: with a burst of 3, calls 1 to 3 give write, call 4
 * write_with_note and later ones drop.
 */
#include "kelm/socket/log_burst_throttle.h"

#include "kelm/timing/clock.h"

namespace kelm::socket {

log_burst_throttle::verdict log_burst_throttle::pass() {
    const uint64_t now = get_time_ms();
    std::lock_guard lock(mutex_);
    if (count_ == 0 || now - window_start_ >= window_ms_) {
        window_start_ = now;
        count_ = 0;
    }
    ++count_;
    if (count_ <= burst_) return verdict::write;
    return count_ == burst_ + 1 ? verdict::write_with_note : verdict::drop;
}

}  // namespace kelm::socket
