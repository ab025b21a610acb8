// Agents in separate network namespaces on one bridge, each a process of its own: discovery by
// broadcast and by multicast, expiry of a killed node and its return, commands between nodes,
// a command from a stranger, and a node whose network comes up late.

#include <gtest/gtest.h>

#include "kelm/socket/agent/kestrix_command_type.h"
#include "tests/harness/node_network.h"
#include "tests/kelm/socket/net_test_support.h"

namespace kelm::test {
namespace {

using socket::command_set_target_arguments;

// Each report lags the node's table by up to 100 ms.
constexpr int report_lag_ms = 200;

bool lists(const node_network& nodes, size_t node, const std::vector<std::string>& names) {
    const node_status status = nodes.status(node);
    if (status.systems.size() != names.size()) return false;
    for (const auto& name : names)
        if (!status.systems.count(name)) return false;
    return true;
}

bool all_list(const node_network& nodes, const std::vector<size_t>& which, const std::vector<std::string>& names) {
    for (const size_t node : which)
        if (!lists(nodes, node, names)) return false;
    return true;
}

class kestrix_nodes_test : public ::testing::TestWithParam<const char*> {
protected:
    std::vector<std::string> discovery_options() const {
        std::vector<std::string> options{"--network", node_network::network};
        if (std::string(GetParam()) == "broadcast") options.push_back("--broadcast");
        return options;
    }
};

TEST_P(kestrix_nodes_test, three_nodes_find_each_other_and_a_killed_node_leaves_and_returns) {
    node_network nodes(3);
    ASSERT_TRUE(nodes.is_ready());
    for (size_t node = 0; node < 3; ++node) ASSERT_TRUE(nodes.start_node(node, discovery_options()));
    const std::vector<std::string> everyone{"node0", "node1", "node2"};
    EXPECT_TRUE(wait_until([&] { return all_list(nodes, {0, 1, 2}, everyone); }, 2000 + report_lag_ms));
    EXPECT_EQ(nodes.status(1).systems["node0"].ip, "10.77.0.1");

    nodes.kill_node(2);
    EXPECT_TRUE(wait_until([&] { return all_list(nodes, {0, 1}, {"node0", "node1"}); }, 6000 + report_lag_ms));
    ASSERT_TRUE(nodes.start_node(2, discovery_options()));
    EXPECT_TRUE(wait_until([&] { return all_list(nodes, {0, 1, 2}, everyone); }, 2000 + report_lag_ms));
}

TEST_P(kestrix_nodes_test, commands_of_known_nodes_are_carried_out_and_a_strangers_are_refused) {
    node_network nodes(4);
    ASSERT_TRUE(nodes.is_ready());
    for (size_t node = 0; node < 3; ++node) ASSERT_TRUE(nodes.start_node(node, discovery_options()));
    ASSERT_TRUE(wait_until([&] { return all_list(nodes, {0, 1, 2}, {"node0", "node1", "node2"}); }, 5000));

    // Node 3 runs no agent: no node has heard of its address.
    EXPECT_EQ(nodes.run_in(3, {node_network::node_program(), "--send", node_network::address(1), std::to_string(command_set_target_arguments),
                               "-stolen"}),
              0);
    EXPECT_TRUE(wait_until(
        [&] { return nodes.log_text(1).find("Refused the commands of 10.77.0.4") != std::string::npos; }));

    // The value reaches the third node through node 1's next announcement.
    nodes.send_command(0, "node1", command_set_target_arguments, "-fullscreen -display 2");
    for (const size_t observer : {0, 2})
        EXPECT_TRUE(wait_until(
            [&] { return nodes.status(observer).systems["node1"].target_args == "-fullscreen -display 2"; }));
}

INSTANTIATE_TEST_SUITE_P(discovery, kestrix_nodes_test, ::testing::Values("broadcast", "multicast"));

TEST(kestrix_late_network_test, node_whose_network_comes_up_late_is_found_once_it_is_up) {
    node_network nodes(2, {1});
    ASSERT_TRUE(nodes.is_ready());
    ASSERT_TRUE(nodes.start_node(0, {"--network", node_network::network}));
    ASSERT_TRUE(nodes.start_node(1, {"--network", node_network::network}));
    pause_ms(5000);
    EXPECT_EQ(nodes.status(1).ip, "127.0.0.1");  // the default stands in meanwhile
    EXPECT_FALSE(nodes.status(0).systems.count("node1"));
    ASSERT_TRUE(nodes.add_address(1));
    // The adapter list is read again every 10 s; the next adapter check then selects it.
    EXPECT_TRUE(wait_until([&] { return nodes.status(0).systems.count("node1") == 1; }, 13000));
    EXPECT_TRUE(wait_until([&] { return nodes.status(1).ip == "10.77.0.2"; }, report_lag_ms));
}

}  // namespace
}  // namespace kelm::test
