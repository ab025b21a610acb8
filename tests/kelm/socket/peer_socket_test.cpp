// Loopback only: a raw client writes byte sequences, a peer_socket on the accepted end cuts them.
#include "kelm/socket/peer_socket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

#include "kelm/platform/clock.h"
#include "tests/kelm/socket/net_test_support.h"
#include "tests/support/test_support.h"

namespace kelm::socket {
namespace {

const std::string d = default_delimiter;

struct framing {
    test::raw_listener listener;
    test::raw_stream writer;
    std::unique_ptr<peer_socket> peer;

    framing() {
        EXPECT_TRUE(writer.connect(listener.port()));
        peer = std::make_unique<peer_socket>(listener.accept_handle());
        peer->set_socket_mode(socket::mode_non_blocking);
    }

    // Each piece in its own send, far enough apart to be read separately.
    void write(const std::vector<std::string>& pieces) {
        for (const auto& piece : pieces) {
            writer.send(piece);
            test::pause_ms(15);
        }
    }

    // The expected number of messages, and any extra one that follows soon after.
    std::vector<std::string> messages(size_t expected) {
        std::vector<std::string> texts;
        const auto take = [&] {
            for (auto& message : peer->take_received_messages()) {
                EXPECT_EQ(message.sender, "127.0.0.1");
                texts.push_back(message.text);
            }
            return texts.size() >= expected;
        };
        test::wait_until(take, 1000);
        test::pause_ms(30);
        take();
        return texts;
    }
};

struct framing_case {
    const char* name;
    std::vector<std::string> pieces;
    std::vector<std::string> expected;
};

TEST(peer_socket, knows_its_peer) {
    framing f;
    EXPECT_TRUE(f.peer->is_connected());
    EXPECT_EQ(f.peer->get_peer_address(), "127.0.0.1");
    EXPECT_EQ(f.peer->get_remote_address(), "127.0.0.1");
}

TEST(peer_socket, cuts_the_stream_at_the_delimiter) {
    const framing_case cases[] = {
        {"two messages in one read", {"one" + d + "two" + d}, {"one", "two"}},
        {"a message over several reads", {"sp", "re", "ad" + d}, {"spread"}},
        {"a delimiter split over two reads", {"first" + d.substr(0, 10), d.substr(10) + "second" + d}, {"first", "second"}},
        {"a delimiter split one byte before its end", {"a" + d.substr(0, d.size() - 1), d.substr(d.size() - 1) + "b" + d},
         {"a", "b"}},
        {"the probe is dropped", {"?" + d + "after" + d}, {"after"}},
        {"a split probe is dropped", {"?" + d.substr(0, 20), d.substr(20) + "x" + d}, {"x"}},
        {"two question marks are a message", {"??" + d}, {"??"}},
        {"two delimiters make an empty message", {"a" + d + d + "b" + d}, {"a", "", "b"}},
        {"bytes without a delimiter wait", {"no end yet"}, {}},
        {"a near miss of the delimiter is data", {"x" + d.substr(0, 40) + "y" + d}, {"x" + d.substr(0, 40) + "y"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        framing f;
        f.write(c.pieces);
        EXPECT_EQ(f.messages(c.expected.size()), c.expected);
    }
}

// Messages far longer than a read's turn of small ones, of changing sizes, with delimiters split
// over reads where one message ended and the next began.
TEST(peer_socket, large_messages_are_cut_whole_whatever_sizes_follow) {
    const auto text = [](size_t size, char fill) { return std::string(size, fill); };
    const std::string a = text(40000, 'a'), b = text(40000, 'b'), c = text(20000, 'c'), e = text(90000, 'e');
    const framing_case cases[] = {
        {"equal messages in one write", {a + d + b + d + a + d}, {a, b, a}},
        {"equal messages, one write each", {a + d, b + d, a + d}, {a, b, a}},
        {"shorter, then longer than the last", {a + d, c + d, e + d, b + d}, {a, c, e, b}},
        {"a short one and the probe between long ones", {a + d, "x" + d + "?" + d, b + d}, {a, "x", b}},
        {"a long one cut near its end", {a + d, b.substr(0, 39990), b.substr(39990) + d + "tail" + d}, {a, b, "tail"}},
        {"a delimiter split where the last message ended", {a + d, b + d.substr(0, 7), d.substr(7) + c + d}, {a, b, c}},
        {"a delimiter split one byte before its end",
         {a + d + b + d.substr(0, d.size() - 1), d.substr(d.size() - 1) + a + d},
         {a, b, a}},
        {"two delimiters after a long message", {a + d + d + b + d}, {a, "", b}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        framing f;
        f.write(c.pieces);
        EXPECT_EQ(f.messages(c.expected.size()), c.expected);
    }
}

TEST(peer_socket, an_empty_delimiter_passes_each_read_on) {
    framing f;
    f.peer->set_delimiter("");
    f.write({"raw" + d});
    EXPECT_EQ(f.messages(1), std::vector<std::string>{"raw" + d});
}

TEST(peer_socket, beyond_the_limit_the_oldest_messages_are_dropped) {
    framing f;
    f.peer->set_message_limit(100);
    std::string burst;
    std::vector<std::string> newest;
    for (int i = 0; i < 150; ++i) {
        burst += std::to_string(i) + d;
        if (i >= 50) newest.push_back(std::to_string(i));
    }
    test::log_capture capture;
    f.write({burst});
    test::pause_ms(100);
    EXPECT_EQ(f.messages(100), newest);
    size_t warnings = 0;
    for (const auto& text : capture.texts(log_level_warning))
        warnings += text == "(127.0.0.1) : receive - internal buffer stack overflow. Data will be lost.";
    EXPECT_EQ(warnings, 50u);
}

TEST(peer_socket, a_peer_streaming_without_pause_is_read_a_bounded_part_per_turn) {
    test::raw_listener listener;
    test::raw_stream writer;
    ASSERT_TRUE(writer.connect(listener.port()));
    std::string block;
    while (block.size() < (1u << 20)) block += std::string(4000, 's') + d;
    std::atomic<size_t> most_per_turn{0};
    std::atomic<size_t> total{0};
    std::unique_ptr<peer_socket> peer;
    peer = std::make_unique<peer_socket>(listener.accept_handle(), [&](peer_socket& self) {
        size_t bytes = 0;
        for (const auto& message : self.take_received_messages()) bytes += message.text.size() + d.size();
        most_per_turn = std::max<size_t>(most_per_turn, bytes);
        total += bytes;
    });
    peer->set_message_limit(1 << 30);
    peer->set_socket_mode(socket::mode_non_blocking);
    // Faster than one read a turn takes: the socket fills while the loop reads.
    for (int i = 0; i < 32; ++i) ASSERT_TRUE(writer.send(block));
    EXPECT_TRUE(test::wait_until([&] { return total >= 32 * block.size(); }, 20000));
    // A turn may end a message begun in the turn before.
    EXPECT_LE(most_per_turn, max_read_per_turn + block.size() / 200);
}

// The loop learns that a connection is readable, and a low-water mark is raised before it reads:
// the read must still return what has come, or the loop, and every connection, waits for bytes
// that may never come.
TEST(peer_socket, a_read_after_the_low_water_was_raised_never_holds_the_loop) {
    test::raw_listener listener;
    test::raw_stream gate_writer;
    test::raw_stream short_writer;
    ASSERT_TRUE(gate_writer.connect(listener.port()));
    ASSERT_TRUE(short_writer.connect(listener.port()));
    // The gate's handler holds the loop's thread until it is let go, once per read.
    std::atomic<int> entered{0};
    std::atomic<int> released{0};
    std::vector<std::string> gate_texts;
    std::mutex gate_mutex;
    peer_socket gate(listener.accept_handle(), [&](peer_socket& self) {
        const int turn = ++entered;
        test::wait_until([&] { return released >= turn; });
        std::lock_guard lock(gate_mutex);
        for (auto& message : self.take_received_messages()) gate_texts.push_back(message.text);
    });
    peer_socket short_one(listener.accept_handle());

    ASSERT_TRUE(gate_writer.send("a"));
    ASSERT_TRUE(test::wait_until([&] { return entered == 1; }));
    // Both readable while the loop is held: the next wait reports them together, the gate first.
    ASSERT_TRUE(gate_writer.send("b"));
    ASSERT_TRUE(short_writer.send("short"));
    released = 1;
    ASSERT_TRUE(test::wait_until([&] { return entered == 2; }));
    ASSERT_TRUE(short_one.set_receive_low_water(1000));
    released = 1000;

    ASSERT_TRUE(gate_writer.send("c" + d));
    const bool read = test::wait_until([&] {
        std::lock_guard lock(gate_mutex);
        return !gate_texts.empty();
    });
    short_writer.send(std::string(1000, 's'));  // lets a held read go, so that the test can end
    EXPECT_TRUE(read);
    std::lock_guard lock(gate_mutex);
    EXPECT_EQ(gate_texts, std::vector<std::string>{"abc"});
}

TEST(peer_socket, a_stream_without_delimiter_is_dropped_past_the_bound) {
    framing f;
    test::log_capture capture;
    const std::string block(1 << 16, 'n');
    size_t sent = 0;
    EXPECT_TRUE(test::wait_until(
        [&] {
            if (sent <= 2 * max_pending_bytes) sent += f.writer.try_send(block);
            return f.peer->is_failed();
        },
        20000));
    EXPECT_TRUE(capture.contains("(127.0.0.1) : receive - no message delimiter in ", log_level_warning));
    EXPECT_TRUE(f.messages(0).empty());
}

TEST(peer_socket, a_flood_of_overflows_writes_its_warnings_in_one_short_burst_per_window) {
    platform::fake_clock clock(1000000, 0);
    framing f;
    f.peer->set_message_limit(100);
    std::string delimiters;
    for (int i = 0; i < 50000; ++i) delimiters += d;  // 2 MB of empty messages
    test::log_capture capture;
    std::vector<std::string> texts;
    // Two floods a few seconds apart fall in one window of the throttle.
    for (int flood = 0; flood < 2; ++flood) {
        f.writer.send(delimiters + "end" + d);
        ASSERT_TRUE(test::wait_until([&] {
            for (auto& message : f.peer->take_received_messages()) texts.push_back(message.text);
            return !texts.empty() && texts.back() == "end";
        }));
        clock.advance_ms(3000);
    }
    const auto warnings = capture.texts(log_level_warning);
    const std::string line = "(127.0.0.1) : receive - internal buffer stack overflow. Data will be lost.";
    // One burst, closed by one line with the note.
    EXPECT_EQ(warnings.size(), 257u);
    EXPECT_EQ(test::count_containing(warnings, line + repeated_issue_note), 1u);
    EXPECT_EQ(test::count_containing(warnings, line), warnings.size());
    EXPECT_LE(texts.size(), 2 * (50001u - 256u));
}

TEST(peer_socket, the_unfinished_data_of_all_connections_is_bounded) {
    // Each stream stays under its own bound; together they pass the process's.
    const size_t per_stream = max_pending_bytes - (1u << 20);
    const size_t streams = max_total_pending_bytes / per_stream + 1;
    std::vector<std::unique_ptr<framing>> framings;
    test::log_capture capture;
    const std::string block(1 << 16, 'p');
    for (size_t i = 0; i < streams; ++i) {
        framings.push_back(std::make_unique<framing>());
        for (size_t sent = 0; sent < per_stream; sent += block.size()) framings.back()->writer.send(block);
    }
    const std::string line = "receive - unfinished messages of all connections above 67108864 bytes. Connection dropped.";
    EXPECT_TRUE(test::wait_until([&] { return capture.contains(line, log_level_warning); }, 20000));
    EXPECT_LE(peer_socket::get_total_pending_bytes(), max_total_pending_bytes);
    size_t failed = 0;
    for (const auto& f : framings) failed += f->peer->is_failed();
    EXPECT_GE(failed, 1u);
    framings.clear();
    EXPECT_EQ(peer_socket::get_total_pending_bytes(), 0u);
}

}  // namespace
}  // namespace kelm::socket
