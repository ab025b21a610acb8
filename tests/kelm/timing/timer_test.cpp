/*
 * Checks that a timer runs its work on a thread of its own, once at start and then per period, and
 * that stopping ends both the waiting and the runs. The work bumps atomic counters, which the test
 * thread polls until they reach a target. Tests that must see no further run use a period of ten
 * minutes or sleep for a while before they count again. In each test the counters are declared
 * before the timer whose callback uses them, so they outlive it.
 */
#include "kelm/timing/timer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "kelm/log.h"
#include "kelm/platform/clock.h"
#include "tests/support/test_support.h"

namespace kelm {
namespace {

using namespace std::chrono_literals;

// Liveness bound for waits that should end almost at once; far above any real delay.
constexpr auto patience = 10s;

// Polls once per millisecond and gives up after the patience bound, so a timer that does not run
// fails the test instead of hanging it here.
bool wait_for_count(const std::atomic<int>& count, int at_least) {
    const auto give_up = std::chrono::steady_clock::now() + patience;
    while (count.load() < at_least) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Stops on another thread; false when the stop did not come back in time.
bool stops_promptly(timer& subject) {
    // The async policy forces a separate thread; a deferred task would not start until someone
    // waited for its result.
    auto stopping = std::async(std::launch::async, [&subject] { subject.stop_timer(); });
    return stopping.wait_for(patience) == std::future_status::ready;
}

TEST(timer_test, runs_at_start_then_once_per_period_until_stopped) {
    constexpr int32_t period_ms = 40;
    std::atomic<int> runs{0};
    timer ticker(period_ms);
    ticker.callback_ = [&runs] { ++runs; };

    const auto started = std::chrono::steady_clock::now();
    ticker.start_timer();
    ASSERT_TRUE(wait_for_count(runs, 3));
    std::this_thread::sleep_for(100ms);
    ticker.stop_timer();
    const auto elapsed_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();

    // Read after the stop, so the count is final. The bound allows for the run at start and one of
    // rounding: after 200 ms at most 2 + 200 / 40 = 7 runs.
    const int at_stop = runs.load();
    // One run at start plus about one per whole period that passed (the clock reads whole ms).
    EXPECT_LE(at_stop, 2 + elapsed_ms / period_ms);
    // Three periods would hold about three more runs if the thread were still alive.
    std::this_thread::sleep_for(3 * std::chrono::milliseconds(period_ms));
    EXPECT_EQ(runs.load(), at_stop);
}

TEST(timer_test, stop_wakes_a_waiting_timer_without_a_further_run) {
    std::atomic<int> runs{0};
    // With ten minutes between runs, the stop can only come back in time if it wakes the waiting
    // thread.
    timer slow(600000);
    slow.callback_ = [&runs] { ++runs; };
    slow.start_timer();
    ASSERT_TRUE(wait_for_count(runs, 1));

    EXPECT_TRUE(stops_promptly(slow));
    EXPECT_EQ(runs.load(), 1);
}

TEST(timer_test, run_longer_than_the_period_is_followed_at_once) {
    // The period is measured on the millisecond clock, which the work moves past it.
    constexpr int32_t period_ms = 600000;
    platform::fake_clock clock(5000, 0);
    std::atomic<int> runs{0};
    timer overrun(period_ms);
    overrun.callback_ = [&] {
        // Each run moves the fake clock one millisecond past the period, so the next run is
        // already due when the work returns. Five runs within the patience bound show that no real
        // ten-minute wait takes place.
        clock.advance_ms(period_ms + 1);
        ++runs;
    };
    overrun.start_timer();
    EXPECT_TRUE(wait_for_count(runs, 5));
    overrun.stop_timer();
}

TEST(timer_test, second_start_logs_once_and_keeps_one_thread) {
    test::log_capture capture;
    std::atomic<int> runs{0};
    timer once(600000);
    once.callback_ = [&runs] { ++runs; };
    once.start_timer();
    once.start_timer();
    ASSERT_TRUE(wait_for_count(runs, 1));
    // Gives a wrongly started second thread time to show itself in the count.
    std::this_thread::sleep_for(50ms);
    once.stop_timer();

    // A second thread would have run the work at its own start.
    EXPECT_EQ(runs.load(), 1);
    const auto messages = capture.messages();
    int errors = 0;
    for (const auto& message : messages) {
        if (message.text != "timer::start_timer() : thread already running, could not start timer.") continue;
        ++errors;
        EXPECT_EQ(message.level, log_level_error);
        EXPECT_EQ(message.module, "global");
    }
    EXPECT_EQ(errors, 1);
}

class counting_timer : public timer {
public:
    counting_timer() : timer(10) {}
    // The stop belongs in this destructor: after it the counter is gone and a virtual call no
    // longer reaches this override, so the thread must have ended by then.
    ~counting_timer() override { stop_timer(); }
    void on_timer() override { ++ticks; }
    std::atomic<int> ticks{0};
};

TEST(timer_test, without_callback_the_override_runs_every_period) {
    std::atomic<int> callback_runs{0};
    {
        counting_timer subclass;
        subclass.start_timer();
        EXPECT_TRUE(wait_for_count(subclass.ticks, 3));
    }
    // A callback takes the place of the override, so the tick count stays at zero here.
    counting_timer with_callback;
    with_callback.callback_ = [&callback_runs] { ++callback_runs; };
    with_callback.start_timer();
    EXPECT_TRUE(wait_for_count(callback_runs, 2));
    with_callback.stop_timer();
    EXPECT_EQ(with_callback.ticks.load(), 0);
}

// Work that waits for an event of its own, for as long as it takes, until a stop ends the wait.
class waiting_timer : public timer {
public:
    waiting_timer() : timer(0) {}
    ~waiting_timer() override { stop_timer(); }
    void on_timer() override {
        std::unique_lock lock(mutex);
        // Counted while the mutex is held. A test that sees the count can stop at once, because
        // the stop hook gets the mutex only after the wait has released it, and so no wakeup is
        // lost.
        ++waits;
        ended.wait(lock, [this] { return wait_ended; });
        // The stop must already be visible to the work when the hook wakes it.
        saw_stop = is_stopping();
    }
    std::mutex mutex;
    std::condition_variable ended;
    bool wait_ended = false;
    std::atomic<int> waits{0};
    std::atomic<bool> saw_stop{false};

protected:
    void on_stop_requested() override {
        {
            // The flag changes under the mutex that the wait uses; otherwise the change could fall
            // between the check of the flag and the sleep, and the work would sleep on.
            std::lock_guard lock(mutex);
            wait_ended = true;
        }
        ended.notify_all();
    }
};

TEST(timer_test, a_stop_ends_a_wait_of_the_work_and_the_work_sees_it) {
    waiting_timer waiting;
    waiting.start_timer();
    ASSERT_TRUE(wait_for_count(waiting.waits, 1));
    EXPECT_TRUE(stops_promptly(waiting));
    EXPECT_TRUE(waiting.saw_stop.load());
    EXPECT_EQ(waiting.waits.load(), 1);
}

TEST(timer_test, stop_without_start_returns_and_a_stopped_timer_restarts_with_new_settings) {
    timer idle(10);
    // Stopping a timer that was not started, even twice, must return without waiting for a thread.
    idle.stop_timer();
    EXPECT_TRUE(stops_promptly(idle));

    std::atomic<int> first{0};
    std::atomic<int> second{0};
    idle.callback_ = [&first] { ++first; };
    idle.start_timer();
    ASSERT_TRUE(wait_for_count(first, 1));
    idle.stop_timer();

    const int first_runs = first.load();
    // The callback and the period are changed only while no timer thread runs, since that thread
    // reads them without a lock shown here.
    idle.callback_ = [&second] { ++second; };
    idle.period_ = 600000;
    idle.start_timer();
    ASSERT_TRUE(wait_for_count(second, 1));
    std::this_thread::sleep_for(50ms);
    idle.stop_timer();
    EXPECT_EQ(second.load(), 1);  // the new, long period is in force
    EXPECT_EQ(first.load(), first_runs);
}

TEST(timer_test, stop_from_its_own_work_asserts_and_ends_after_that_run) {
    test::log_capture capture;
    std::atomic<int> runs{0};
    timer self_stopping(1);
    self_stopping.callback_ = [&] {
        // The timer's own thread cannot wait for itself to end, so this stop reports an error and
        // lets the loop finish after the current run. At a period of 1 ms a timer that went on
        // would add many runs in the 50 ms below.
        if (++runs == 2) self_stopping.stop_timer();
    };
    self_stopping.start_timer();
    ASSERT_TRUE(wait_for_count(runs, 2));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(runs.load(), 2);
    EXPECT_TRUE(capture.contains("stop it from another thread", log_level_error));
    // A stop from another thread must still work after the one made from inside.
    EXPECT_TRUE(stops_promptly(self_stopping));
}

}  // namespace
}  // namespace kelm
