/*
 * Runs the task on a std::jthread and hands it a pause function tied to that thread's stop token,
 * so stop can cut a wait short before joining.
 */
#include "kelm/threading/stoppable_task.h"

namespace kelm::threading {

void stoppable_task::start(std::function<void(const pause_function& pause)> task) {
    stop();
    thread_ = std::jthread([this, task = std::move(task)](std::stop_token token) {
        task([this, token](std::chrono::milliseconds time) { return pause(time, token); });
    });
}

void stoppable_task::stop() {
    if (!thread_.joinable()) return;
    thread_.request_stop();
    thread_.join();
}

bool stoppable_task::pause(std::chrono::milliseconds time, const std::stop_token& token) {
    // The predicate is constantly false, so a spurious wake goes back to waiting; only the time or
    // a stop ends it.
    std::unique_lock lock(mutex_);
    // The stop request itself wakes the wait.
    wake_.wait_for(lock, token, time, [] { return false; });
    return !token.stop_requested();
}

}  // namespace kelm::threading
