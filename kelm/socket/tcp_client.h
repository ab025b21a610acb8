#pragma once
// The node's outgoing link to one peer: a thread that connects to the peer's TCP server, keeps
// reconnecting while the link is down, sends the queued messages each followed by the delimiter,
// and reads and drops what the server side sends (keep-alive probes).
//
// The thread sleeps until a message is queued, the server side has sent a batch of bytes or
// ended the stream, a stop is asked for or the pause after a connect attempt is over. While the
// link is up and nothing is queued, a message that does not follow another within a burst is
// sent on the caller's thread as far as the socket takes it at once; only a rest is queued for
// the thread.
// Messages queued while the link is down are dropped at the next step; nothing is resent.

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "kelm/socket/socket_client.h"
#include "kelm/threading/thread.h"

namespace kelm::socket {

inline constexpr int32_t kestrix_tcp_port = 43434;

class tcp_client : public threading::thread {
public:
    // Starts the thread at once.
    tcp_client(std::string host, int32_t port, std::string delimiter, std::string name);
    // Stops the thread and waits for it; prints how long that took.
    ~tcp_client() override;

    // Queues the message for the next step. False, with an ERROR, for a message that holds the
    // delimiter: the peer would cut it in two. A large message given as a temporary is sent from
    // its own text, without a copy.
    bool send(const std::string& message);
    bool send(std::string&& message);

    // False while connecting or not connected; otherwise the result of the keep-alive probe.
    // Never waits for the client's thread: while it sends, the link counts as alive.
    bool is_connection_valid();

    bool is_connected() const;
    bool is_busy() const;
    size_t get_num_outgoing_messages() const;

    // Asks the thread to stop; with wait, waits until it has ended.
    void stop_client(bool wait);
    // The thread's loop has ended (after a stop, or when it could not start): deleting the client
    // no longer waits for a connect attempt in progress.
    bool is_finished() const;

protected:
    void on_thread_start() override;
    void run(void* argument) override;

private:
    void step();
    bool connect_once(const std::string& host, int32_t port);
    // Reads what the server side has sent; a stream that has ended is no longer watched.
    void on_socket_ready();
    void stop_watching_socket();
    // Until the pause after an attempt ends, or -1: only an event starts the next step.
    int64_t time_to_next_step() const;
    void drop_connection_if_closed();
    void drop_connection();
    void process_received_data(const std::string& data);
    // taken_over, when given, holds the message and may be kept.
    bool send_message(std::string_view message, std::string* taken_over);
    // Queues what send_now left of the message and its delimiter; the state mutex is held.
    void queue_unsent(std::string_view message, size_t sent);

    std::string host_;
    int32_t port_;
    std::string delimiter_;
    std::string client_name_;
    event_loop loop_;
    event_loop::watch_token socket_watch_ = 0;  // the client's thread only
    uint64_t next_step_at_ = 0;                 // the client's thread only
    std::optional<bool> attempt_result_;        // of an attempt whose step goes on after the pause
    socket_client socket_;
    // Queued bytes: messages each followed by the delimiter, or one message kept as it was given,
    // whose delimiter is sent after it.
    struct outgoing_segment {
        std::string bytes;
        bool delimiter_follows = false;
    };
    std::deque<outgoing_segment> outgoing_segments_;
    size_t outgoing_count_ = 0;
    std::string pending_bytes_;
    bool busy_ = false;
    bool sends_directly_ = false;  // up, and the thread holds no taken messages: send may send at once
    std::chrono::steady_clock::time_point last_send_call_;
    bool connected_ = false;
    bool client_running_ = false;
    bool finished_ = false;
    bool join_pending_ = false;
    mutable std::recursive_mutex busy_mutex_;
    mutable std::recursive_mutex state_mutex_;
};

// A client to the host on the agent's TCP port with the default delimiter.
std::unique_ptr<tcp_client> create_tcp_client(const std::string& host);

}  // namespace kelm::socket
