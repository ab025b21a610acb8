/*
 * Tests the thread base class through two subclasses, one whose body waits at a gate until the
 * test opens it and one whose body throws. The gate decides when a body ends, so the tests can
 * check that join reports each run once and that start waits for a body still running. The
 * throwing tests check that an exception leaving run is logged and shown in a box, and that join
 * still returns true. The box and event handlers are global, so a recorder sets them and clears
 * them again when it is destroyed.
 */
#include "kelm/threading/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <semaphore>
#include <thread>
#include <stdexcept>

#include "kelm/log.h"
#include "kelm/platform/event_log.h"
#include "kelm/platform/message_box.h"
#include "tests/support/test_support.h"

namespace kelm::threading {
namespace {

// A body that runs until released, counting its runs.
class gated_thread : public thread {
public:
    gated_thread() : thread("gated") {}
    ~gated_thread() override { release(); }

    // Adds one permit, and each run takes one, so a release that comes before the body reaches the
    // gate is not lost.
    void release() { gate_.release(); }
    int runs() const { return runs_.load(); }
    void* last_argument() const { return last_argument_.load(); }

protected:
    void on_thread_start() override {}
    void run(void* argument) override {
        // Stored before the gate, so the argument can be seen while the body still waits. runs_
        // grows after the gate and so counts only the runs that were let through.
        last_argument_.store(argument);
        gate_.acquire();
        ++runs_;
    }

private:
    std::counting_semaphore<16> gate_{0};
    std::atomic<int> runs_{0};
    std::atomic<void*> last_argument_{nullptr};
};

// Throws a std::runtime_error or a plain int, to reach both the handling of standard exceptions
// and that of everything else. The quotes in the thread name show that it goes into the message
// unescaped.
class throwing_thread : public thread {
public:
    explicit throwing_thread(bool standard) : thread("worker \"7\""), standard_(standard) {}

protected:
    void on_thread_start() override {}
    void run(void*) override {
        if (standard_) throw std::runtime_error("bad value");
        throw 42;
    }

private:
    bool standard_;
};

// Records the boxes that a display would show, and the event log.
class recording_desktop {
public:
    recording_desktop() {
        // The handler keeps a pointer to this object, so the recorder must outlive the workers
        // that report to it. The tests declare it before the worker and join before it is
        // destroyed.
        platform::set_message_box_handler([this](const std::string& caption, const std::string& text) {
            // A worker may report while the test reads, so each access to the two lists takes this
            // lock.
            std::lock_guard lock(mutex_);
            boxes_.push_back(caption + "|" + text);
        });
        platform::set_event_sink([this](const platform::event_record& record) {
            std::lock_guard lock(mutex_);
            events_.push_back(record);
        });
    }
    ~recording_desktop() {
        platform::set_message_box_handler({});
        platform::set_event_sink({});
    }
    // Returns a copy made under the lock, so the caller can look at it without holding the lock.
    std::vector<std::string> boxes() {
        std::lock_guard lock(mutex_);
        return boxes_;
    }
    std::vector<platform::event_record> events() {
        std::lock_guard lock(mutex_);
        return events_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> boxes_;
    std::vector<platform::event_record> events_;
};

TEST(thread, join_and_wait_without_a_run_return_at_once) {
    gated_thread worker;
    worker.wait();
    EXPECT_FALSE(worker.join());
}

TEST(thread, join_returns_true_once_per_run_and_passes_the_argument) {
    gated_thread worker;
    int argument = 5;
    ASSERT_TRUE(worker.start(&argument));
    worker.release();
    EXPECT_TRUE(worker.join());
    // The first join used up the run, so there is nothing left to report.
    EXPECT_FALSE(worker.join());
    EXPECT_EQ(worker.runs(), 1);
    EXPECT_EQ(worker.last_argument(), &argument);
}

TEST(thread, start_again_consumes_the_finished_run_and_runs_anew) {
    gated_thread worker;
    ASSERT_TRUE(worker.start(nullptr));
    worker.release();
    worker.wait();  // ended, not joined
    // start itself uses up the run that has ended, so two runs leave only one join that returns
    // true.
    ASSERT_TRUE(worker.start(nullptr));
    worker.release();
    EXPECT_TRUE(worker.join());
    EXPECT_EQ(worker.runs(), 2);
    EXPECT_FALSE(worker.join());
}

TEST(thread, start_on_a_running_body_waits_for_its_end) {
    gated_thread worker;
    ASSERT_TRUE(worker.start(nullptr));
    std::atomic<bool> restarted{false};
    std::thread starter([&] {
        worker.start(nullptr);
        restarted = true;
    });
    // Gives the other thread time to get into start. If start did not wait for the first body,
    // restarted would be true by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(restarted.load());
    EXPECT_EQ(worker.runs(), 0);
    worker.release();  // the first body ends; the restart goes through
    starter.join();
    EXPECT_TRUE(restarted.load());
    // The second body is already started but held at the gate, since the first one took the only
    // permit. It needs the release below.
    EXPECT_EQ(worker.runs(), 1);
    worker.release();
    EXPECT_TRUE(worker.join());
    EXPECT_EQ(worker.runs(), 2);
}

TEST(thread, a_standard_exception_is_logged_and_shown_and_join_returns) {
    recording_desktop desktop;
    test::log_capture capture;
    throwing_thread worker(true);
    ASSERT_TRUE(worker.start(nullptr));
    EXPECT_TRUE(worker.join());

    const std::string text =
        "QAV Software just generated a bad value exception in thread \"worker \"7\"\"\nThis thread is now stopped";
    const auto messages = capture.messages();
    ASSERT_EQ(capture.texts(kelm::log_level_error), std::vector<std::string>{text});
    EXPECT_EQ(messages.back().module, "global.thread");
    EXPECT_EQ(desktop.boxes(), std::vector<std::string>{"QAV software|" + text});
    // A standard exception stays out of the event log; only the other kind is written there.
    EXPECT_TRUE(desktop.events().empty());
}

TEST(thread, another_exception_also_goes_to_the_event_log) {
    recording_desktop desktop;
    test::log_capture capture;
    throwing_thread worker(false);
    ASSERT_TRUE(worker.start(nullptr));
    EXPECT_TRUE(worker.join());

    const std::string text =
        "QAV software just generated an uncatched exception in thread \"worker \"7\"\"\nThis thread is now stopped";
    EXPECT_EQ(capture.texts(kelm::log_level_error), std::vector<std::string>{text});
    EXPECT_EQ(desktop.boxes(), std::vector<std::string>{"QAV software|" + text});
    const auto events = desktop.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].source, "QAV software");
    EXPECT_EQ(events[0].type, platform::event_type::information);
    EXPECT_EQ(events[0].text, text);
}

// With no handler set, the box turns into an info line made of caption, colon and text, and join
// returns without anyone closing a box.
TEST(thread, without_a_display_the_box_does_not_block_join) {
    test::log_capture capture;
    throwing_thread worker(true);
    ASSERT_TRUE(worker.start(nullptr));
    EXPECT_TRUE(worker.join());
    EXPECT_TRUE(capture.contains("QAV software: QAV Software just generated a bad value", kelm::log_level_info));
}

}  // namespace
}  // namespace kelm::threading
