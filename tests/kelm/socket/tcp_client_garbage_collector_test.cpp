// Loopback only.
#include "kelm/socket/tcp_client_garbage_collector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "kelm/socket/tcp_server.h"
#include "tests/kelm/socket/net_test_support.h"

namespace kelm::socket {
namespace {

size_t occurrences(const std::string& text, const std::string& fragment) {
    size_t count = 0;
    for (size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1)) ++count;
    return count;
}

std::unique_ptr<tcp_client> connected_client(tcp_server& server, const std::string& name) {
    auto client = std::make_unique<tcp_client>("127.0.0.1", server.get_listening_port(), default_delimiter, name);
    EXPECT_TRUE(test::wait_until([&] { return client->is_connected(); }));
    return client;
}

TEST(tcp_client_garbage_collector, retired_clients_send_what_they_hold_then_go) {
    tcp_server server(0);
    auto& collector = tcp_client_garbage_collector::instance();
    collector.add(nullptr);
    EXPECT_EQ(collector.get_num_retired_clients(), 0u);

    testing::internal::CaptureStdout();
    for (const char* name : {"a", "b", "c"}) {
        auto client = connected_client(server, name);
        client->send(std::string("bye from ") + name);
        collector.add(std::move(client));
    }
    std::vector<std::string> texts;
    test::wait_until([&] {
        for (auto& message : server.take_received_messages()) texts.push_back(message.text);
        return texts.size() >= 3;
    });
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"bye from a", "bye from b", "bye from c"}));
    // Every connection closed: every client has been deleted.
    EXPECT_TRUE(test::wait_until([&] { return server.get_num_clients() == 0; }));
    EXPECT_EQ(collector.get_num_retired_clients(), 0u);
    const std::string printed = testing::internal::GetCapturedStdout();
    for (const char* name : {"a", "b", "c"})
        EXPECT_EQ(occurrences(printed, std::string("~tcp_client( ) ") + name + " [127.0.0.1:"), 1u) << name;
}

TEST(tcp_client_garbage_collector, deleting_it_deletes_every_client_it_still_holds) {
    auto& collector = tcp_client_garbage_collector::instance();
    std::vector<std::unique_ptr<tcp_client>> clients;
    for (const char* name : {"x", "y", "z"})
        clients.push_back(std::make_unique<tcp_client>("", kestrix_tcp_port, default_delimiter, name));
    testing::internal::CaptureStdout();
    // Added faster than the collector takes them (one per 100 ms): some are still held.
    for (auto& client : clients) collector.add(std::move(client));
    const size_t held = collector.get_num_retired_clients();
    tcp_client_garbage_collector::delete_instance();
    const std::string printed = testing::internal::GetCapturedStdout();
    for (const char* name : {"x", "y", "z"})
        EXPECT_EQ(occurrences(printed, std::string("~tcp_client( ) ") + name + " [:43434]"), 1u) << printed;
    EXPECT_EQ(occurrences(printed, "~tcp_client_garbage_collector() duration : "), 1u) << printed;
    EXPECT_GE(held, 1u);
    EXPECT_EQ(tcp_client_garbage_collector::instance().get_num_retired_clients(), 0u);
}

TEST(tcp_client_garbage_collector, a_client_stuck_in_a_connect_holds_up_no_other_retired_client) {
    // A listener that never accepts, its backlog full: the next connect hangs for the time-out.
    auto full = std::make_unique<test::raw_listener>(0);
    test::raw_stream filler;
    ASSERT_TRUE(filler.connect(full->port()));
    auto stuck = std::make_unique<tcp_client>("127.0.0.1", full->port(), default_delimiter, "stuck");
    ASSERT_TRUE(test::wait_until([&] { return stuck->is_busy(); }));
    tcp_server server(0);
    auto linked = connected_client(server, "linked");
    ASSERT_TRUE(test::wait_until([&] { return server.get_num_clients() == 1; }));
    testing::internal::CaptureStdout();
    auto& collector = tcp_client_garbage_collector::instance();
    collector.add(std::move(stuck));
    collector.add(std::move(linked));
    // The linked client goes at once, although the one before it still waits for its connect.
    EXPECT_TRUE(test::wait_until([&] { return server.get_num_clients() == 0; }, 2000));
    EXPECT_EQ(collector.get_num_retired_clients(), 1u);
    // Refused once the listener has gone, the stuck client ends and goes too.
    full.reset();
    EXPECT_TRUE(test::wait_until([&] { return collector.get_num_retired_clients() == 0; }, 15000));
    // A client leaves the count before its destructor ends on the collector's thread: the
    // collector's own end waits for that.
    tcp_client_garbage_collector::delete_instance();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(occurrences(printed, "~tcp_client( ) linked ["), 1u) << printed;
    EXPECT_EQ(occurrences(printed, "~tcp_client( ) stuck ["), 1u) << printed;
}

}  // namespace
}  // namespace kelm::socket
