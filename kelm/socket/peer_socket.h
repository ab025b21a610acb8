#pragma once
// One accepted connection of the TCP server. The process-wide event loop reads it whenever data
// has arrived, a bounded amount per turn so that every connection gets its turn, and cuts the
// byte stream into messages at the delimiter; the server collects them with the peer's address.
// A connection costs no thread.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "kelm/socket/event_loop.h"
#include "kelm/socket/message_cutter.h"
#include "kelm/socket/socket.h"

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
// The unfinished messages of all connections of the process together; beyond it the connection
// whose read went over is dropped.
inline constexpr size_t max_total_pending_bytes = 64u << 20;

// What one turn of the event loop reads of a connection: a peer that streams without pause would
// otherwise hold the loop while every other connection waits.
inline constexpr size_t max_read_per_turn = 256u << 10;

class peer_socket : public socket {
public:
    using activity_handler = std::function<void(peer_socket&)>;

    // Takes over the accepted handle, makes it non-blocking, reads its peer's address and starts
    // reading. on_activity, when given, runs on the event loop's thread after each read (possibly
    // before the constructor has returned), so that an owner can collect the messages and see a
    // failure without polling.
    explicit peer_socket(platform::socket_handle accepted, activity_handler on_activity = {});
    // Stops reading (waiting for a read in progress), then closes the connection.
    ~peer_socket() override;

    // The event loop lets go of the handle before it is replaced.
    void reopen() override;

    void set_delimiter(const std::string& delimiter);
    // The most messages kept between two collections; the oldest go first.
    void set_message_limit(int32_t limit);

    // The messages cut since the last take, oldest first.
    std::vector<received_message> take_received_messages();

    // When bytes last arrived (get_time_ms); the connection's start before the first.
    uint64_t get_last_receive_time() const { return last_receive_time_; }

    // The peer's address as it was when the connection was accepted.
    const std::string& get_remote_address() const { return remote_address_; }

    // The unfinished messages of all connections of the process, in bytes.
    static size_t get_total_pending_bytes();

private:
    void on_readable();
    // Reads at most max_read_per_turn of what has arrived and cuts it into messages; false once
    // the stream has ended or failed, after which the handle is reported ready for ever and is
    // no longer watched.
    bool receive();
    // Drops the connection when its unfinished data, or that of all connections, is too large.
    // The socket lock is held.
    void enforce_pending_bounds();
    void store_messages(std::vector<std::string>& messages, size_t limit);

    activity_handler on_activity_;
    std::recursive_mutex received_mutex_;
    std::deque<std::string> received_messages_;
    int32_t message_limit_ = 1000;
    message_cutter cutter_;  // under the socket lock
    std::string remote_address_;
    size_t counted_pending_ = 0;  // this connection's part of the process's pending total
    event_loop::watch_token watch_ = 0;
    std::atomic<uint64_t> last_receive_time_;
};

}  // namespace kelm::socket
