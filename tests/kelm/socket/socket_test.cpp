// Loopback only. The far side of each connection is a raw platform socket.
#include "kelm/socket/socket.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <thread>

#include "kelm/platform/clock.h"
#include "kelm/socket/socket_client.h"
#include "kelm/socket/socket_error.h"
#include "kelm/socket/socket_server.h"
#include "tests/kelm/socket/net_test_support.h"
#include "tests/support/test_support.h"

namespace kelm::socket {
namespace {

using test::count_containing;
using test::log_capture;

// A client socket connected to a raw accepted end.
struct connected_pair {
    // Declared before the client because the constructor connects to its port. Destruction runs
    // the other way round: the accepted end goes first, then the client, then the listener.
    test::raw_listener listener;
    socket_client client;
    test::raw_stream far_end;

    connected_pair() {
        // One thread is enough for both ends: the platform completes the handshake for a listening
        // socket, so the connect returns before accept is called.
        EXPECT_TRUE(client.Socket_Client_V3("127.0.0.1", listener.port(), true));
        far_end = listener.accept();
    }
};

TEST(socket_error, names_follow_the_table) {
    EXPECT_EQ(socket_error_name(10035), "KELM_SOCKET_ERROR_WOULDBLOCK");
    EXPECT_EQ(socket_error_name(10061), "KELM_SOCKET_ERROR_CONNREFUSED");
    EXPECT_EQ(socket_error_name(10093), "KELM_SOCKET_ERROR_NOTINITIALISED");
    // An unlisted code has two effects, the returned text and a line on standard output, so the
    // capture has to start before the call.
    testing::internal::CaptureStdout();
    EXPECT_EQ(socket_error_name(10109), "WSA_UNKNOWN_ERROR : 10109");
    // The log thread may echo its lines in between.
    EXPECT_THAT(testing::internal::GetCapturedStdout(), testing::HasSubstr("Default error : 10109\n"));
}

TEST(socket, only_fatal_errors_mark_the_socket_failed) {
    // The false rows matter as much as the true ones. Would-block (10035) and a refused connect
    // (10061) are met by sockets that stay in use, and 0 is no error at all.
    const std::pair<int32_t, bool> cases[] = {
        {10032, true},  {10038, true},  {10045, true},  {10049, true},  {10050, true},  {10051, true},
        {10052, true},  {10053, true},  {10054, true},  {10057, true},  {10058, true},  {10093, true},
        {10035, false}, {10060, false}, {10061, false}, {10004, false}, {10048, false}, {0, false},
    };
    for (const auto& [code, fatal] : cases) {
        // Each code gets a new socket, since a failed mark left by an earlier row would hide a
        // wrong answer for the next.
        socket s(socket::kind_tcp);
        s.record_error(code);
        EXPECT_EQ(s.is_failed(), fatal) << code;
    }
}

TEST(socket, the_library_starts_with_the_first_socket_and_ends_with_the_last) {
    // The capture starts before the first socket and the inner block ends both sockets before the
    // texts are read. Two sockets with one start line and one end line show that the library's
    // lifetime is shared between them, across both kinds.
    log_capture capture;
    {
        socket a(socket::kind_tcp);
        socket b(socket::kind_udp);
        EXPECT_TRUE(a.is_open());
        EXPECT_TRUE(b.is_open());
    }
    const auto texts = capture.texts(log_level_info);
    EXPECT_EQ(count_containing(texts, "SOCKET::start() - WSAStartup() successful"), 1u);
    EXPECT_EQ(count_containing(texts, "SOCKET::end() - WSACleanup() successful"), 1u);
}

TEST(socket, close_and_reopen) {
    socket s(socket::kind_tcp);
    // Set before the reopen on purpose: the mode has to outlast the change of handle.
    s.set_socket_mode(socket::mode_non_blocking);
    s.reopen();
    EXPECT_TRUE(s.is_open());
    EXPECT_EQ(s.get_mode(), socket::mode_non_blocking);
    log_capture capture;
    s.close();
    // A second close has to be harmless and silent, and the peer address of a closed socket is an
    // empty text.
    s.close();
    EXPECT_FALSE(s.is_open());
    EXPECT_EQ(s.get_peer_address(), "");
    EXPECT_TRUE(capture.messages().empty());
}

TEST(socket, closing_a_connection_the_peer_reset_logs_nothing) {
    connected_pair pair;
    // Closing with unread data makes the far side reset the connection.
    pair.client.send_bytes("x", 1);
    pair.far_end.close();
    // Gives the reset time to arrive, so that the client closes a connection that is already gone.
    // Without the pause the close could win and the case would prove nothing.
    test::pause_ms(20);
    log_capture capture;
    pair.client.close();
    EXPECT_FALSE(capture.contains("shutdown() Failed"));
}

TEST(socket, a_refused_connect_is_a_failure_and_reported_once_until_a_connection) {
    // A port that nobody listens on makes a loopback connect fail at once with a refusal instead
    // of running into a time-out.
    const uint16_t closed_port = test::free_port(platform::socket_type::stream);
    socket_client client;
    log_capture capture;
    EXPECT_FALSE(client.Socket_Client_V3("127.0.0.1", closed_port, true));
    EXPECT_FALSE(client.Socket_Client_V3("127.0.0.1", closed_port, true));
    EXPECT_FALSE(client.is_connected());
    const std::string refused = "connecting to 127.0.0.1:[" + std::to_string(closed_port) + "] KELM_SOCKET_ERROR_CONNREFUSED";
    // Both attempts return false, but only the first writes its line. The capture keeps adding up,
    // so the refusal after the successful connection below brings the count to 2.
    EXPECT_EQ(count_containing(capture.texts(log_level_error), refused), 1u);

    // A connection clears the report: the next refusal is written again.
    {
        // The listener lives only inside this block. The same client object connects here after
        // two refusals, so a refusal must leave it usable.
        test::raw_listener listener;
        ASSERT_TRUE(client.Socket_Client_V3("127.0.0.1", listener.port(), true));
        EXPECT_TRUE(client.is_connected());
        EXPECT_EQ(client.get_peer_address(), "127.0.0.1");
    }
    EXPECT_FALSE(client.Socket_Client_V3("127.0.0.1", closed_port, true));
    EXPECT_EQ(count_containing(capture.texts(log_level_error), refused), 2u);
}

TEST(socket, a_host_text_that_is_no_address_is_looked_up_not_sent_to_broadcast) {
    socket_client client;
    log_capture capture;
    // The .invalid domain is reserved and never resolves, and 300 is too large for an address
    // part, so both texts go to the lookup and fail there, before any connect is tried. The risk
    // is inet_addr, which reports a bad text as INADDR_NONE, the same 32 bits as 255.255.255.255.
    EXPECT_FALSE(client.Socket_Client_V3("no-such-host.invalid", 43434, true));
    EXPECT_FALSE(client.Socket_Client_V3("10.0.0.300", 43434, true));
    EXPECT_EQ(count_containing(capture.texts(log_level_error), "gethostbyname failed : "), 2u);
    EXPECT_FALSE(capture.contains("connecting to "));
}

TEST(socket, bytes_and_lines_arrive_whole) {
    connected_pair pair;
    std::string big(20000, '\0');
    // The factor 7 is odd, so the pattern runs through all 256 byte values before it repeats. It
    // contains zero bytes, which would cut the data short if a length were taken from a
    // terminator.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    EXPECT_EQ(pair.client.send_bytes(big.data(), big.size()), 20000);
    // The line feed is added by the call and counted: 5 + 1 = 6, which makes 20006 bytes with the
    // block before it.
    EXPECT_EQ(pair.client.send_line("hello"), 6);
    EXPECT_EQ(pair.far_end.read(20006), big + "hello\n");
}

TEST(socket, two_parts_go_as_one_stream_also_in_pieces) {
    connected_pair pair;
    // Non-blocking, each part many times the send buffer: the sends stop and go on inside
    // either part.
    pair.client.set_socket_mode(socket::mode_non_blocking);
    pair.client.set_send_buffer_size(65536);
    std::string first(1 << 20, '\0');
    std::string second(1 << 20, '\0');
    for (size_t i = 0; i < first.size(); ++i) {
        // The two parts follow different patterns, so bytes taken from the wrong part or sent
        // twice show up in the comparison.
        first[i] = static_cast<char>(i * 7);
        second[i] = static_cast<char>(i * 11 + 3);
    }
    // Sending needs its own thread: 2 MiB do not fit into the buffers, and the reading that makes
    // room starts only on the next line.
    std::thread sender([&] { EXPECT_EQ(pair.client.send_bytes(first, second), int64_t(first.size() + second.size())); });
    const std::string received = pair.far_end.read(first.size() + second.size(), 20000);
    sender.join();
    // Compared as a plain truth value, so that a failure does not print megabytes of binary data.
    EXPECT_TRUE(received == first + second);
}

TEST(socket, blocking_receive_reads_only_what_waits) {
    connected_pair pair;
    std::string data = "abc";
    // Nothing waits, so the call returns at once even on a blocking socket. Its result is the
    // length of the whole text, not of what was just read: 3 now, and 3 + 100 = 103 once the far
    // end has sent.
    EXPECT_EQ(pair.client.receive_bytes(data), 3);
    EXPECT_EQ(data, "abc");
    pair.far_end.send(std::string(100, 'x'));
    ASSERT_TRUE(test::wait_until([&] { return pair.client.receive_bytes(data) == 103; }));
    EXPECT_EQ(data, "abc" + std::string(100, 'x'));
}

TEST(socket, non_blocking_receive_appends_and_reports_the_close) {
    connected_pair pair;
    pair.client.set_socket_mode(socket::mode_non_blocking);
    std::string data;
    // In non-blocking mode a negative result means that nothing waits, while 0, checked further
    // down, means that the far end has closed. Neither changes the text collected so far.
    EXPECT_LT(pair.client.receive_bytes(data), 0);
    EXPECT_TRUE(data.empty());
    pair.far_end.send(std::string(100, 'y'));
    ASSERT_TRUE(test::wait_until([&] {
        pair.client.receive_bytes(data);
        // The size is tested rather than the result, because TCP may deliver the 100 bytes in
        // several pieces.
        return data.size() == 100;
    }));
    pair.far_end.close();
    ASSERT_TRUE(test::wait_until([&] { return pair.client.receive_bytes(data) == 0; }));
    EXPECT_EQ(data, std::string(100, 'y'));
}

TEST(socket, receive_stops_at_the_limit) {
    connected_pair pair;
    pair.client.set_socket_mode(socket::mode_non_blocking);
    pair.far_end.send(std::string(60000, 'z'));
    // Lets more than the limit pile up first; with only a few bytes waiting the call would stop
    // for lack of data.
    test::pause_ms(50);
    std::string data;
    // The limit ends the reading but does not cut the last piece, so the text may pass 10000 bytes
    // by less than one buffer_size. Callers must not take it as an exact maximum.
    EXPECT_GE(pair.client.receive_bytes(data, 10000), 0);
    EXPECT_GE(data.size(), 10000u);
    EXPECT_LT(data.size(), 10000u + socket::buffer_size);
}

TEST(socket, a_socket_that_is_not_connected_fails_quietly) {
    socket_client client;
    log_capture capture;
    // The failure is told by the result and the failed mark alone. The log stays empty, the
    // receiver's text stays as it was, and its handle stays open although the socket counts as
    // failed.
    EXPECT_LT(client.send_bytes("x", 1), 0);
    EXPECT_TRUE(client.is_failed());

    socket_client reader;
    reader.set_socket_mode(socket::mode_non_blocking);
    std::string data = "kept";
    EXPECT_LT(reader.receive_bytes(data), 0);
    EXPECT_EQ(data, "kept");
    EXPECT_TRUE(reader.is_failed());
    EXPECT_TRUE(reader.is_open());
    EXPECT_TRUE(capture.messages().empty());
}

TEST(socket, the_probe_keeps_a_live_link_and_finds_a_dead_one) {
    connected_pair pair;
    EXPECT_TRUE(pair.client.is_valid());
    // The probe is real data in the stream: the far end receives a question mark and the delimiter
    // and has to expect it between messages.
    const std::string probe = std::string("?") + default_delimiter;
    EXPECT_EQ(pair.far_end.read(probe.size()), probe);

    // A peer that stops reading: the send buffer fills, and a probe still counts as alive.
    pair.client.set_socket_mode(socket::mode_non_blocking);
    const std::string chunk(65536, 'f');
    // Raw sends go on until one is turned down for lack of room. That refusal is not a fatal
    // error, so the connection still has to count as alive.
    while (pair.client.send_raw(chunk.data(), chunk.size()) >= 0) {
    }
    EXPECT_TRUE(pair.client.is_valid());
    // On a blocking handle, as a client's, the probe does not wait for room either: the agent
    // probes under its lock.
    pair.client.set_socket_mode(socket::mode_blocking);
    // Run on another thread with a limit of five seconds, so that a probe that waits for room
    // shows as a failed check and not as a test that hangs.
    auto full_probe = std::async(std::launch::async, [&] { return pair.client.is_valid(); });
    const bool returned = full_probe.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    if (!returned) pair.far_end.close();  // ends the wait, so that the test can end
    ASSERT_TRUE(returned);
    EXPECT_TRUE(full_probe.get());

    log_capture capture;
    pair.far_end.close();
    // Repeated because a send can still succeed until the far end's reset has arrived; only a
    // later probe then sees the dead link.
    EXPECT_TRUE(test::wait_until([&] { return !pair.client.is_valid(); }));
    EXPECT_TRUE(capture.contains("127.0.0.1", log_level_warning) || capture.contains("127.0.0.1", log_level_error));
    EXPECT_FALSE(pair.client.is_connected());
}

// Under churn every connection that ends would write its line: each kind comes in a short burst
// per window.
TEST(socket, lines_of_ended_connections_come_in_a_short_burst_per_window) {
    // Pairs the start of a log line with the way of ending a connection that writes it, so that
    // both kinds run through the same count.
    struct ending {
        const char* line;
        std::function<void(connected_pair&)> end;
    };
    const ending endings[] = {
        {"SOCKET::is_valid()",
         [](connected_pair& pair) {
             pair.far_end.close();
             EXPECT_TRUE(test::wait_until([&] { return !pair.client.is_valid(); }));
         }},
        {"SOCKET::receive_bytes",
         [](connected_pair& pair) {
             // Closed with a byte it has not read, the far end resets the connection.
             EXPECT_EQ(pair.client.send_raw("x", 1), 1);
             pair.far_end.close();
             pair.client.set_socket_mode(socket::mode_non_blocking);
             EXPECT_TRUE(test::wait_until([&] {
                 std::string data;
                 pair.client.receive_bytes(data);
                 return !pair.client.is_connected();
             }));
         }},
    };
    for (const auto& [line, end] : endings) {
        SCOPED_TRACE(line);
        // The clock stands still unless the test moves it, so all 40 endings fall into one window
        // however long they really take.
        platform::fake_clock clock(3'000'000'000, 0);
        log_capture capture;
        const auto end_connections = [&](size_t count) {
            for (size_t i = 0; i < count; ++i) {
                // A new connection each time: the limit on the lines has to hold across sockets,
                // not within one.
                connected_pair pair;
                end(pair);
            }
        };
        end_connections(40);
        // Of 40 endings 21 write the line and the other 19 stay silent, with a single note about
        // repetition in the log. After 10000 ms a new window opens, and one more ending brings the
        // total to 22.
        EXPECT_EQ(count_containing(capture.texts(), line), 21u);
        EXPECT_EQ(count_containing(capture.texts(), repeated_issue_note), 1u);
        clock.advance_ms(10000);
        end_connections(1);
        EXPECT_EQ(count_containing(capture.texts(), line), 22u);
    }
}

TEST(socket, a_message_sent_now_in_part_is_never_cut_by_a_probe) {
    connected_pair pair;
    EXPECT_EQ(pair.client.send_now("ab", "cd"), 4);
    EXPECT_EQ(pair.far_end.read(4), "abcd");

    // The far end reads nothing: a large message goes only in part, and the rest is owed.
    const std::string big(8 << 20, 'b');
    const int64_t sent = pair.client.send_now(big, "|end");
    ASSERT_GT(sent, 0);
    // Stopping inside the first part means that nothing of the ending has gone, so the rest is the
    // tail of the first part plus the whole ending.
    ASSERT_LT(static_cast<size_t>(sent), big.size());
    // No value means that the probe was held back, neither alive nor dead: its bytes would land in
    // the middle of the unfinished message.
    EXPECT_EQ(pair.client.is_valid_unless_in_use(), std::nullopt);
    EXPECT_EQ(pair.client.send_now("x", ""), -1);  // nothing may overtake the rest

    const std::string_view rest = std::string_view(big).substr(static_cast<size_t>(sent));
    // The caller has to go on from the count that send_now returned. Once the rest is out, nothing
    // is owed any more and the probe below goes through again.
    std::thread sender([&] { EXPECT_EQ(pair.client.send_bytes(rest, "|end"), int64_t(rest.size() + 4)); });
    const std::string received = pair.far_end.read(big.size() + 4, 20000);
    sender.join();
    EXPECT_TRUE(received == big + "|end");  // whole, with no probe inside
    EXPECT_EQ(pair.client.is_valid_unless_in_use(), std::optional<bool>(true));
}

TEST(socket, sending_now_needs_a_connection) {
    socket_client client;
    EXPECT_EQ(client.send_now("a", "b"), -1);
}

TEST(socket, a_probe_after_a_reported_refusal_is_silent) {
    socket_client client;
    EXPECT_FALSE(client.Socket_Client_V3("127.0.0.1", test::free_port(platform::socket_type::stream), false));
    // Started after the refusal, whose line is already written, so that only what the probe itself
    // logs is seen. The probe reports a dead link yet leaves the handle open.
    log_capture capture;
    EXPECT_FALSE(client.is_valid());
    EXPECT_TRUE(client.is_open());
    EXPECT_TRUE(capture.messages().empty());
}

TEST(socket, options_read_back) {
    connected_pair pair;
    // The result is the state of the option, not the success of the call: false here says that it
    // is now off.
    EXPECT_FALSE(pair.client.enable_tcp_no_delay(false));
    testing::internal::CaptureStdout();
    EXPECT_TRUE(pair.client.enable_tcp_no_delay(true));
    EXPECT_THAT(testing::internal::GetCapturedStdout(), testing::HasSubstr("TCP-no-delay is on\n"));
    EXPECT_TRUE(pair.client.set_send_buffer_size(65535));
    EXPECT_TRUE(pair.client.set_receive_buffer_size(65535));
    // A platform may grant more than was asked for (Linux doubles the value), so only a lower
    // bound can be checked.
    EXPECT_GE(pair.client.get_send_buffer_size(), 65535);
    EXPECT_GE(pair.client.get_receive_buffer_size(), 65535);

    socket closed(socket::kind_tcp);
    closed.close();
    log_capture capture;
    // A failed query gives 0 and an error line. The address in that line is empty because a closed
    // socket has no peer.
    EXPECT_EQ(closed.get_send_buffer_size(), 0);
    EXPECT_TRUE(capture.contains("SOCKET::get_send_buffer_size() - getsockopt() Failed.\nIP : \nError : "
                                 "KELM_SOCKET_ERROR_NOTSOCK",
                                 log_level_error));
}

TEST(socket_server, a_port_held_by_another_listener_leaves_it_without_handle) {
    test::raw_listener holder;
    log_capture capture;
    // The constructor does not throw when the port is taken. It leaves an object without a handle,
    // which callers have to ask about with is_open; accepting on it gives the invalid handle.
    socket_server server(holder.port(), 16, 1);
    EXPECT_FALSE(server.is_open());
    const std::string port = std::to_string(holder.port());
    EXPECT_TRUE(capture.contains("Creating server socket on port : " + port, log_level_info));
    EXPECT_TRUE(capture.contains("failed to bind to port : " + port + " with error : KELM_SOCKET_ERROR_ADDRINUSE",
                                 log_level_warning));
    EXPECT_EQ(server.accept_connection(), platform::invalid_socket_handle);
}

}  // namespace
}  // namespace kelm::socket
