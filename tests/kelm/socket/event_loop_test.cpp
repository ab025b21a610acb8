// Loopback only: raw streams feed the watched handles.
#include "kelm/socket/event_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/kelm/socket/net_test_support.h"

namespace kelm::socket {
namespace {

// A raw connection whose accepted end is watched.
struct watched_stream {
    test::raw_listener listener;
    test::raw_stream writer;
    test::raw_stream reader;

    // The check on connect is an EXPECT because an ASSERT cannot be used in a constructor.
    watched_stream() {
        EXPECT_TRUE(writer.connect(listener.port()));
        reader = listener.accept();
    }
    // Reads what waits, so that the handle is no longer ready.
    void drain() {
        // Without the non-blocking mode the last receive would wait for more data; with it, an
        // empty stream ends the loop.
        platform::set_socket_non_blocking(reader.handle(), true);
        char buffer[4096];
        while (platform::receive_stream(reader.handle(), buffer, sizeof(buffer)) > 0) {
        }
    }
};

TEST(event_loop, runs_the_handler_of_a_ready_handle_on_the_driving_thread) {
    event_loop loop;
    watched_stream stream;
    int calls = 0;
    // The handler drains the stream because a handle with unread data stays ready and would be
    // reported again by the next run. Token 0 is what a refused watch returns, as with the invalid
    // handle at the end.
    const event_loop::watch_token token = loop.watch(stream.reader.handle(), [&] {
        ++calls;
        stream.drain();
    });
    ASSERT_NE(token, 0u);
    loop.run_once(0);
    EXPECT_EQ(calls, 0);
    stream.writer.send("x");
    loop.run_once(2000);
    EXPECT_EQ(calls, 1);

    loop.unwatch(token);
    stream.writer.send("y");
    loop.run_once(50);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(loop.watch(platform::invalid_socket_handle, [] {}), 0u);
}

TEST(event_loop, a_wake_ends_the_wait_from_another_thread) {
    event_loop loop;
    std::thread waker([&] {
        test::pause_ms(30);
        loop.wake();
    });
    const auto start = std::chrono::steady_clock::now();
    // A negative timeout waits without limit, so only the wake from the other thread ends this
    // call. The bound of 5 seconds is generous against the 30 ms pause.
    loop.run_once(-1);
    waker.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // Woken again before the next wait: it does not block.
    loop.wake();
    loop.run_once(-1);
}

TEST(event_loop, unwatch_and_wait_lets_a_call_in_progress_finish) {
    // The test does not call run_once: the shared loop is driven elsewhere, so its handler can be
    // in progress while this thread unwatches.
    event_loop& loop = event_loop::shared();
    watched_stream stream;
    std::atomic<bool> entered{false};
    std::atomic<bool> finished{false};
    const event_loop::watch_token token = loop.watch(stream.reader.handle(), [&] {
        entered = true;
        // The pause keeps the handler busy long enough for unwatch_and_wait to begin during the
        // call; finished is set last, so it proves that the wait covered the whole handler.
        test::pause_ms(100);
        stream.drain();
        finished = true;
    });
    stream.writer.send("go");
    ASSERT_TRUE(test::wait_until([&] { return entered.load(); }));
    loop.unwatch_and_wait(token);
    EXPECT_TRUE(finished);
    // Unwatched: no further call.
    finished = false;
    stream.writer.send("again");
    test::pause_ms(50);
    EXPECT_FALSE(finished);
}

TEST(event_loop, a_handler_may_unwatch_itself) {
    event_loop loop;
    watched_stream stream;
    int calls = 0;
    // Declared before the watch, because the handler captures it by reference and reads the value
    // assigned afterwards.
    event_loop::watch_token token = 0;
    token = loop.watch(stream.reader.handle(), [&] {
        ++calls;
        loop.unwatch_and_wait(token);  // on the loop's own thread: returns at once
    });
    stream.writer.send("end");
    loop.run_once(2000);
    // The handler left the data unread, so the handle is still ready; a second call would come
    // here if the watch were still in place.
    loop.run_once(20);
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace kelm::socket
