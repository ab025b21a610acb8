// Loopback only: clients talk to a tcp_server (or a raw listener) on an ephemeral port.
#include "kelm/socket/tcp_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>

#include "kelm/socket/tcp_server.h"
#include "tests/kelm/socket/net_test_support.h"
#include "tests/support/test_support.h"

namespace kelm::socket {
namespace {

using test::count_containing;
using test::log_capture;
const std::string d = default_delimiter;

std::unique_ptr<tcp_client> make_client(int32_t port, const std::string& name = "") {
    return std::make_unique<tcp_client>("127.0.0.1", port, default_delimiter, name);
}

// Takes messages from the server until the wanted count has come or the time is up.
std::vector<std::string> take_texts(tcp_server& server, size_t wanted, int timeout_ms = 3000) {
    std::vector<std::string> texts;
    test::wait_until(
        [&] {
            for (auto& message : server.take_received_messages()) texts.push_back(message.text);
            return texts.size() >= wanted;
        },
        timeout_ms);
    return texts;
}

TEST(tcp_client, three_clients_deliver_in_order_and_keep_alives_keep_the_links) {
    tcp_server server(0);
    const int32_t port = server.get_listening_port();
    std::vector<std::unique_ptr<tcp_client>> clients;
    for (const char* name : {"one", "two", "three"}) clients.push_back(make_client(port, name));
    ASSERT_TRUE(test::wait_until([&] {
        return server.get_num_clients() == 3 &&
               std::all_of(clients.begin(), clients.end(), [](const auto& c) { return c->is_connected(); });
    }));

    for (int i = 0; i < 20; ++i)
        for (size_t c = 0; c < clients.size(); ++c) clients[c]->send(std::to_string(c) + ":" + std::to_string(i));
    const auto texts = take_texts(server, 60);
    ASSERT_EQ(texts.size(), 60u);
    std::map<char, std::vector<std::string>> by_client;
    for (const auto& text : texts) by_client[text[0]].push_back(text.substr(2));
    for (auto& [client, numbers] : by_client) {
        ASSERT_EQ(numbers.size(), 20u);
        for (int i = 0; i < 20; ++i) EXPECT_EQ(numbers[static_cast<size_t>(i)], std::to_string(i)) << client;
    }

    // Three keep-alive rounds later every link is still up, on both sides.
    log_capture capture;
    test::pause_ms(3200);
    EXPECT_EQ(server.get_num_clients(), 3u);
    for (auto& client : clients) EXPECT_TRUE(client->is_connection_valid());
    EXPECT_FALSE(capture.contains("is shutting down"));
    for (auto& client : clients) client->send("late");
    EXPECT_EQ(take_texts(server, 3), std::vector<std::string>(3, "late"));
}

TEST(tcp_client, a_killed_server_is_reconnected_when_it_comes_back) {
    auto server = std::make_unique<tcp_server>(0);
    const int32_t port = server->get_listening_port();
    auto client = make_client(port);
    ASSERT_TRUE(test::wait_until([&] { return client->is_connected(); }));
    client->send("before");
    EXPECT_EQ(take_texts(*server, 1), std::vector<std::string>{"before"});

    server.reset();
    // The agent probes its links; the probe finds the closed one.
    EXPECT_TRUE(test::wait_until([&] { return !client->is_connection_valid() && !client->is_connected(); }));
    server = std::make_unique<tcp_server>(port);
    ASSERT_EQ(server->get_listening_port(), port);
    ASSERT_TRUE(test::wait_until([&] { return client->is_connected() && server->get_num_clients() == 1; }, 10000));
    client->send("after");
    EXPECT_EQ(take_texts(*server, 1), std::vector<std::string>{"after"});
}

TEST(tcp_client, large_binary_messages_arrive_whole_and_in_order) {
    tcp_server server(0);
    server.set_max_received_messages(1000);
    auto client = make_client(server.get_listening_port());
    ASSERT_TRUE(test::wait_until([&] { return client->is_connected(); }));
    // Transfer packets of every byte value (never the delimiter: its bytes are no arithmetic
    // progression), between small messages and empty ones, so that messages end at every offset
    // of the reads.
    std::vector<std::string> sent;
    for (int i = 0; i < 40; ++i) {
        std::string packet(63000 + static_cast<size_t>(i) * 977, '\0');
        for (size_t k = 0; k < packet.size(); ++k) packet[k] = static_cast<char>((k * 31 + static_cast<size_t>(i)) & 0xFF);
        sent.push_back(std::move(packet));
        sent.push_back(i % 3 == 0 ? "" : "small " + std::to_string(i));
    }
    // Every other pair is handed over as temporaries, which a large one is sent from: kept
    // messages sit in the queue between shared segments.
    for (size_t i = 0; i < sent.size(); ++i)
        ASSERT_TRUE(i % 4 < 2 ? client->send(std::string(sent[i])) : client->send(sent[i]));

    const auto texts = take_texts(server, sent.size(), 10000);
    ASSERT_EQ(texts.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) EXPECT_TRUE(texts[i] == sent[i]) << "message " << i;
}

TEST(tcp_client, messages_sent_at_once_and_queued_ones_keep_their_order) {
    tcp_server server(0);
    server.set_max_received_messages(100000);
    auto client = make_client(server.get_listening_port());
    ASSERT_TRUE(test::wait_until([&] { return client->is_connected() && server.get_num_clients() == 1; }));
    // Lone small messages go at once from this thread, bursts and large ones through the
    // client's thread, every other round handed over as temporaries (a large one is then sent
    // from its own text); the peer must see them all in the order given.
    struct send_case {
        size_t size;
        int pause_ms;
    };
    const send_case cases[] = {{10, 5}, {10, 0}, {10, 0}, {5000, 5}, {10, 0}, {100000, 0}, {10, 5}, {4096, 5}, {1, 0}};
    std::vector<std::string> sent;
    for (int round = 0; round < 20; ++round)
        for (const auto& c : cases) {
            if (c.pause_ms > 0) test::pause_ms(c.pause_ms);
            sent.push_back(std::to_string(sent.size()) + ":" + std::string(c.size, static_cast<char>('a' + round)));
            ASSERT_TRUE(round % 2 == 0 ? client->send(sent.back()) : client->send(std::string(sent.back())));
        }
    EXPECT_EQ(take_texts(server, sent.size(), 10000), sent);
}

TEST(tcp_client, a_message_holding_the_delimiter_is_refused) {
    tcp_server server(0);
    auto client = make_client(server.get_listening_port());
    ASSERT_TRUE(test::wait_until([&] { return client->is_connected(); }));
    log_capture capture;
    EXPECT_FALSE(client->send("first half" + d + "second half"));
    EXPECT_TRUE(capture.contains("tcp_client::send() : the message holds the delimiter", log_level_error));
    EXPECT_TRUE(client->send("whole"));
    EXPECT_EQ(take_texts(server, 2, 500), std::vector<std::string>{"whole"});
}

TEST(tcp_client, a_refusing_peer_fails_every_attempt_and_queued_messages_are_dropped) {
    const int32_t port = test::free_port(platform::socket_type::stream);
    log_capture capture;
    auto client = make_client(port);
    const std::string refused = "connecting to 127.0.0.1:[" + std::to_string(port) + "] KELM_SOCKET_ERROR_CONNREFUSED";
    ASSERT_TRUE(test::wait_until([&] { return capture.contains(refused, log_level_error); }));
    client->send("lost");
    // Past the first attempt's pause several silent attempts have failed: still not connected.
    test::pause_ms(1500);
    EXPECT_FALSE(client->is_connected());
    EXPECT_FALSE(client->is_connection_valid());
    EXPECT_EQ(client->get_num_outgoing_messages(), 0u);
    EXPECT_EQ(count_containing(capture.texts(log_level_error), refused), 1u);
    EXPECT_LE(count_containing(capture.texts(log_level_error), "tcp_client : connection to ["), 1u);

    tcp_server server(port);
    ASSERT_TRUE(test::wait_until([&] { return client->is_connected(); }));
    client->send("delivered");
    EXPECT_EQ(take_texts(server, 2, 500), std::vector<std::string>{"delivered"});
}

TEST(tcp_client, an_empty_host_never_connects) {
    tcp_client client("", 43434, default_delimiter, "nowhere");
    client.send("dropped");
    EXPECT_TRUE(test::wait_until([&] { return client.get_num_outgoing_messages() == 0; }));
    EXPECT_FALSE(client.is_connected());
    EXPECT_FALSE(client.is_busy());
    EXPECT_FALSE(client.is_connection_valid());
}

TEST(tcp_client, start_and_end_are_reported) {
    tcp_server server(0);
    const int32_t port = server.get_listening_port();
    log_capture capture;
    auto client = std::make_unique<tcp_client>("127.0.0.1", port, default_delimiter, "");
    EXPECT_TRUE(capture.contains("Starting TCP client (anonymous) [127.0.0.1:" + std::to_string(port) + "]",
                                 log_level_info));
    testing::internal::CaptureStdout();
    client.reset();
    const std::string printed = testing::internal::GetCapturedStdout();
    const std::string line = "~tcp_client( )  [127.0.0.1:" + std::to_string(port) + "] duration : ";
    ASSERT_NE(printed.find(line), std::string::npos) << printed;
    EXPECT_NE(printed.find(" ms\n", printed.find(line)), std::string::npos);
}

TEST(tcp_client, a_server_side_that_never_delimits_is_dropped_and_reconnected) {
    test::raw_listener listener;
    auto client = make_client(listener.port());
    test::raw_stream first = listener.accept();
    ASSERT_NE(first.handle(), platform::invalid_socket_handle);
    log_capture capture;
    // Probes and empty messages are dropped quietly.
    first.send("?" + d + d + "?" + d);
    const std::string block(1 << 16, 's');
    size_t sent = 0;
    EXPECT_TRUE(test::wait_until(
        [&] {
            if (sent <= 2 * max_pending_bytes) sent += first.try_send(block);
            return capture.contains("(127.0.0.1) : receive - no message delimiter in ", log_level_warning);
        },
        20000));
    EXPECT_TRUE(first.is_closed_by_peer());
    test::raw_stream second = listener.accept(5000);
    EXPECT_NE(second.handle(), platform::invalid_socket_handle);
}

TEST(tcp_client, a_probe_never_waits_for_a_send_held_up_by_the_peer) {
    test::raw_listener listener;
    auto client = make_client(listener.port());
    test::raw_stream far_end = listener.accept();
    ASSERT_TRUE(test::wait_until([&] { return client->is_connected(); }));
    // The far end reads nothing: the client's send fills the buffers and blocks.
    const std::string big(4 << 20, 'b');
    for (int i = 0; i < 8; ++i) client->send(big);
    ASSERT_TRUE(test::wait_until([&] { return client->get_num_outgoing_messages() < 8; }));
    test::pause_ms(200);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(client->is_connection_valid());  // alive, only slow to take data
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    far_end.close();  // ends the blocked send, so that the client can stop
}

}  // namespace
}  // namespace kelm::socket
