#pragma once
// The TCP end of a tcp_client: a stream socket with its own log channel.

#include "kelm/socket/socket.h"

namespace kelm::socket {

class socket_client : public socket {
public:
    socket_client() : socket(kind_tcp) {}
    std::string log_channel() const override { return socket::log_channel() + ".client"; }
};

}  // namespace kelm::socket
