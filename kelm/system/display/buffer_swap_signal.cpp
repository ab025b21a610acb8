/*
 * Wakes the threads that wait for a buffer swap. Each signal lists itself while it lives, and
 * notify_buffer_swap releases all listed ones. The list's lock is taken before a signal's own, so
 * code holding mutex_ must not ask for the list.
 */
#include "kelm/system/display/buffer_swap_signal.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace kelm::gl {
namespace {

// The live signals. Held while a swap releases them, so a signal that unlisted is never touched.
std::mutex listeners_mutex;
// Made on first use, so signals built during static initialization find it ready. Callers hold
// listeners_mutex.
std::vector<buffer_swap_signal*>& listeners() {
    static std::vector<buffer_swap_signal*> signals;
    return signals;
}

}  // namespace

buffer_swap_signal::buffer_swap_signal() {
    std::lock_guard lock(listeners_mutex);
    listeners().push_back(this);
}

buffer_swap_signal::~buffer_swap_signal() {
    std::lock_guard lock(listeners_mutex);
    std::erase(listeners(), this);
}

bool buffer_swap_signal::release() {
    {
        std::lock_guard lock(mutex_);
        if (count_) return false;
        count_ = true;
    }
    // Notified after unlocking, so the woken thread need not block on mutex_ again.
    released_.notify_one();
    return true;
}

bool buffer_swap_signal::wait(int64_t timeout_ms) {
    std::unique_lock lock(mutex_);
    // A negative timeout counts as 0 and only checks the count; the predicate also catches a
    // release made before the wait and ignores spurious wake-ups.
    if (!released_.wait_for(lock, std::chrono::milliseconds(std::max<int64_t>(timeout_ms, 0)), [this] { return count_; }))
        return false;
    count_ = false;
    return true;
}

void notify_buffer_swap() {
    std::lock_guard lock(listeners_mutex);
    for (buffer_swap_signal* signal : listeners()) signal->release();
}

}  // namespace kelm::gl
