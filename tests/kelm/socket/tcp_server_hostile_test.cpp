// A tcp_server under hostile clients on loopback, while one well-behaved tcp_client of a known
// system (127.0.0.1) keeps sending: garbage, huge message counts, bare delimiters, a thousand slow
// connections from strangers, a connection trickling toward its pending bound, a flood of
// connects and closes, and a peer that streams without pause. The good client's messages must
// keep arriving, memory and the log must stay bounded, and the server must stop promptly.
#include "kelm/socket/tcp_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <random>
#include <thread>

#include "kelm/log_manager.h"
#include "kelm/platform/clock.h"
#include "kelm/socket/tcp_client.h"
#include "tests/kelm/socket/net_test_support.h"

namespace kelm::socket {
namespace {

const std::string d = default_delimiter;

int64_t last_log_id() {
    const auto history = log_manager::instance().get_history();
    int64_t last = 0;
    for (const auto& message : history) last = std::max(last, message.id);
    return last;
}

// Resident memory of this process in KiB.
size_t resident_kib() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stoul(line.substr(6));
    return 0;
}

class hostile_clients : public testing::Test {
protected:
    std::unique_ptr<tcp_server> server = std::make_unique<tcp_server>(0);
    uint16_t port = static_cast<uint16_t>(server->get_listening_port());
    std::unique_ptr<tcp_client> good = std::make_unique<tcp_client>("127.0.0.1", port, d, "good");
    int sent = 0;
    int received = 0;

    void SetUp() override {
        server->set_max_received_messages(100);  // as the agent sets it
        server->set_known_peers({"127.0.0.1"});
        ASSERT_TRUE(test::wait_until([&] { return good->is_connected(); }));
    }

    // The good client sends a few numbered messages; all of them arrive, in order, while the
    // hostile traffic goes on. The agent takes messages as it does: all of them, often.
    void expect_good_messages_arrive() {
        const int first = sent;
        for (int i = 0; i < 5; ++i) good->send("good " + std::to_string(sent++));
        EXPECT_TRUE(test::wait_until(
            [&] {
                for (const auto& message : server->take_received_messages())
                    if (message.text.rfind("good ", 0) == 0) {
                        EXPECT_EQ(message.text, "good " + std::to_string(received)) << "from " << first;
                        received = std::stoi(message.text.substr(5)) + 1;
                    }
                return received == sent;
            },
            20000));
    }
};

TEST_F(hostile_clients, cannot_starve_the_good_client_or_grow_memory_and_log_without_bound) {
    const size_t memory_before = resident_kib();
    const int64_t log_before = last_log_id();
    expect_good_messages_arrive();

    // Garbage, with delimiter fragments and probes mixed in.
    std::mt19937 random(13);
    for (int c = 0; c < 4; ++c) {
        test::raw_stream garbage;
        ASSERT_TRUE(garbage.connect(port));
        std::string bytes(1 << 20, '\0');
        for (auto& byte : bytes) byte = static_cast<char>(random());
        garbage.send(bytes + d.substr(0, 17) + "?" + d + d.substr(20));
        expect_good_messages_arrive();
    }

    // Huge counts: 300,000 tiny messages and 2 MB of bare delimiters, from one connection each.
    {
        test::raw_stream counts;
        test::raw_stream bare;
        ASSERT_TRUE(counts.connect(port));
        ASSERT_TRUE(bare.connect(port));
        std::string tiny;
        std::string delimiters;
        for (int i = 0; i < 300000; ++i) tiny += "x" + d;
        for (int i = 0; i < 50000; ++i) delimiters += d;
        counts.send(tiny);
        bare.send(delimiters);
        expect_good_messages_arrive();
    }

    // A thousand slow connections from many strangers' addresses, each sending a byte now and
    // then: they share the strangers' quota. The connections closed above are gone first (their
    // ends are found by the keep-alive probes).
    ASSERT_TRUE(test::wait_until([&] { return server->get_num_clients() == 1; }, 10000));
    std::vector<test::raw_stream> slow(1000);
    for (size_t i = 0; i < slow.size(); ++i)
        ASSERT_TRUE(slow[i].connect(port, test::loopback_address + 1 + static_cast<uint32_t>(i % 100)));
    EXPECT_TRUE(test::wait_until([&] { return server->get_num_clients() == 1 + max_other_connections; }));
    for (int round = 0; round < 3; ++round) {
        for (auto& connection : slow) connection.try_send("s");
        expect_good_messages_arrive();
        test::pause_ms(300);
    }
    EXPECT_EQ(server->get_num_clients(), 1 + max_other_connections);
    // A known system is never refused for that bound.
    std::vector<test::raw_stream> known(max_server_connections_per_address - 1);
    for (auto& connection : known) ASSERT_TRUE(connection.connect(port));
    EXPECT_TRUE(test::wait_until([&] { return server->get_num_clients() == max_server_connections_per_address + max_other_connections; }));
    for (auto& connection : known) EXPECT_FALSE(connection.is_closed_by_peer(0));
    known.clear();
    slow.clear();
    ASSERT_TRUE(test::wait_until([&] { return server->get_num_clients() <= 1; }, 10000));

    // A connection trickling toward its pending bound: nearly 8 MiB, then a byte at a time.
    {
        test::raw_stream trickle;
        ASSERT_TRUE(trickle.connect(port));
        const std::string block(1 << 16, 't');
        for (size_t bytes = 0; bytes + block.size() < max_pending_bytes; bytes += block.size()) trickle.send(block);
        for (int i = 0; i < 300; ++i) {
            trickle.send("t");
            test::pause_ms(1);
        }
        EXPECT_LE(peer_socket::get_total_pending_bytes(), max_pending_bytes);
        expect_good_messages_arrive();
    }

    // Bounded: the log took a bounded number of lines (accepts and closes of the connections
    // that got in, a few bursts of warnings), and memory grew by no more than the bounds allow.
    const int64_t log_lines = last_log_id() - log_before;
    EXPECT_LT(log_lines, 6000) << log_lines;
    const size_t grown_mib = (resident_kib() - std::min(resident_kib(), memory_before)) / 1024;
    EXPECT_LT(grown_mib, 512u) << grown_mib;

    // And the server stops promptly, with every connection still open.
    good.reset();
    const auto start = std::chrono::steady_clock::now();
    server.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

size_t count_lines_since(int64_t after, const std::string& fragment) {
    size_t count = 0;
    for (const auto& message : log_manager::instance().get_history())
        count += message.id > after && message.text.find(fragment) != std::string::npos;
    return count;
}

TEST_F(hostile_clients, a_flood_of_connects_and_closes_logs_little_and_the_known_system_keeps_connecting) {
    const int64_t log_before = last_log_id();
    std::atomic<bool> flooding{true};
    std::atomic<int> cycles{0};
    // From many strangers' addresses, so that no bound of one address holds it back; bounded, so
    // that tests beside it keep local ports to bind.
    std::thread flood([&] {
        for (uint32_t i = 0; flooding && i < 600; ++i) {
            // Reusable: the closed ends wait out their time on these ports, which other tests'
            // servers may be binding meanwhile.
            test::raw_stream stranger(platform::open_socket(platform::socket_type::stream));
            platform::set_socket_option(stranger.handle(), platform::socket_option::reuse_address, 1);
            if (platform::bind_socket(stranger.handle(), test::loopback_address + 2 + i % 200, 0) &&
                platform::connect_socket(stranger.handle(), test::loopback_address, port, 2000))
                ++cycles;
        }
    });
    // New links of the known system are made and used while the flood goes on.
    for (int link = 0; link < 12; ++link) {
        good = std::make_unique<tcp_client>("127.0.0.1", port, d, "good");
        ASSERT_TRUE(test::wait_until([&] { return good->is_connected(); }));
        expect_good_messages_arrive();
    }
    test::pause_ms(500);
    flooding = false;
    flood.join();
    ASSERT_GT(cycles, 200);
    // The strangers' accepts and closes are written in a short burst per window, not one pair
    // per connection; the known system's all are.
    const size_t accepts = count_lines_since(log_before, "accepts new client");
    const size_t known_accepts = count_lines_since(log_before, "accepts new client 127.0.0.1 ");
    EXPECT_EQ(known_accepts, 12u);
    EXPECT_LT(accepts - known_accepts, 30u) << cycles;
    EXPECT_LT(count_lines_since(log_before, "is shutting down"), 30u + 12u);
}

TEST_F(hostile_clients, a_peer_streaming_without_pause_cannot_starve_the_others) {
    test::raw_stream streamer;
    ASSERT_TRUE(streamer.connect(port));
    std::string block;
    while (block.size() < (1u << 20)) block += std::string(1000, 'f') + d;
    std::atomic<bool> streaming{true};
    std::thread stream([&] {
        while (streaming && streamer.send(block)) {
        }
    });
    for (int round = 0; round < 5; ++round) {
        expect_good_messages_arrive();
        test::pause_ms(100);
    }
    streaming = false;
    platform::shutdown_socket(streamer.handle());  // ends a send in progress
    stream.join();
}

// A host that announced many names holds connections as known systems do: one address no more
// than its bound, all of them no more than the total, and a system with few still gets in.
TEST(tcp_server_known, known_addresses_share_a_total_bound_that_keeps_no_system_out) {
    tcp_server server(0);
    const auto port = static_cast<uint16_t>(server.get_listening_port());
    const size_t flooders = max_known_connections / max_server_connections_per_address + 1;
    const auto flooder = [](size_t i) { return test::loopback_address + 9 + static_cast<uint32_t>(i); };
    std::vector<std::string> known{"127.0.0.1"};
    for (size_t i = 0; i < flooders; ++i) known.push_back(platform::format_ipv4(flooder(i)));
    server.set_known_peers(known);

    // Each flooder a few more than its bound: the total is passed by one address's bound.
    std::vector<test::raw_stream> held;
    for (size_t i = 0; i < flooders; ++i)
        for (size_t c = 0; c < max_server_connections_per_address + 2; ++c) {
            held.emplace_back();
            ASSERT_TRUE(held.back().connect(port, flooder(i)));
        }
    test::raw_stream system;
    ASSERT_TRUE(system.connect(port));
    ASSERT_TRUE(system.send("hello" + d));
    ASSERT_TRUE(server.wait_for_received_messages(5000));
    EXPECT_EQ(server.take_received_messages().at(0).text, "hello");

    EXPECT_EQ(server.get_num_clients(), max_known_connections);
    EXPECT_FALSE(system.is_closed_by_peer(0));
    std::vector<size_t> open_per_flooder(flooders);
    for (size_t i = 0; i < held.size(); ++i)
        open_per_flooder[i / (max_server_connections_per_address + 2)] += !held[i].is_closed_by_peer(0);
    size_t open = 0;
    for (const size_t count : open_per_flooder) {
        EXPECT_LE(count, max_server_connections_per_address);
        open += count;
    }
    EXPECT_EQ(open + 1, max_known_connections);
    // The last flooder took places of the others' most idle connections.
    EXPECT_GT(open_per_flooder.back(), max_server_connections_per_address / 2);
}

TEST(tcp_server_strangers, a_strangers_silent_connection_is_closed_after_the_idle_limit) {
    platform::fake_clock clock(1000000, 0);
    tcp_server server(0);
    server.set_known_peers({"127.0.0.1"});
    const auto port = static_cast<uint16_t>(server.get_listening_port());
    test::raw_stream known;
    test::raw_stream chatty;
    test::raw_stream silent;
    ASSERT_TRUE(known.connect(port));
    ASSERT_TRUE(chatty.connect(port, test::loopback_address + 2));
    ASSERT_TRUE(silent.connect(port, test::loopback_address + 3));
    ASSERT_TRUE(test::wait_until([&] { return server.get_num_clients() == 3; }));

    clock.advance_ms(other_idle_limit_ms / 2);
    ASSERT_TRUE(chatty.send("hello" + d));
    ASSERT_TRUE(test::wait_until([&] { return !server.take_received_messages().empty(); }));
    clock.advance_ms(other_idle_limit_ms / 2 + 1000);
    EXPECT_TRUE(silent.is_closed_by_peer());
    EXPECT_TRUE(test::wait_until([&] { return server.get_num_clients() == 2; }));
    EXPECT_FALSE(known.is_closed_by_peer(0));
    EXPECT_FALSE(chatty.is_closed_by_peer(0));
}

TEST(tcp_server_strangers, without_known_systems_every_address_counts_as_known) {
    tcp_server server(0);
    const auto port = static_cast<uint16_t>(server.get_listening_port());
    std::vector<test::raw_stream> held(max_connections_per_other_address + 2);
    for (auto& connection : held) ASSERT_TRUE(connection.connect(port, test::loopback_address + 2));
    EXPECT_TRUE(test::wait_until([&] { return server.get_num_clients() == held.size(); }));
    // Named known systems make the same address a stranger's: its quota applies to new ones.
    server.set_known_peers({"127.0.0.1"});
    test::raw_stream refused;
    ASSERT_TRUE(refused.connect(port, test::loopback_address + 2));
    EXPECT_TRUE(refused.is_closed_by_peer());
    EXPECT_EQ(server.get_num_clients(), held.size());
}

TEST(tcp_server_strangers, only_a_known_systems_connection_waits_for_the_low_water) {
    tcp_server server(0);
    const auto port = static_cast<uint16_t>(server.get_listening_port());
    const std::string short_message = "s" + d;
    const std::string long_message = std::string(100, 'l') + d;
    server.set_known_peer_low_water(static_cast<int32_t>(short_message.size() + long_message.size()));
    server.set_known_peers({"127.0.0.3"});  // test::loopback_address + 2
    // Each connects as the other will be: a stranger that becomes known, a known one that leaves.
    test::raw_stream becomes_known;
    test::raw_stream leaves;
    ASSERT_TRUE(becomes_known.connect(port));
    ASSERT_TRUE(leaves.connect(port, test::loopback_address + 2));
    ASSERT_TRUE(test::wait_until([&] { return server.get_num_clients() == 2; }));
    server.set_known_peers({"127.0.0.1"});

    ASSERT_TRUE(leaves.send(short_message));
    ASSERT_TRUE(server.wait_for_received_messages(5000));
    EXPECT_EQ(server.take_received_messages().size(), 1u);
    ASSERT_TRUE(becomes_known.send(short_message));
    EXPECT_FALSE(server.wait_for_received_messages(300));
    ASSERT_TRUE(becomes_known.send(long_message));
    std::vector<std::string> texts;
    ASSERT_TRUE(test::wait_until([&] {
        for (auto& message : server.take_received_messages()) texts.push_back(message.text);
        return texts.size() >= 2;
    }));
    EXPECT_EQ(texts, (std::vector<std::string>{"s", std::string(100, 'l')}));
}

}  // namespace
}  // namespace kelm::socket
