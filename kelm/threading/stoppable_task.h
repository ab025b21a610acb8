#pragma once
// One task at a time on a thread of its own, whose pauses end early once it is stopped. Stopping
// waits for the task's end, so an owner that stops it in its destructor is never used after it
// is gone (which a detached thread could do).

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace kelm::threading {

class stoppable_task {
public:
    // Pauses for the time; false when the task was stopped meanwhile (at once when it already
    // was). The task should then end.
    using pause_function = std::function<bool(std::chrono::milliseconds)>;

    stoppable_task() = default;
    ~stoppable_task() { stop(); }
    stoppable_task(const stoppable_task&) = delete;
    stoppable_task& operator=(const stoppable_task&) = delete;

    // Stops a task that runs, then runs this one.
    void start(std::function<void(const pause_function& pause)> task);
    // Ends the current pause and every later one, and waits for the task's end. Not from the task.
    void stop();

private:
    bool pause(std::chrono::milliseconds time, const std::stop_token& token);

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::jthread thread_;
};

}  // namespace kelm::threading
