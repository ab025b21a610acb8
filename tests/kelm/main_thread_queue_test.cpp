/*
 * Checks how work handed to the main thread's queue is run, and how the owner's wait for work
 * ends. Tests share the one queue instance, so each first makes its own thread the owner. Work
 * posted by another thread stays queued until the owner calls run_pending, while the owner's own
 * posts skip the queue and run inside the call. The last test covers the folder registry, which
 * has no link to the queue.
 */
#include "kelm/main_thread_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "kelm/directory_manager.h"

namespace kelm {
namespace {

// Records which thread ran which task, in running order.
struct run_record {
    // Guards the list while tasks add to it; the tests read it without the lock, after the posting
    // threads have been joined.
    std::mutex mutex;
    std::vector<std::pair<int, std::thread::id>> runs;
    void add(int task) {
        std::lock_guard lock(mutex);
        runs.emplace_back(task, std::this_thread::get_id());
    }
};

TEST(main_thread_queue, work_from_other_threads_runs_on_the_owner_in_posting_order) {
    auto& queue = main_thread_queue::instance();
    queue.set_owner_thread();
    run_record record;

    std::thread worker([&] {
        for (int i = 0; i < 100; ++i) run_on_owner_thread(queue, [&record, i] { record.add(i); });
    });
    // After the join all 100 posts are made, so an empty record proves that the worker ran none of
    // them itself.
    worker.join();
    EXPECT_TRUE(record.runs.empty());

    queue.run_pending();
    ASSERT_EQ(record.runs.size(), 100u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(record.runs[i].first, i);
        EXPECT_EQ(record.runs[i].second, std::this_thread::get_id());
    }
}

TEST(main_thread_queue, the_owner_runs_its_own_posts_at_once) {
    auto& queue = main_thread_queue::instance();
    queue.set_owner_thread();
    run_record record;
    run_on_owner_thread(queue, [&] {
        record.add(1);
        run_on_owner_thread(queue, [&] { record.add(2); });
        record.add(3);
    });
    ASSERT_EQ(record.runs.size(), 3u);
    // Task 2 runs inside task 1's closure, giving 1, 2, 3; had it been queued, the order would be
    // 1, 3, 2.
    EXPECT_EQ(record.runs[1].first, 2);
}

TEST(main_thread_queue, work_posted_while_draining_waits_for_the_next_drain) {
    auto& queue = main_thread_queue::instance();
    queue.set_owner_thread();
    run_record record;
    std::thread poster;
    run_on_owner_thread(queue, [] {});  // runs at once
    // The first task has to come from another thread, because a post by the owner would run before
    // any drain.
    std::thread([&] {
        run_on_owner_thread(queue, [&] {
            record.add(1);
            // Posted by another thread while this drain runs.
            poster = std::thread([&] { run_on_owner_thread(queue, [&] { record.add(2); }); });
            // Joining here makes sure the second post arrives during the drain. It also means
            // posting must not need a lock that the drain holds while running tasks, or both
            // threads would hang.
            poster.join();
        });
    }).join();

    queue.run_pending();
    ASSERT_EQ(record.runs.size(), 1u);
    queue.run_pending();
    ASSERT_EQ(record.runs.size(), 2u);
    EXPECT_EQ(record.runs[1].first, 2);
}

// The owner's rest between frames ends when another thread posts work or wakes it, and a wake
// given while it is busy ends the next rest at once, once.
TEST(main_thread_queue, a_post_or_a_wake_from_another_thread_ends_the_owners_rest) {
    using std::chrono::steady_clock;
    auto& queue = main_thread_queue::instance();
    queue.set_owner_thread();
    // Clears what earlier tests may have left in the shared queue, so that the two waits below can
    // time out.
    queue.run_pending();
    EXPECT_FALSE(queue.wait_for_work(0));
    EXPECT_FALSE(queue.wait_for_work(20));

    const std::function<void()> post = [&] { run_on_owner_thread(queue, [] {}); };
    const std::function<void()> wake = [&] { queue.wake(); };
    for (const auto& from_elsewhere : {post, wake}) {
        const auto start = steady_clock::now();
        std::thread other([&] {
            // The pause gives the owner time to be waiting already when the post or wake comes.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            from_elsewhere();
        });
        EXPECT_TRUE(queue.wait_for_work(60'000));
        // Finishing in under 30 s of a 60 s limit tells a real wake-up from a timeout.
        EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(30));
        other.join();
        queue.run_pending();
    }

    std::thread([&] { queue.wake(); }).join();
    // The wake came before the wait and was remembered; this wait uses it up, so the next returns
    // false.
    EXPECT_TRUE(queue.wait_for_work(60'000));
    EXPECT_FALSE(queue.wait_for_work(0));
}

TEST(directory_manager, returns_registered_folders_and_empty_text_otherwise) {
    auto& folders = directory_manager::instance();
    EXPECT_EQ(folders.get_directory(77), "");
    folders.set_directory(directory_manager::downloads_directory, "./downloads/");
    folders.set_directory(directory_manager::downloads_directory, "./other/");
    // The later registration replaces the earlier one, and 19 is the numeric value of
    // downloads_directory.
    EXPECT_EQ(folders.get_directory(19), "./other/");
}

}  // namespace
}  // namespace kelm
