#pragma once
// Periodic work on a thread of its own: the work runs at start and then once per period,
// each run one period after the start of the previous one (at once when a run took longer),
// until the timer is stopped. The work is the callback, or on_timer when no callback is set.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace kelm {

class timer {
public:
    explicit timer(int32_t period_ms);
    // Stops a running timer. A subclass that overrides on_timer must stop it in its own
    // destructor, before its members go.
    virtual ~timer();
    timer(const timer&) = delete;
    timer& operator=(const timer&) = delete;

    // Set by the owner before start_timer; a change while the timer runs waits for the next start.
    std::function<void()> callback_;
    int32_t period_;  // milliseconds; 0 or less runs the work back to back

    // Logs an error and does nothing when the timer runs already.
    void start_timer();
    // Waits for a run in progress to end; no further run follows. Returns at once when the
    // timer is not running. Must be called from another thread than the timer's own.
    void stop_timer();

    // The work when no callback is set.
    virtual void on_timer() {}

protected:
    // True once a stop has been asked for.
    bool is_stopping();
    // Called by stop_timer once the stop is asked for, before it waits for the run in progress:
    // work that waits for something of its own ends that wait here.
    virtual void on_stop_requested() {}

private:
    void run_loop(const std::function<void()>& work, int32_t period_ms);

    std::mutex mutex_;
    bool stop_ = false;
    std::thread thread_;
    std::condition_variable wake_up_;
};

}  // namespace kelm
