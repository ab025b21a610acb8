// Loopback only: raw clients connect to a server on an ephemeral port.
#include "kelm/socket/tcp_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <thread>

#include "tests/kelm/socket/net_test_support.h"
#include "tests/support/test_support.h"

namespace kelm::socket {
namespace {

using test::log_capture;
// Runs a tcp_server inside the test process and drives it over loopback with raw client streams,
// so that message framing, client bookkeeping and the limits are checked from the client's side.
// Except for the port-in-use test, the tests build a running_server, connect clients one at a time
// while waiting for the server's client count, send text cut by this delimiter and poll for what
// arrived. The server works in the background, so its effects are awaited with a time limit. A log
// capture is opened before the action it checks, because drops and refusals show mainly in the
// log.
const std::string d = default_delimiter;

// Port 0 lets the system pick a free port, so the real one has to be asked for. The server sits
// behind a pointer so that a test can destroy it before its clients.
struct running_server {
    std::unique_ptr<tcp_server> server = std::make_unique<tcp_server>(0);
    uint16_t port() const { return static_cast<uint16_t>(server->get_listening_port()); }

    // Connects a raw client and waits until the server holds that many clients.
    test::raw_stream connect(size_t clients_after) {
        test::raw_stream client;
        EXPECT_TRUE(client.connect(port()));
        // The count must match exactly, so clients connect in turn as 1, 2 and so on, and earlier
        // ones must have left the count before it starts at 1 again.
        EXPECT_TRUE(test::wait_until([&] { return server->get_num_clients() == clients_after; }));
        return client;
    }

    // Each poll empties the server's queue, so the batches are gathered here. On a timeout it
    // returns what it has, and the last batch may bring more than expected, so callers check the
    // size.
    std::vector<received_message> take(size_t expected, int timeout_ms = 2000) {
        std::vector<received_message> all;
        test::wait_until(
            [&] {
                for (auto& message : server->take_received_messages()) all.push_back(std::move(message));
                return all.size() >= expected;
            },
            timeout_ms);
        return all;
    }
};

std::vector<std::string> texts_of(const std::vector<received_message>& messages) {
    std::vector<std::string> texts;
    for (const auto& message : messages) texts.push_back(message.text);
    return texts;
}

TEST(tcp_server, collects_messages_with_their_sender_in_order) {
    running_server s;
    log_capture capture;
    test::raw_stream a = s.connect(1);
    test::raw_stream b = s.connect(2);
    EXPECT_TRUE(capture.contains("TCP-server  (0) - accepts new client 127.0.0.1 - MAX_SND_BUFFER_SIZE : ",
                                 log_level_info));
    // "a2" has no delimiter yet and stays incomplete until the third send opens with one. The
    // stream of a then reads a1, a2, a3, which with b1 makes four messages.
    a.send("a1" + d + "a2");
    b.send("b1" + d);
    a.send(d + "a3" + d);
    const auto messages = s.take(4);
    ASSERT_EQ(messages.size(), 4u);
    std::vector<std::string> from_a;
    for (const auto& message : messages) {
        EXPECT_EQ(message.sender, "127.0.0.1");
        // The order between two connections is not fixed, so only the messages of a are checked
        // for order.
        if (message.text[0] == 'a') from_a.push_back(message.text);
    }
    EXPECT_EQ(from_a, (std::vector<std::string>{"a1", "a2", "a3"}));
    EXPECT_TRUE(s.server->take_received_messages().empty());
}

TEST(tcp_server, a_wait_for_messages_ends_when_one_arrives_or_the_time_is_up) {
    running_server s;
    test::raw_stream a = s.connect(1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(s.server->wait_for_received_messages(50));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));

    // A taker asleep in the wait is woken by the message; the wait takes nothing.
    std::thread sender([&] {
        // The pause gives the main thread time to be asleep in the wait before the message goes
        // out.
        test::pause_ms(100);
        a.send("woken" + d);
    });
    EXPECT_TRUE(s.server->wait_for_received_messages(10000));
    sender.join();
    EXPECT_TRUE(s.server->wait_for_received_messages(0));
    EXPECT_EQ(texts_of(s.server->take_received_messages()), std::vector<std::string>{"woken"});
    EXPECT_FALSE(s.server->wait_for_received_messages(0));
}

TEST(tcp_server, probes_every_client_and_drops_the_ones_that_left) {
    running_server s;
    test::raw_stream stays = s.connect(1);
    test::raw_stream leaves = s.connect(2);
    const std::string probe = "?" + d;
    EXPECT_EQ(stays.read(probe.size(), 3000), probe);
    log_capture capture;
    leaves.close();
    EXPECT_TRUE(test::wait_until([&] { return s.server->get_num_clients() == 1; }, 5000));
    EXPECT_TRUE(capture.contains("TCP_server : Client \"127.0.0.1\" is shutting down - ", log_level_info));
    EXPECT_TRUE(capture.contains("done\n", log_level_info));
    // The one that stays keeps working.
    stays.send("still here" + d);
    EXPECT_EQ(texts_of(s.take(1)), std::vector<std::string>{"still here"});
}

TEST(tcp_server, the_limit_applies_to_clients_already_connected) {
    running_server s;
    test::raw_stream client = s.connect(1);
    s.server->set_max_received_messages(100);
    std::string burst;
    for (int i = 0; i < 300; ++i) burst += std::to_string(i) + d;
    log_capture capture;
    client.send(burst);
    // Any drop makes 300 unreachable, so this polls for the full 500 ms and gathers everything
    // that got through.
    const auto messages = s.take(300, 500);
    ASSERT_FALSE(messages.empty());
    // Drops must hit older messages: the newest, 299, has to survive as the last one.
    EXPECT_EQ(messages.back().text, "299");
    // However the burst was split into reads, every message either arrived or was reported.
    const size_t dropped = capture.texts(log_level_warning).size();
    EXPECT_GT(dropped, 0u);
    EXPECT_EQ(messages.size() + dropped, 300u);
}

TEST(tcp_server, bad_input_never_crashes_or_grows_without_bound) {
    running_server s;
    // The fixed seed gives the same noise on every run.
    std::mt19937 random(7);
    {
        test::raw_stream noise = s.connect(1);
        std::string bytes(200000, '\0');
        for (auto& byte : bytes) byte = static_cast<char>(random());
        noise.send(bytes);
        noise.send(d.substr(0, 20));
    }
    // Leaving the block closes the stream. The server must be back at 0 clients before the next
    // connect(1) can match.
    EXPECT_TRUE(test::wait_until([&] { return s.server->get_num_clients() == 0; }));
    {
        // Half a message, then the connection closes: the half never becomes a message.
        test::raw_stream half = s.connect(1);
        half.send("complete" + d + "half of a mess");
    }
    EXPECT_TRUE(test::wait_until([&] { return s.server->get_num_clients() == 0; }));
    test::raw_stream flood = s.connect(1);
    const std::string block(1 << 16, 'f');
    size_t sent = 0;
    log_capture capture;
    EXPECT_TRUE(test::wait_until(
        [&] {
            // Sending stops once twice the pending limit has gone out, so the loop stays bounded
            // even if the warning never comes.
            if (sent <= 2 * max_pending_bytes) sent += flood.try_send(block);
            return capture.contains("no message delimiter", log_level_warning);
        },
        20000));
    // The flooding stream is still open on this side, so a count of 0 means that the server ended
    // the connection.
    EXPECT_TRUE(test::wait_until([&] { return s.server->get_num_clients() == 0; }));
    std::vector<std::string> texts;
    for (auto& message : s.server->take_received_messages()) texts.push_back(message.text);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "complete"), 1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "half of a mess"), 0);
    // One message in total also shows that neither the noise nor the flood produced any.
    EXPECT_EQ(texts.size(), 1u);
}

TEST(tcp_server, a_port_in_use_leaves_a_server_that_accepts_nothing) {
    // Holds its port for the whole test, so the server's attempt to listen on it has to fail.
    test::raw_listener holder;
    log_capture capture;
    tcp_server server(holder.port());
    EXPECT_EQ(server.get_listening_port(), -1);
    EXPECT_TRUE(capture.contains("with error : KELM_SOCKET_ERROR_ADDRINUSE", log_level_warning));
    // The thread already runs although listening failed, so a second start only logs an error.
    server.start_tcp_server();
    EXPECT_TRUE(capture.contains("tcp_server::start_tcp_server() : thread already running.", log_level_error));
    test::pause_ms(20);
    EXPECT_EQ(server.get_num_clients(), 0u);
}

TEST(tcp_server, destruction_closes_every_connection) {
    running_server s;
    test::raw_stream a = s.connect(1);
    test::raw_stream b = s.connect(2);
    log_capture capture;
    // The destructor finishes its work before reset returns, so the log can be read without
    // waiting.
    s.server.reset();
    const auto texts = capture.texts(log_level_info);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), "TCP-server (0): closing all connections ");
    // The shutdown text and its "done" are separate log entries, hence two of each for two
    // clients.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "TCP_server : Client \"127.0.0.1\" is shutting down - "), 2);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "done\n"), 2);
    EXPECT_TRUE(a.is_closed_by_peer());
    EXPECT_TRUE(b.is_closed_by_peer());
}

TEST(tcp_server, connections_beyond_the_bound_of_one_address_are_closed_at_once) {
    running_server s;
    std::vector<test::raw_stream> held;
    // The loop index doubles as the expected client count and ends exactly at the bound.
    for (size_t i = 1; i <= max_server_connections_per_address; ++i) held.push_back(s.connect(i));
    log_capture capture;
    const std::string refusal = "TCP-server  (0) - refuses client 127.0.0.1 - too many connections";
    for (int attempt = 0; attempt < 2; ++attempt) {
        test::raw_stream extra;
        ASSERT_TRUE(extra.connect(s.port()));
        // Connecting succeeds even for a refused client; the refusal shows only when the server
        // closes the connection.
        EXPECT_TRUE(extra.is_closed_by_peer());
    }
    // Two refusals, one throttled line with the note.
    const auto warnings = capture.texts(log_level_warning);
    EXPECT_EQ(warnings, std::vector<std::string>{refusal + repeated_issue_note});
    EXPECT_EQ(s.server->get_num_clients(), max_server_connections_per_address);

    // Another address still gets in, and the connections held keep working.
    test::raw_stream other;
    // One above the loopback address is 127.0.0.2. The bound counts per address, so the total may
    // rise to one more than it.
    ASSERT_TRUE(other.connect(s.port(), test::loopback_address + 1));
    EXPECT_TRUE(test::wait_until([&] { return s.server->get_num_clients() == max_server_connections_per_address + 1; }));
    other.send("from .2" + d);
    held.front().send("from .1" + d);
    auto messages = s.take(2);
    // The two connections may be read in either order, so sorting by sender makes the comparison
    // stable.
    std::sort(messages.begin(), messages.end(), [](const auto& a, const auto& b) { return a.sender < b.sender; });
    EXPECT_EQ(messages, (std::vector<received_message>{{"127.0.0.1", "from .1"}, {"127.0.0.2", "from .2"}}));
}

TEST(tcp_server, messages_the_agent_does_not_take_are_bounded) {
    running_server s;
    // Lifts the other limit far out of the way, so that only the bound on collected messages can
    // cause drops.
    s.server->set_max_received_messages(1 << 30);
    test::raw_stream flood = s.connect(1);
    log_capture capture;
    std::string delimiters;
    // Delimiters in a row frame empty messages. With "last" the client sends
    // max_collected_messages + 20001 in all.
    for (size_t i = 0; i < max_collected_messages + 20000; ++i) delimiters += d;
    flood.send(delimiters + "last" + d);
    const auto dropped_line = [&] { return capture.contains("received messages are not taken: ", log_level_warning); };
    // Nothing may be taken before the warning appears, since an early take would make room and the
    // bound might not be reached.
    ASSERT_TRUE(test::wait_until(dropped_line, 20000));
    size_t taken = 0;
    bool last_seen = false;
    EXPECT_TRUE(test::wait_until(
        [&] {
            const auto messages = s.server->take_received_messages();
            EXPECT_LE(messages.size(), max_collected_messages);
            taken += messages.size();
            // "last" ends the stream, so finding it at the back of a batch means that nothing more
            // will come. The empty check guards back().
            last_seen = last_seen || (!messages.empty() && messages.back().text == "last");
            return last_seen;
        },
        20000));
    // The queue was full once, so at least that many are taken; something was dropped, so it is
    // fewer than all that were sent.
    EXPECT_GE(taken, max_collected_messages);
    EXPECT_LT(taken, max_collected_messages + 20001);
    EXPECT_EQ(test::count_containing(capture.texts(log_level_warning), "received messages are not taken"), 1u);
}

}  // namespace
}  // namespace kelm::socket
