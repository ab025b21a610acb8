#pragma once
// The datagram socket: bound lazily by its first receive, sends to dotted addresses, host names
// and the broadcast address, joins multicast groups. Noisy failures are throttled process-wide.

#include <cstdint>
#include <string>
#include <vector>

#include "kelm/log.h"
#include "kelm/socket/socket.h"

namespace kelm::socket {

class socket_udp : public socket {
public:
    // Mode 1: receives do not wait; any other value: they block until a datagram arrives.
    explicit socket_udp(int32_t mode);

    std::string log_channel() const override { return socket::log_channel() + ".udp"; }

    // A fresh handle that is no longer bound; SO_REUSEADDR again when shared.
    void reopen() override;

    // Binds to the port and local address (empty: every address) unless bound so already.
    // Re-binding re-creates the handle, which drops memberships: bind first, then join.
    void bind(int32_t port, const std::string& local_address);

    // One datagram to the host (dotted address, name or 255.255.255.255). The bytes sent; -1 when
    // the send would block; 0 on any other failure, for an empty host and for a name that does
    // not resolve.
    int32_t send(const char* data, size_t length, int32_t port, std::string host);
    int32_t send_string(const std::string& data, int32_t port, std::string host);

    // At most one datagram into data, binding first. The byte count; -1 when none is waiting;
    // 0 on other failures (an oversized datagram among them) and for an empty datagram.
    // address must be empty; local_address chooses the interface. A size of 0 or less means
    // the largest datagram.
    int32_t receive(std::string& data, int32_t port, const std::string& address, int32_t size,
                    const std::string& local_address);

    // The largest datagram of the socket; 0 when the query fails. Asked of the handle once.
    int32_t get_max_msg_size();

    // 0 on success, -1 on failure. An empty interface text is any interface.
    int32_t join_multicast_group(const std::string& group, const std::string& interface_address);
    int32_t leave_multicast_group(const std::string& group, const std::string& interface_address);
    int32_t set_multicast_interface(const std::string& address);

    void set_socket_mode(int32_t mode);
    void set_socket_shared(bool shared);

    // Dotted source address of the last datagram received ("0.0.0.0" before the first).
    std::string get_sender_address() const;
    int32_t get_bound_port() const;

private:
    friend class datagram_readiness;  // follows the handle and its binding

    int32_t membership(bool join, const std::string& group, const std::string& interface_address);
    // The address to send to; false (logged) when the host text names nothing.
    bool resolve_destination(const std::string& host, int32_t port, uint32_t& address);

    int32_t udp_mode_;
    // What the handle is set to, so that a receive changes it only when the mode has changed.
    bool handle_non_blocking_ = false;
    int32_t max_msg_size_ = 0;  // 0 until the handle has told it
    uint32_t sender_address_ = 0;
    int32_t bound_port_ = -1;
    bool shared_ = false;
    std::string bound_address_;
    std::vector<char> receive_buffer_;
    log_throttle bind_failures_{5000};
};

}  // namespace kelm::socket
