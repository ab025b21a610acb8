// The mesh on loopback: its network is 127.0.0.0/24 with 127.0.0.1 as its own address, so
// 127.0.0.x plays the other nodes and 127.0.1.x a host outside the network.
#include "kelm/socket/mesh_network.h"

#include <gtest/gtest.h>

#include "tests/kelm/socket/mesh_test_support.h"
#include "tests/support/test_support.h"

namespace kelm::socket {
namespace {

using test::count_containing;
using test::udp_node;

const Socket::Adapter test_network("127.0.0.1", "255.255.255.0", "test network", "");

// Each test gets its own port and a running mesh. The network is selected and the listener
// connected before start(), so no datagram can arrive ahead of them.
class mesh_network_test : public testing::Test {
protected:
    mesh_network_test() : port_(test::free_port(platform::socket_type::datagram)), mesh_(port_) {
        mesh_.select_network(test_network);
        listener_ = mesh_.on_datagram.connect([this](const char* bytes, uint64_t length) {
            received_.add(std::string(bytes, length), mesh_.get_sender_address());
        });
        mesh_.start();
    }

    // Sends from the node, then waits until the mesh has handed on `count` datagrams in all.
    bool deliver(udp_node& node, const std::string& bytes, size_t count) {
        // count is the total since the fixture was built, not the number from this send. A failed
        // send returns false at once, without the wait.
        return node.send(bytes, port_) && test::wait_until([&] { return received_.count() >= count; });
    }

    uint16_t port_;
    mesh_network mesh_;
    test::datagram_recorder received_;
    // Declared last, so destroyed first: the token goes before the recorder that its lambda writes
    // to.
    std::unique_ptr<signal_token_base> listener_;
};

TEST_F(mesh_network_test, every_listener_gets_each_datagram_once_with_its_sender) {
    test::datagram_recorder second;
    const auto second_listener = mesh_.on_datagram.connect(
        [&](const char* bytes, uint64_t length) { second.add(std::string(bytes, length), ""); });
    udp_node node("127.0.0.2");
    const std::string hundred(100, 'x');
    ASSERT_TRUE(deliver(node, hundred, 1));
    // deliver() watches only the fixture's recorder, so the second listener needs a wait of its
    // own.
    ASSERT_TRUE(test::wait_until([&] { return second.count() == 1; }));
    // The waits end at the first arrival; the pause gives a duplicate time to show up before the
    // counts are checked.
    test::pause_ms(100);

    ASSERT_EQ(received_.count(), 1u);
    EXPECT_EQ(received_.taken()[0].first, hundred);
    EXPECT_EQ(received_.taken()[0].second, "127.0.0.2");
    EXPECT_EQ(second.taken()[0].first, hundred);
}

TEST_F(mesh_network_test, takes_datagrams_only_from_other_nodes_of_its_network) {
    test::log_capture log;
    udp_node own("127.0.0.1");
    udp_node outsider("127.0.1.9");
    udp_node member("127.0.0.3");
    ASSERT_TRUE(own.send("own", port_));
    ASSERT_TRUE(outsider.send("outside", port_));
    // The member sends last: once its datagram is handed on, the two sent before it should have
    // been read and dropped.
    ASSERT_TRUE(deliver(member, "member", 1));
    test::pause_ms(100);

    ASSERT_EQ(received_.count(), 1u);
    EXPECT_EQ(received_.taken()[0].first, "member");
    EXPECT_EQ(received_.taken()[0].second, "127.0.0.3");
    EXPECT_EQ(count_containing(log.texts(log_level_warning),
                               ":" + std::to_string(port_) +
                                   " - Datagram from 127.0.1.9 is not from the selected network - Dropped."),
              1u);
    // The mesh's own address lies inside the network, so its datagram is dropped without the
    // warning that the outsider gets.
    EXPECT_FALSE(log.contains("127.0.0.1 is not from"));
}

TEST_F(mesh_network_test, an_oversized_datagram_is_dropped_with_one_report_per_period) {
    test::log_capture log;
    udp_node node("127.0.0.2");
    // 40000 bytes exceed the mesh's 32768 but still fit in one UDP datagram, so the send itself
    // succeeds.
    ASSERT_TRUE(node.send(std::string(40000, 'b'), port_));
    ASSERT_TRUE(node.send(std::string(40000, 'c'), port_));
    ASSERT_TRUE(deliver(node, "small", 1));
    test::pause_ms(100);

    ASSERT_EQ(received_.count(), 1u);
    EXPECT_EQ(received_.taken()[0].first, "small");
    const auto errors = log.texts(log_level_error);
    // Two oversized datagrams, one line: the second falls in the same period and is not reported.
    ASSERT_EQ(count_containing(errors, "Packet is too big"), 1u);
    EXPECT_EQ(count_containing(errors, "mesh_network::receiver_thread() - :" + std::to_string(port_) +
                                           " - Packet is too big (>32768) - Dropped." + repeated_issue_note),
              1u);
}

TEST_F(mesh_network_test, an_empty_datagram_does_not_end_reception) {
    udp_node node("127.0.0.2");
    // A datagram of zero bytes is valid in UDP, and its read returns 0, which on a stream would
    // mean the end.
    ASSERT_TRUE(node.send("", port_));
    ASSERT_TRUE(deliver(node, "after the empty one", 1));
    test::pause_ms(100);
    // A count of 1 also shows that the empty datagram was not handed to the listener.
    ASSERT_EQ(received_.count(), 1u);
    EXPECT_EQ(received_.taken()[0].first, "after the empty one");
}

TEST_F(mesh_network_test, stop_ends_both_sides_and_the_mesh_can_start_again) {
    EXPECT_TRUE(mesh_.stop());
    EXPECT_FALSE(mesh_.stop());

    udp_node node("127.0.0.2");
    // UDP does not tell this sender that nobody is receiving, so the send succeeds although the
    // mesh is stopped.
    ASSERT_TRUE(node.send("while stopped", port_));
    test::pause_ms(100);
    EXPECT_EQ(received_.count(), 0u);

    mesh_.start();
    ASSERT_TRUE(deliver(node, "started again", 1));
    // Being first in the recorder, it proves that the datagram sent during the stop was not
    // delivered late. The network and the listener outlast the restart.
    EXPECT_EQ(received_.taken()[0].first, "started again");
}

TEST_F(mesh_network_test, has_no_peers_and_no_name_and_sends_nothing) {
    // Where a broadcast to its network, or a packet to itself, would arrive.
    udp_node network("127.0.0.255", port_, true);
    udp_node self("127.0.0.1", port_, true);
    // Both share the port with the running mesh. Had a bind failed, the silence checked below
    // would prove nothing.
    ASSERT_TRUE(network.is_bound() && self.is_bound());
    for (const char* packet : {"first", "second"}) mesh_.send(packet, std::char_traits<char>::length(packet));
    EXPECT_FALSE(mesh_.has_unicast_peers());
    EXPECT_EQ(mesh_.get_node_name(), "");
    EXPECT_EQ(network.receive(300), std::nullopt);
    // No wait is needed here: the 300 ms spent on the other node covered this one too, and a
    // timeout of 0 still polls once.
    EXPECT_EQ(self.receive(0), std::nullopt);
    EXPECT_EQ(received_.count(), 0u);
}

TEST(packet_queue, keeps_order_and_holds_no_packet_beyond_its_count) {
    packet_queue queue;
    for (int i = 0; i < semaphore::max_count; ++i) ASSERT_TRUE(queue.push(std::to_string(i)));
    // A full queue refuses the packet and returns false instead of waiting for room.
    EXPECT_FALSE(queue.push("one too many"));
    std::string packet;
    ASSERT_TRUE(queue.pop(packet));
    EXPECT_EQ(packet, "0");
    EXPECT_TRUE(queue.push("room again"));
    // Starts at 1 because "0" is already out. The last pop of this loop gives max_count - 1, and
    // "room again" follows it, so the refused packet left no trace.
    for (int i = 1; i < semaphore::max_count; ++i) ASSERT_TRUE(queue.pop(packet));
    EXPECT_EQ(packet, std::to_string(semaphore::max_count - 1));
    ASSERT_TRUE(queue.pop(packet));
    EXPECT_EQ(packet, "room again");
}

// Built without the fixture, which would have started the mesh.
TEST(mesh_network, stopping_an_unstarted_mesh_does_nothing) {
    mesh_network mesh(test::free_port(platform::socket_type::datagram));
    EXPECT_FALSE(mesh.has_unicast_peers());
    EXPECT_FALSE(mesh.stop());
}

}  // namespace
}  // namespace kelm::socket
