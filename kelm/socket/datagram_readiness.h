#pragma once
// Whether a receive would find a datagram on each of a few datagram sockets, asked at every
// step of the agent. The sockets stay registered with the OS between calls, so a look at sockets
// that hold nothing costs one short call, where a poll looks up every handle each time (on a
// virtual machine, after a sleep, about twice as dear). A socket whose handle was replaced (a bind
// to another port makes a new one) is registered again.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "kelm/platform/readiness.h"
#include "kelm/socket/socket_udp.h"

namespace kelm::socket {

class datagram_readiness {
public:
    static constexpr size_t max_sockets = 32;

    // Bit i for sockets[i] (at most 32), never for a null one: a receive would find a datagram
    // or an error to report, or the socket is not bound yet, so that its receive binds it.
    // Never waits.
    uint32_t ready_to_receive(std::initializer_list<socket_udp*> sockets);

private:
    // Registers the socket's handle under the position's key unless it is registered already,
    // and gives the handle; true when the socket is not bound. Under the socket's lock: handle
    // and id go together.
    bool follow(size_t position, socket_udp& socket, platform::socket_handle& handle);

    platform::readiness_set set_;
    // The id of the handle registered at each position; 0 for none.
    std::array<uint64_t, max_sockets> registered_ids_{};
    std::vector<uint64_t> ready_;
};

}  // namespace kelm::socket
