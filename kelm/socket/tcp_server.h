#pragma once
// The node's TCP server: a thread that accepts every peer's connection, probes each once per
// period with the keep-alive message, drops dead ones, and merges the messages its peer sockets
// cut into one list that the agent takes. The server side never sends payload.
//
// The thread sleeps until a connection waits, a connection has failed, a stop is asked for, or
// the next keep-alive round is due; messages join the list as their connection reads them, and
// a taker that waits for them is woken only then.
//
// Connections are bounded per peer address and in total, and so is the list that waits for the
// agent. Once the owner has named the installation's known systems, every other address shares a
// small quota of connections and loses one that stays silent; a known system is never refused
// for it.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kelm/socket/event_loop.h"
#include "kelm/socket/log_burst_throttle.h"
#include "kelm/socket/peer_socket.h"
#include "kelm/socket/socket_server.h"
#include "kelm/threading/thread.h"

namespace kelm::socket {

// Far above any installation (one connection per node, a few while a node reconnects).
inline constexpr size_t max_server_connections_per_address = 32;
// Known systems together: a host that announces many names from many addresses is known as
// often. Once it is reached, an address holding fewer connections takes the place of the most
// idle one of the address holding the most, so that such a host cannot keep a system out.
inline constexpr size_t max_known_connections = 512;
// Addresses that are no known system: together, each, and how long one may stay silent.
inline constexpr size_t max_other_connections = 64;
inline constexpr size_t max_connections_per_other_address = 4;
inline constexpr uint64_t other_idle_limit_ms = 10000;
// What waits for the agent; beyond it the oldest messages are dropped.
inline constexpr size_t max_collected_messages = 100000;
inline constexpr size_t max_collected_bytes = 128u << 20;

class tcp_server : public threading::thread {
public:
    // Listens on every local address at the port and starts the thread. Port 0 takes a free one.
    explicit tcp_server(int32_t port);
    // Stops the thread, then closes every connection.
    ~tcp_server() override;

    // Logs an error when the thread runs already.
    void start_tcp_server();

    // Everything collected since the last take, oldest first; the messages of one connection
    // in the order they were sent.
    std::vector<received_message> take_received_messages();
    // Waits at most timeout_ms until messages wait to be taken; true when they do. It looks
    // for them without sleeping for a few tens of microseconds first: messages come in bursts,
    // and the next of a burst is then taken without waiting for a wake-up. It sleeps at once
    // while the messages of several waits in a row came later than that.
    bool wait_for_received_messages(int64_t timeout_ms);

    // The most messages a connection keeps between two collections (also for connections
    // accepted later).
    void set_max_received_messages(int32_t limit);

    // The addresses of the installation's known systems, replacing the last ones given. Until
    // the first call every address counts as known.
    void set_known_peers(std::vector<std::string> addresses);
    // A known system's connection is read once this many bytes wait, or at its end (also for
    // connections accepted earlier): its keep-alive probes then wake no thread until a few have
    // gathered. No message of the owner's may be shorter, its delimiter included. 0 (the
    // default): as soon as a byte waits.
    void set_known_peer_low_water(int32_t bytes);

    // The port the listening socket is bound to; -1 when it could not bind.
    int32_t get_listening_port() const;
    size_t get_num_clients() const;

protected:
    void on_thread_start() override {}
    void run(void* argument) override;

private:
    using client_list = std::vector<std::unique_ptr<peer_socket>>;

    void stop_tcp_server();
    void close_all_connections();
    // Accepts only after the loop has found a connection waiting.
    event_loop::watch_token watch_listener();
    void accept_new_clients(uint64_t now);
    // Closes a connection beyond the bounds of its address at once; false then.
    bool admit(platform::socket_handle accepted, const std::string& sender, bool known);
    bool is_within_other_bounds(const std::string& sender) const;
    // May close another known address's connection to make room.
    bool make_room_for_known(const std::string& sender);
    void close_most_idle_of(const std::string& address, const std::string& for_address);
    void add_client(platform::socket_handle accepted, bool known);
    bool is_known(const std::string& address) const;
    void apply_low_water(peer_socket& client, bool known);
    void close_idle_others(uint64_t now);
    // Watches the listening socket again once a pause after a failed accept is over.
    void resume_listening(uint64_t now);
    void check_keep_alive(uint64_t now);
    void erase_failed_clients();
    client_list::iterator erase_client(client_list::iterator position);
    void delete_client(std::unique_ptr<peer_socket>& client);
    // Accepts and closes of addresses other than known systems come as fast as a stranger likes.
    bool pass_other_line(bool known);
    // Runs on the event loop's thread after each read of a connection: its messages join the
    // list at once, and a failed connection wakes the thread to erase it.
    void on_client_activity(peer_socket& client);
    void drop_oldest_collected();
    // Until the next keep-alive round or the end of a listening pause; -1 for neither.
    int64_t time_to_next_deadline(uint64_t now) const;

    int32_t port_;
    int64_t keep_alive_period_ = 1000;  // 0 or less turns the keep-alive rounds off
    uint64_t last_keep_alive_check_ = 0;
    int32_t max_received_messages_ = 1000;
    bool server_running_ = false;
    bool stop_requested_ = false;
    std::string delimiter_ = default_delimiter;
    event_loop loop_;
    std::shared_ptr<socket_server> listening_socket_;
    event_loop::watch_token listening_watch_ = 0;
    bool listener_ready_ = false;  // the loop found a connection waiting; the server thread's own
    uint64_t listening_resumes_at_ = 0;  // after a failed accept (out of descriptors or memory)
    client_list clients_;
    bool classifying_ = false;  // known_peers_ names the known systems
    std::vector<std::string> known_peers_;
    int32_t known_low_water_ = 0;
    log_burst_throttle other_lines_{20, 10000};
    std::vector<received_message> received_messages_;
    size_t received_bytes_ = 0;
    std::atomic<bool> messages_waiting_{false};  // received_messages_ holds some: looked at without the lock
    size_t waiters_ = 0;                         // threads asleep for messages; under received_mutex_
    std::chrono::steady_clock::time_point last_arrival_;  // of the last messages; under received_mutex_
    std::atomic<int32_t> late_waits_{0};  // waits in a row whose messages came after the spin
    std::condition_variable_any messages_arrived_;
    mutable std::recursive_mutex server_mutex_;
    std::recursive_mutex received_mutex_;
};

}  // namespace kelm::socket
