// File transfer between agents in separate network namespaces: a file reaches every participant
// whole over real links, a participant killed midway is dropped while the others finish, and a
// node that is not the master cannot abort the transfer.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kelm/socket/agent/kestrix_command_type.h"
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

bool all_know_each_other(const node_network& nodes) {
    for (size_t node = 0; node < nodes.size(); ++node)
        if (nodes.status(node).systems.size() != nodes.size()) return false;
    return true;
}

class file_transfer_nodes_test : public ::testing::Test {
protected:
    void start_nodes(node_network& nodes) {
        ASSERT_TRUE(nodes.is_ready());
        for (size_t node = 0; node < nodes.size(); ++node)
            ASSERT_TRUE(nodes.start_node(node, {"--network", node_network::network}));
        ASSERT_TRUE(wait_until([&] { return all_know_each_other(nodes); }, 10000));
    }
    std::string source(const std::string& bytes) {
        test::write_file(dir_.file("payload.bin"), bytes);
        return dir_.file("payload.bin");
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
    // A participant's file has its size once the end has come: then the master finishes.
    EXPECT_TRUE(wait_until(
        [&] { return received_size(nodes, 1) == bytes.size() && received_size(nodes, 2) == bytes.size(); }, 60000));
    EXPECT_TRUE(wait_until([&] { return !nodes.status(0).transfer_running; }));
    for (const size_t node : {1, 2}) EXPECT_TRUE(received(nodes, node) == bytes) << "node " << node;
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
    nodes.kill_node(2);
    // Node 3 is a known system, but not the transfer's master.
    nodes.send_command(3, "node1", socket::command_transfer_abort,
                       "<transfer_id> " + std::to_string(transfer_id) + " </transfer_id>");

    EXPECT_TRUE(wait_until([&] { return received_size(nodes, 1) == bytes.size(); }, 120000));
    EXPECT_TRUE(wait_until([&] { return !nodes.status(0).transfer_running; }));
    EXPECT_TRUE(received(nodes, 1) == bytes);
    EXPECT_LT(received(nodes, 2).size(), bytes.size());
    EXPECT_NE(nodes.log_text(0).find("A client has been disconnected during file transfer."), std::string::npos);
    EXPECT_NE(nodes.log_text(1).find("Refused the file-transfer command 17 of 10.77.0.4"), std::string::npos);
}

}  // namespace
}  // namespace kelm::test
