/*
 * Takes one snapshot in the constructor, reading each given node's established connections through
 * its agent's process id, and answers later questions from the two sets alone. A link counts when
 * the sender's outgoing entry and the receiver's accepted entry agree on the sender's port.
 */
#include "tests/harness/node_links.h"

#include "kelm/socket/agent/kestrix_environment.h"
#include "tests/harness/process_figures.h"

namespace kelm::test {

node_links::node_links(const node_network& network, const std::vector<size_t>& nodes)
    : outgoing_(network.size()), accepted_(network.size()) {
    const auto command_port = static_cast<uint16_t>(socket::kestrix_ports{}.command);
    for (const size_t node : nodes) {
        const std::string own = node_network::address(node);
        for (const tcp_connection& connection : established_connections(network.pid(node))) {
            // Connections on another local address, such as loopback, are left out, since
            // is_linked looks both ends up by node_network::address.
            if (!connection.held || connection.local_address != own) continue;
            if (connection.remote_port == command_port)
                outgoing_[node].insert({connection.local_port, connection.remote_address});
            if (connection.local_port == command_port)
                accepted_[node].insert({connection.remote_address, connection.remote_port});
        }
    }
}

bool node_links::is_linked(size_t from, size_t to) const {
    const std::string target = node_network::address(to);
    const std::string source = node_network::address(from);
    for (const auto& [port, remote] : outgoing_[from])
        if (remote == target && accepted_[to].count({source, port})) return true;
    return false;
}

std::vector<std::pair<size_t, size_t>> node_links::missing(const std::vector<size_t>& among) const {
    std::vector<std::pair<size_t, size_t>> pairs;
    for (const size_t from : among)
        for (const size_t to : among)
            if (from != to && !is_linked(from, to)) pairs.emplace_back(from, to);
    return pairs;
}

}  // namespace kelm::test
