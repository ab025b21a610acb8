// Display commands between nodes in separate network namespaces: an operator's node changes the
// Mosaic of another node's simulated machine and learns the outcome from its announcements.

#include <gtest/gtest.h>

#include "tests/harness/node_network.h"
#include "tests/kelm/socket/net_test_support.h"

namespace kelm::test {
namespace {

TEST(kestrix_display_nodes_test, a_node_sets_a_mosaic_on_another_and_sees_it_in_that_nodes_announcement) {
    node_network nodes(2);
    ASSERT_TRUE(nodes.is_ready());
    ASSERT_TRUE(nodes.use_machine(1, "one_gpu_two_displays"));
    for (size_t node = 0; node < 2; ++node) ASSERT_TRUE(nodes.start_node(node, {"--network", node_network::network}));
    ASSERT_TRUE(wait_until([&] { return nodes.status(0).systems.count("node1") == 1; }, 5000));
    EXPECT_EQ(nodes.status(0).systems["node1"].mosaic, "1x1 0 0");  // single displays

    nodes.post(0, "set-mosaic node1 2x1 1,0");
    EXPECT_TRUE(wait_until([&] { return nodes.status(0).systems["node1"].mosaic == "2x1 1 1,0"; }, 5000))
        << nodes.status(0).systems["node1"].mosaic;
    EXPECT_NE(nodes.log_text(1).find("Setting mosaic without relaunching."), std::string::npos);
    EXPECT_NE(nodes.file_text(1, "machine.json").find("\"mosaic\""), std::string::npos);
}

}  // namespace
}  // namespace kelm::test
