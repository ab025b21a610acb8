// A tcp_server under hostile clients on loopback, while one well-behaved tcp_client keeps
// sending: garbage, huge message counts, bare delimiters, a thousand slow connections and a
// connection trickling toward its pending bound. The good client's messages must keep arriving,
// memory and the log must stay bounded, and the server must stop promptly afterwards.
#include "kelm/socket/tcp_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <random>

#include "kelm/log_manager.h"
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

    // A thousand slow connections from many addresses, each sending a byte now and then. The
    // connections closed above are gone first (their ends are found by the keep-alive probes).
    ASSERT_TRUE(test::wait_until([&] { return server->get_num_clients() == 1; }, 10000));
    std::vector<test::raw_stream> slow(1000);
    for (size_t i = 0; i < slow.size(); ++i)
        ASSERT_TRUE(slow[i].connect(port, test::loopback_address + 1 + static_cast<uint32_t>(i % 100)));
    EXPECT_TRUE(test::wait_until([&] { return server->get_num_clients() == max_server_connections; }));
    for (int round = 0; round < 3; ++round) {
        for (auto& connection : slow) connection.try_send("s");
        expect_good_messages_arrive();
        test::pause_ms(300);
    }
    EXPECT_LE(server->get_num_clients(), max_server_connections);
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

}  // namespace
}  // namespace kelm::socket
