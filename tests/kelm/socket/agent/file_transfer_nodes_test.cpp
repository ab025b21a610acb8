// File transfer between agents in separate network namespaces: a file reaches every participant
// whole over real links, a participant killed midway is dropped and named while the others finish
// and removes its partial file when it starts again, a node that is not the master cannot abort
// the transfer, two masters at once never hang, and a participant's slow disk never delays its
// announcements, as a listener that records when they arrive hears them.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "kelm/socket/agent/kestrix_command_type.h"
#include "kelm/socket/agent/file_transfer_record.h"
#include "kelm/socket/socket.h"
#include "tests/harness/node_network.h"
#include "tests/kelm/socket/net_test_support.h"
#include "tests/support/test_support.h"

namespace kelm::test {
namespace {

// Bytes that are not all alike, with the links' delimiter written into them now and then: a
// packet that held it whole would be cut apart on its way.
std::string file_bytes(size_t size) {
    const std::string delimiter = socket::default_delimiter;
    std::string bytes(size, '\0');
    uint32_t state = 12345;
    for (char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 24);
    }
    for (size_t at = 1000; at + delimiter.size() <= size; at += 1000003) bytes.replace(at, delimiter.size(), delimiter);
    return bytes;
}

bool all_know_each_other(const node_network& nodes, size_t agents) {
    for (size_t node = 0; node < agents; ++node)
        if (nodes.status(node).systems.size() != agents) return false;
    return true;
}

// The temporary files of unfinished transfers in the node's "Imported Files".
size_t partial_files(const node_network& nodes, size_t node) {
    std::error_code error;
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(nodes.file_path(node, "Imported Files"), error))
        count += entry.path().filename().string().rfind(".kestrix-partial-", 0) == 0;
    return count;
}

// The longest time between two announcements of the address that the listener heard (ms).
uint64_t longest_announcement_gap(const std::string& announcements, const std::string& address) {
    std::istringstream lines(announcements);
    std::string from;
    uint64_t at = 0;
    uint64_t last = 0;
    uint64_t longest = 0;
    while (lines >> from >> at) {
        if (from != address) continue;
        if (last != 0) longest = std::max(longest, at - last);
        last = at;
    }
    return longest;
}

class file_transfer_nodes_test : public ::testing::Test {
protected:
    void start_nodes(node_network& nodes, size_t agents, const std::map<size_t, std::vector<std::string>>& extra = {}) {
        ASSERT_TRUE(nodes.is_ready());
        for (size_t node = 0; node < agents; ++node) {
            std::vector<std::string> options{"--network", node_network::network};
            if (extra.count(node)) options.insert(options.end(), extra.at(node).begin(), extra.at(node).end());
            ASSERT_TRUE(nodes.start_node(node, options));
        }
        ASSERT_TRUE(wait_until([&] { return all_know_each_other(nodes, agents); }, 10000));
    }
    void start_nodes(node_network& nodes) { start_nodes(nodes, nodes.size()); }
    std::string source(const std::string& bytes, const std::string& name = "payload.bin") {
        test::write_file(dir_.file(name), bytes);
        return dir_.file(name);
    }
    static std::string received(const node_network& nodes, size_t node) {
        return nodes.file_text(node, "Imported Files/payload.bin");
    }
    static uint64_t received_size(const node_network& nodes, size_t node) {
        std::error_code error;
        const uint64_t size = std::filesystem::file_size(nodes.file_path(node, "Imported Files/payload.bin"), error);
        return error ? 0 : size;
    }

    temp_dir dir_;
};

TEST_F(file_transfer_nodes_test, ten_megabytes_reach_two_peers_whole) {
    node_network nodes(3);
    start_nodes(nodes);
    const std::string bytes = file_bytes(10 << 20);
    nodes.post(0, "transfer " + source(bytes) + " node1 node2");
    int32_t transfer_id = 0;
    ASSERT_TRUE(wait_until([&] { return (transfer_id = nodes.status(1).incoming_transfer_id) != 0; }, 10000));
    // The file stands under its final name only once it is whole: then the master finishes.
    EXPECT_TRUE(wait_until(
        [&] { return received_size(nodes, 1) == bytes.size() && received_size(nodes, 2) == bytes.size(); }, 60000));
    EXPECT_TRUE(wait_until([&] { return !nodes.status(0).transfer_running; }));
    for (const size_t node : {1, 2}) EXPECT_TRUE(received(nodes, node) == bytes) << "node " << node;
    const std::map<std::string, std::string> done{{"node1", socket::received_outcome}, {"node2", socket::received_outcome}};
    EXPECT_EQ(nodes.status(0).outcomes, done);

    // The master's end once more, then a command whose effect shows in the master's table: by
    // then the end has been answered, and quietly.
    nodes.post(0, "send node1 15 <transfer_id> " + std::to_string(transfer_id) + " </transfer_id> <file_size> " +
                      std::to_string(bytes.size()) + " </file_size>\nsend node1 18 -after-end");
    EXPECT_TRUE(wait_until([&] { return nodes.status(0).systems["node1"].target_args == "-after-end"; }, 10000));
    EXPECT_EQ(nodes.log_text(1).find("Refused the file-transfer command"), std::string::npos);
}

TEST_F(file_transfer_nodes_test, of_two_masters_pushing_to_one_node_the_second_is_refused_and_both_end) {
    node_network nodes(3);
    // The node's disk takes 40 ms for each packet, so that the first push lasts some ten seconds
    // however fast the build: the second comes while it runs.
    start_nodes(nodes, 3, {{1, {"--slow-disk", "40"}}});
    const std::string bytes = file_bytes(16 << 20);
    nodes.post(0, "transfer " + source(bytes, "first.bin") + " node1");
    ASSERT_TRUE(wait_until([&] { return nodes.status(1).incoming_bytes > 0; }, 10000));
    nodes.post(2, "transfer " + source(bytes, "second.bin") + " node1");
    EXPECT_TRUE(wait_until([&] { return nodes.status(2).outcomes["node1"] == "refused"; }, 10000));
    EXPECT_TRUE(wait_until([&] { return !nodes.status(0).transfer_running && !nodes.status(2).transfer_running; },
                           60000));
    EXPECT_EQ(nodes.status(0).outcomes["node1"], socket::received_outcome);
    EXPECT_TRUE(nodes.file_text(1, "Imported Files/first.bin") == bytes);
    EXPECT_FALSE(std::filesystem::exists(nodes.file_path(1, "Imported Files/second.bin")));
}

// The participant's disk takes 40 ms more for each packet and for the close: its announcements,
// heard by a listener on the LAN, keep their one-second cadence all along.
TEST_F(file_transfer_nodes_test, a_slow_disk_never_delays_the_announcements) {
    node_network nodes(3);
    start_nodes(nodes, 2, {{0, {"--broadcast"}}, {1, {"--broadcast", "--slow-disk", "40"}}});
    ASSERT_TRUE(nodes.start_node(2, {"--listen"}));
    const std::string bytes = file_bytes(8 << 20);
    nodes.post(0, "transfer " + source(bytes) + " node1");
    EXPECT_TRUE(wait_until(
        [&] {
            const node_status master = nodes.status(0);
            return !master.outcomes.empty() && !master.transfer_running;
        },
        60000));
    EXPECT_EQ(nodes.status(0).outcomes["node1"], socket::received_outcome);
    EXPECT_TRUE(received(nodes, 1) == bytes);
    const uint64_t gap = longest_announcement_gap(nodes.file_text(2, "announcements"), node_network::address(1));
    EXPECT_GT(gap, 0u);
    EXPECT_LT(gap, 2000u);
}

// What that listener, and the chaos run's, write is when each announcement arrived, not when the
// listener read it: held up for 2.5 s, as a loaded machine holds a program up, it still finds
// the one-second cadence.
TEST_F(file_transfer_nodes_test, the_listener_records_arrivals_even_when_it_is_held_up) {
    node_network nodes(2);
    start_nodes(nodes, 1, {{0, {"--broadcast"}}});
    ASSERT_TRUE(nodes.start_node(1, {"--listen"}));
    const auto heard = [&] {
        const std::string text = nodes.file_text(1, "announcements");
        return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    };
    ASSERT_TRUE(wait_until([&] { return heard() >= 2; }));
    ASSERT_EQ(::kill(static_cast<pid_t>(nodes.pid(1)), SIGSTOP), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    ::kill(static_cast<pid_t>(nodes.pid(1)), SIGCONT);
    const size_t before = heard();
    ASSERT_TRUE(wait_until([&] { return heard() >= before + 4; }));
    EXPECT_LT(longest_announcement_gap(nodes.file_text(1, "announcements"), node_network::address(0)), 1500u);
}

TEST_F(file_transfer_nodes_test, a_participant_killed_midway_is_dropped_and_a_stranger_cannot_abort) {
    node_network nodes(4);
    start_nodes(nodes);
    const std::string bytes = file_bytes(200 << 20);
    nodes.post(0, "transfer " + source(bytes) + " node1 node2");
    int32_t transfer_id = 0;
    ASSERT_TRUE(wait_until(
        [&] {
            const node_status status = nodes.status(2);
            transfer_id = status.incoming_transfer_id;
            return transfer_id != 0 && status.incoming_bytes > 0;
        },
        30000));
    ASSERT_TRUE(wait_until([&] { return partial_files(nodes, 2) == 1; }));
    nodes.kill_node(2);
    // Node 3 is a known system, but not the transfer's master; each kind of refusal is logged.
    const std::string id_block = "<transfer_id> " + std::to_string(transfer_id) + " </transfer_id>";
    nodes.post(3, "send node1 17 " + id_block + "\nsend node1 12 " + id_block);

    EXPECT_TRUE(wait_until([&] { return received_size(nodes, 1) == bytes.size(); }, 120000));
    EXPECT_TRUE(wait_until([&] { return !nodes.status(0).transfer_running; }));
    EXPECT_TRUE(received(nodes, 1) == bytes);
    EXPECT_FALSE(std::filesystem::exists(nodes.file_path(2, "Imported Files/payload.bin")));
    EXPECT_EQ(nodes.status(0).outcomes["node1"], socket::received_outcome);
    EXPECT_EQ(nodes.status(0).outcomes["node2"].rfind("dropped: ", 0), 0u);
    EXPECT_NE(nodes.log_text(0).find("A client has been disconnected during file transfer. node2: "), std::string::npos);
    EXPECT_NE(nodes.log_text(1).find("Refused the file-transfer command 17 of 10.77.0.4"), std::string::npos);
    EXPECT_NE(nodes.log_text(1).find("Refused the file-transfer command 12 of 10.77.0.4"), std::string::npos);
    // Started again, it removes what the killed run left.
    ASSERT_TRUE(nodes.start_node(2, {"--network", node_network::network}));
    EXPECT_TRUE(wait_until([&] { return nodes.status(2).pid != 0 && partial_files(nodes, 2) == 0; }));
}

}  // namespace
}  // namespace kelm::test
