#pragma once
// One accepted connection of the TCP server. A 1 ms timer reads what has arrived and cuts the
// byte stream into messages at the delimiter; the server collects them with the peer's address.

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "kelm/socket/socket.h"
#include "kelm/timing/timer.h"

namespace kelm::socket {

// A message as the server hands it on: who sent it and its text.
struct received_message {
    std::string sender;  // dotted IPv4 address of the connection's peer
    std::string text;

    bool operator==(const received_message&) const = default;
};

// Bytes a peer may send without a delimiter before its connection is dropped: far above the
// largest message of the system (a file-transfer packet of about 63 KB as text).
inline constexpr size_t max_pending_bytes = 8u << 20;

class peer_socket : public socket {
public:
    // Takes over the accepted handle, reads its peer's address and starts reading.
    explicit peer_socket(platform::socket_handle accepted);
    // Stops the timer (waiting for a read in progress), then closes the connection.
    ~peer_socket() override;

    void set_delimiter(const std::string& delimiter);
    // The most messages kept between two collections; the oldest go first.
    void set_message_limit(int32_t limit);

    // The messages cut since the last take, oldest first.
    std::vector<received_message> take_received_messages();

    // Reads what has arrived and cuts it into messages. Runs on the timer.
    void receive();

    // The peer's address as it was when the connection was accepted.
    const std::string& get_remote_address() const { return remote_address_; }

private:
    void on_timer();
    // The messages in data, the probe "?" left out; data keeps the unfinished rest.
    std::vector<std::string> cut_messages(std::string& data, size_t searched, const std::string& delimiter) const;
    void store_messages(std::vector<std::string>& messages, size_t limit);

    std::recursive_mutex received_mutex_;
    std::deque<std::string> received_messages_;
    int32_t message_limit_ = 1000;
    std::string delimiter_ = default_delimiter;
    std::string remote_address_;
    timer timer_{1};
};

}  // namespace kelm::socket
