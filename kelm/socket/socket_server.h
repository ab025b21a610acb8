#pragma once
// The listening socket of the TCP server: bound to every local address at one port. Its
// failures are only logged; a server socket that could not bind has no handle and accepts nothing.

#include "kelm/socket/socket.h"

namespace kelm::socket {

class socket_server : public socket {
public:
    // non_blocking 1 makes accept return at once when no connection waits.
    socket_server(int32_t port, int32_t backlog, int32_t non_blocking);

    std::string log_channel() const override { return socket::log_channel() + ".server"; }

    // One waiting connection; the invalid handle when none waits or accepting failed.
    platform::socket_handle accept_connection();
};

}  // namespace kelm::socket
