#include "kelm/timing/timer.h"

#include <chrono>

#include "kelm/log.h"
#include "kelm/timing/clock.h"

namespace kelm {
namespace {

// The timer whose work runs on this thread; thread_ itself is not ours to read there.
thread_local const timer* timer_of_this_thread = nullptr;

}  // namespace

timer::timer(int32_t period_ms) : period_(period_ms) {}

timer::~timer() { stop_timer(); }

void timer::start_timer() {
    if (thread_.joinable()) {
        log_error << "timer::start_timer() : thread already running, could not start timer.";
        return;
    }
    std::function<void()> work = callback_ ? callback_ : std::function<void()>([this] { on_timer(); });
    {
        std::lock_guard guard(mutex_);
        stop_ = false;
    }
    thread_ = std::thread([this, work = std::move(work), period = period_] { run_loop(work, period); });
}

void timer::stop_timer() {
    const bool own_thread = timer_of_this_thread == this;
    if (!own_thread && !thread_.joinable()) return;
    {
        std::lock_guard guard(mutex_);
        stop_ = true;
    }
    wake_up_.notify_all();
    on_stop_requested();
    // A thread cannot wait for its own end: the run in progress is the last one, and the
    // owner's later stop_timer collects the thread.
    if (!KELM_ASSERT(!own_thread, "stop_timer called from the timer's own work; stop it from another thread"))
        return;
    thread_.join();
}

bool timer::is_stopping() {
    std::lock_guard guard(mutex_);
    return stop_;
}

void timer::run_loop(const std::function<void()>& work, int32_t period_ms) {
    timer_of_this_thread = this;
    for (;;) {
        const int64_t start = static_cast<int64_t>(get_time_ms());
        work();
        // Signed 64-bit: a run that outlasted the period gives a negative rest, and the next run starts at once.
        int64_t remaining = start + period_ms - static_cast<int64_t>(get_time_ms());
        if (remaining < 0) remaining = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(remaining);
        std::unique_lock lock(mutex_);
        if (wake_up_.wait_until(lock, deadline, [this] { return stop_; })) return;
    }
}

}  // namespace kelm
