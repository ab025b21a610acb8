#pragma once
// The peers an installation admits: an optional list of addresses and networks (KESTRIX_PEERS,
// or the configuration's kx_peers). Without a list every address is admitted; with one, only
// those it covers. Nodes of a show network authenticate no one, so this is the operator's way to
// keep other hosts of a shared LAN from announcing, linking and commanding.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelm::socket {

class peer_allow_list {
public:
    // Admits every address.
    peer_allow_list() = default;
    // Entries separated by commas or white space, each a dotted address (10.77.0.4) or a network
    // with its prefix length (10.77.0.0/24). An empty text admits every address. An entry that
    // does not read is skipped with a WARNING; a list of such entries only admits no address.
    explicit peer_allow_list(std::string_view text);

    // Whether a list was given.
    bool is_set() const { return set_; }
    // Whether the dotted address is admitted; a text that is no address is not, once a list is set.
    bool allows(const std::string& address) const;

private:
    struct network {
        uint32_t address = 0;
        uint32_t mask = 0;
    };

    bool set_ = false;
    std::vector<network> networks_;
};

}  // namespace kelm::socket
