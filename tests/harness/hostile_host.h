#pragma once
// The hostile host of the chaos run, on the nodes' LAN. From its first address it announces the
// nodes' own names now and then (a name whose node has been silent past the limit may pass to it)
// and a run of made-up ones, and it keeps a link open that sends bytes without meaning. From each
// of its other addresses it announces a name of its own every second, so that every node takes
// that address for a peer's, and it keeps a few connections open to every node's command port
// that carry only short pieces of a command, never reaching the shortest command's length, then
// fall silent; now and then one is dropped and opened again.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kelm/socket/tcp_client.h"

namespace kelm::test {

class hostile_host {
public:
    // names: the nodes' names; targets: the nodes' addresses; own: its first address; others: the
    // addresses it announces its own names from and floods from.
    hostile_host(std::vector<std::string> names, std::vector<std::string> targets, std::string own,
                 std::vector<std::string> others);
    ~hostile_host();
    hostile_host(const hostile_host&) = delete;
    hostile_host& operator=(const hostile_host&) = delete;

    static constexpr int32_t turn_ms = 20;
    // One turn's announcements and flood; called every turn_ms.
    void turn();

private:
    // One connection from one of its addresses to a node, and the bytes of a command it sent.
    struct trickle {
        int handle = -1;
        size_t source = 0;
        size_t target = 0;
        size_t sent = 0;
    };

    void announce(const std::string& name, size_t source);
    void forge_announcements();
    void flood_with_garbage();
    void trickle_partial_commands();
    void open(trickle& connection);
    uint32_t next_random();

    std::vector<std::string> names_;
    std::vector<std::string> targets_;
    std::vector<std::string> sources_;  // the first address, then the others
    std::vector<int> announcers_;       // one bound datagram socket per source
    std::vector<trickle> trickles_;
    std::vector<std::unique_ptr<socket::tcp_client>> floods_;
    std::string command_start_;  // a whole command with its delimiter; pieces of it are sent
    size_t below_low_water_ = 0;  // bytes a trickle may send in all
    uint64_t turn_ = 0;
    uint32_t random_state_;
};

}  // namespace kelm::test
