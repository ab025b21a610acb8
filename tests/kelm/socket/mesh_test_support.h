#pragma once
// Helpers of the mesh tests: a datagram endpoint bound to one address (on loopback any 127.x.y.z
// is local, so each address can play another node), and a recorder of delivered datagrams.

#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kelm/platform/socket.h"
#include "tests/kelm/socket/net_test_support.h"

namespace kelm::test {

class udp_node {
public:
    // Port 0: any free port. Shared: SO_REUSEADDR, to sit beside a socket on the same port.
    explicit udp_node(const std::string& address, uint16_t port = 0, bool shared = false)
        : handle_(platform::open_socket(platform::socket_type::datagram)) {
        if (shared) platform::set_socket_option(handle_, platform::socket_option::reuse_address, 1);
        bound_ = platform::bind_socket(handle_, platform::parse_ipv4(address), port);
        platform::set_socket_non_blocking(handle_, true);
    }
    ~udp_node() { platform::close_socket(handle_); }
    udp_node(const udp_node&) = delete;
    udp_node& operator=(const udp_node&) = delete;

    bool is_bound() const { return bound_; }

    bool send(const std::string& bytes, uint16_t port, const std::string& to = "127.0.0.1") {
        const int64_t sent =
            platform::send_datagram(handle_, bytes.data(), bytes.size(), platform::parse_ipv4(to), port);
        return sent == static_cast<int64_t>(bytes.size());
    }

    // The next datagram that arrives within the time.
    std::optional<std::string> receive(int timeout_ms = 2000) {
        std::vector<char> buffer(65536);
        int64_t got = -1;
        wait_until(
            [&] {
                uint32_t from = 0;
                uint16_t from_port = 0;
                got = platform::receive_datagram(handle_, buffer.data(), buffer.size(), from, from_port);
                return got >= 0;
            },
            timeout_ms);
        if (got < 0) return std::nullopt;
        return std::string(buffer.data(), static_cast<size_t>(got));
    }

private:
    platform::socket_handle handle_;
    bool bound_ = false;
};

// What a listener of a mesh was handed: the bytes and the sender's address read during the call.
class datagram_recorder {
public:
    void add(std::string bytes, std::string sender) {
        std::lock_guard lock(mutex_);
        datagrams_.emplace_back(std::move(bytes), std::move(sender));
    }
    std::vector<std::pair<std::string, std::string>> taken() const {
        std::lock_guard lock(mutex_);
        return datagrams_;
    }
    size_t count() const { return taken().size(); }

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, std::string>> datagrams_;
};

}  // namespace kelm::test
