/*
 * Keeps a count under a mutex; waiters sleep on a condition variable until it is positive.
 */
#include "kelm/socket/semaphore.h"

#include <algorithm>
#include <chrono>

namespace kelm::socket {

semaphore::semaphore(int32_t initial) : count_(std::clamp(initial, 0, max_count)) {}

bool semaphore::release() {
    {
        std::lock_guard lock(mutex_);
        if (count_ >= max_count) return false;
        ++count_;
    }
    available_.notify_one();
    return true;
}

bool semaphore::wait(int64_t timeout_ms) {
    std::unique_lock lock(mutex_);
    // The predicate is checked under the lock, so a spurious wake-up cannot take the count below
    // zero.
    if (!available_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [this] { return count_ > 0; })) return false;
    --count_;
    return true;
}

}  // namespace kelm::socket
