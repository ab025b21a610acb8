// Agents in namespaces of their own on a real network: a peer list that leaves a node out, and
// commands from a local process of a node's own machine.

#include <gtest/gtest.h>

#include "kelm/socket/agent/kestrix_command_type.h"
#include "tests/harness/node_network.h"
#include "tests/kelm/socket/net_test_support.h"

namespace kelm::test {
namespace {

using socket::command_set_target_arguments;

// Compares the whole set of names, so a missing node and an unexpected extra one both make it
// false.
bool lists_exactly(const node_network& nodes, size_t node, const std::set<std::string>& names) {
    std::set<std::string> listed;
    for (const auto& [name, system] : nodes.status(node).systems) listed.insert(name);
    return listed == names;
}

TEST(kestrix_hostile_nodes_test, a_node_with_a_peer_list_hears_links_and_obeys_only_the_listed_peers) {
    node_network nodes(3);
    ASSERT_TRUE(nodes.is_ready());
    // The peer list is one-sided: node 0 names only node 1, while nodes 1 and 2 run without a
    // list. What node 0 hides can therefore be told apart from what the others see.
    ASSERT_TRUE(nodes.start_node(0, {"--network", node_network::network, "--peers", node_network::address(1)}));
    for (const size_t node : {1, 2}) ASSERT_TRUE(nodes.start_node(node, {"--network", node_network::network}));
    EXPECT_TRUE(wait_until([&] { return lists_exactly(nodes, 2, {"node0", "node1", "node2"}); }, 5000));
    EXPECT_TRUE(wait_until([&] { return lists_exactly(nodes, 0, {"node0", "node1"}); }, 5000));
    // The short list above could also mean that node 2 had not been heard yet. This log line
    // proves that its announcement arrived and was dropped.
    EXPECT_TRUE(wait_until([&] {
        return nodes.log_text(0).find("Ignored the announcement of node2 from 10.77.0.3") != std::string::npos;
    }));

    // Both commands set the same field, so the end value alone cannot show that node 2 was
    // refused; the log line awaited below does that.
    nodes.send_command(2, "node0", command_set_target_arguments, "-from-node2");
    nodes.send_command(1, "node0", command_set_target_arguments, "-from-node1");
    EXPECT_TRUE(wait_until([&] { return nodes.status(1).systems["node0"].target_args == "-from-node1"; }));
    EXPECT_TRUE(wait_until(
        [&] { return nodes.log_text(0).find("Refused the commands of 10.77.0.3") != std::string::npos; }));
    // Node 2 still hears node 0, and learns of the value node 1 set.
    EXPECT_TRUE(wait_until([&] { return nodes.status(2).systems["node0"].target_args == "-from-node1"; }));
}

TEST(kestrix_hostile_nodes_test, local_processes_cannot_command_a_node_on_a_real_network) {
    node_network nodes(2);
    ASSERT_TRUE(nodes.is_ready());
    for (const size_t node : {0, 1}) ASSERT_TRUE(nodes.start_node(node, {"--network", node_network::network}));
    // An assertion, because the later steps read node 0's entry in node 1's table.
    ASSERT_TRUE(wait_until([&] { return lists_exactly(nodes, 1, {"node0", "node1"}); }, 5000));
    // The sender runs in node 0's own namespace and reports 0 although its command is refused; the
    // refusal shows only in node 0's log.
    EXPECT_EQ(nodes.run_in(0, {node_network::node_program(), "--send", "127.0.0.1",
                               std::to_string(command_set_target_arguments), "-local"}),
              0);
    EXPECT_TRUE(wait_until(
        [&] { return nodes.log_text(0).find("Refused the commands of 127.0.0.1") != std::string::npos; }));
    // The counter-check: the same command coming from node 1's address is carried out.
    nodes.send_command(1, "node0", command_set_target_arguments, "-from-node1");
    EXPECT_TRUE(wait_until([&] { return nodes.status(1).systems["node0"].target_args == "-from-node1"; }));
}

}  // namespace
}  // namespace kelm::test
