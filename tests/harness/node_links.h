#pragma once
// Which agents of a node_network hold their TCP links to each other, as the kernels of their
// namespaces show them at one moment: a link from A to B is a connection from A's address to B's
// command port that is established at both ends and held by the agent at both (B has accepted it).
// Entries in the tables are not enough: a link may be missing or stale while both names are known.

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/harness/node_network.h"

namespace kelm::test {

class node_links {
public:
    node_links(const node_network& network, const std::vector<size_t>& nodes);

    bool is_linked(size_t from, size_t to) const;
    // The ordered pairs (from, to) of the nodes given (of those seen) that lack their link.
    std::vector<std::pair<size_t, size_t>> missing(const std::vector<size_t>& among) const;

private:
    // (local port, remote address) per node: its own links out to a command port.
    std::vector<std::set<std::pair<uint16_t, std::string>>> outgoing_;
    // (remote address, remote port) per node: links into its command port that it has accepted.
    std::vector<std::set<std::pair<std::string, uint16_t>>> accepted_;
};

}  // namespace kelm::test
