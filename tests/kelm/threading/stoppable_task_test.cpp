/*
 * Tests a task whose body runs on another thread and is handed a pause function. pause returns
 * true when its time runs out and false once the task is stopped, which tells the body to end.
 * Both stop and a new start wait for the running body.
 */
#include "kelm/threading/stoppable_task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace kelm::threading {
namespace {

using namespace std::chrono_literals;

TEST(stoppable_task, stop_ends_a_long_pause_and_waits_for_the_task) {
    stoppable_task task;
    std::promise<void> pausing;
    std::atomic<int> result{-1};
    std::atomic<bool> ended{false};
    task.start([&](const stoppable_task::pause_function& pause) {
        pausing.set_value();
        // A pause that ran out would show in the result, as 1 for the first and 10 for the second,
        // so 0 means both reported the stop.
        result = pause(1h) ? 1 : 0;
        result = result + (pause(1h) ? 10 : 0);  // stopped already: returns at once
        ended = true;
    });
    // Makes sure the body is running before stop is called.
    pausing.get_future().wait();
    task.stop();
    EXPECT_TRUE(ended) << "stop returned before the task ended";
    EXPECT_EQ(result, 0);
}

TEST(stoppable_task, a_pause_that_runs_out_goes_on_and_a_new_task_replaces_the_old_one) {
    stoppable_task task;
    std::promise<bool> first;
    task.start([&](const stoppable_task::pause_function& pause) { first.set_value(pause(1ms)); });
    EXPECT_TRUE(first.get_future().get());

    std::atomic<bool> old_stopped{false};
    std::promise<void> old_pausing;
    task.start([&](const stoppable_task::pause_function& pause) {
        old_pausing.set_value();
        old_stopped = !pause(1h);
    });
    old_pausing.get_future().wait();
    std::promise<void> second;
    task.start([&](const stoppable_task::pause_function&) { second.set_value(); });
    // Needs no wait of its own, because start returned only after the old body had ended.
    EXPECT_TRUE(old_stopped);
    second.get_future().wait();
}

}  // namespace
}  // namespace kelm::threading
