// Loopback only: stream pairs made through the platform's own socket calls.
#include "kelm/platform/readiness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/kelm/socket/net_test_support.h"

namespace kelm::platform {
namespace {

using test::loopback_address;

// A connected loopback stream: the writer end and the accepted reader end.
struct stream_pair {
    // The two sockets open here, before the constructor's body runs. The reader stays invalid
    // until a connection is accepted.
    socket_handle listener = open_socket(socket_type::stream);
    socket_handle writer = open_socket(socket_type::stream);
    socket_handle reader = invalid_socket_handle;

    stream_pair() {
        // Port 0 lets the system choose a free port, which get_local_address reads back for the
        // connect.
        bind_socket(listener, loopback_address, 0);
        listen_socket(listener, 4);
        uint32_t address = 0;
        uint16_t port = 0;
        get_local_address(listener, address, port);
        // The system completes the connection from the listener's queue, so connecting before
        // accepting works on a single thread.
        EXPECT_TRUE(connect_socket(writer, loopback_address, port, 2000));
        reader = accept_connection(listener);
    }
    ~stream_pair() {
        // An invalid handle is passed over, so a test may close one end itself if it then marks it
        // invalid.
        for (socket_handle handle : {reader, writer, listener})
            if (handle != invalid_socket_handle) close_socket(handle);
    }
};

int64_t elapsed_ms(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

TEST(readiness_set, reports_data_and_ends_until_they_are_read) {
    readiness_set set;
    ASSERT_TRUE(set.is_open());
    stream_pair pair;
    // The 7 is the caller's key; wait gives back keys, not handles.
    ASSERT_TRUE(set.add(pair.reader, 7));
    std::vector<uint64_t> ready;
    ASSERT_TRUE(set.wait(0, ready));
    EXPECT_TRUE(ready.empty());

    ASSERT_EQ(send_stream(pair.writer, "abc", 3), 3);
    ASSERT_TRUE(set.wait(1000, ready));
    EXPECT_EQ(ready, std::vector<uint64_t>{7});
    // Level-triggered: unread data is reported again.
    ASSERT_TRUE(set.wait(0, ready));
    EXPECT_EQ(ready, std::vector<uint64_t>{7});
    char buffer[8];
    EXPECT_EQ(receive_stream(pair.reader, buffer, sizeof(buffer)), 3);
    ASSERT_TRUE(set.wait(0, ready));
    EXPECT_TRUE(ready.empty());

    // The peer's end is reported too.
    close_socket(pair.writer);
    // Keeps the destructor from closing the number a second time, when it might already belong to
    // another descriptor.
    pair.writer = invalid_socket_handle;
    ASSERT_TRUE(set.wait(1000, ready));
    EXPECT_EQ(ready, std::vector<uint64_t>{7});

    // The peer's end is still pending here, so the empty result below comes from the removal, not
    // from the socket falling quiet.
    EXPECT_TRUE(set.remove(pair.reader));
    ASSERT_TRUE(set.wait(0, ready));
    EXPECT_TRUE(ready.empty());
    EXPECT_FALSE(set.remove(pair.reader));
    EXPECT_FALSE(set.add(invalid_socket_handle, 8));
}

TEST(readiness_set, a_ring_ends_a_wait_once) {
    readiness_set set;
    std::vector<uint64_t> ready;
    // Rung before the wait: kept for it, and several rings count once.
    set.wake();
    set.wake();
    // Waits without limit, so a ring that was not kept would hang the test here.
    ASSERT_TRUE(set.wait(-1, ready));
    EXPECT_EQ(ready, std::vector<uint64_t>{readiness_set::wake_key});
    ASSERT_TRUE(set.wait(0, ready));
    EXPECT_TRUE(ready.empty());

    // Rung from another thread during a wait without limit.
    const auto start = std::chrono::steady_clock::now();
    std::thread ringer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        set.wake();
    });
    ASSERT_TRUE(set.wait(-1, ready));
    ringer.join();
    EXPECT_EQ(ready, std::vector<uint64_t>{readiness_set::wake_key});
    // The ringer sleeps 50 ms and the clock starts before it, so 40 leaves room for rounding and
    // still shows that the wait really blocked.
    EXPECT_GE(elapsed_ms(start), 40);
}

TEST(readiness_set, a_wait_ends_at_its_time_out) {
    readiness_set set;
    stream_pair pair;
    set.add(pair.reader, 1);
    // The stale 99 shows that a wait with nothing to report empties the list.
    std::vector<uint64_t> ready{99};
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(set.wait(60, ready));
    EXPECT_TRUE(ready.empty());
    EXPECT_GE(elapsed_ms(start), 55);
}

}  // namespace
}  // namespace kelm::platform
