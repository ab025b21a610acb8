#pragma once
// The node's TCP server: a thread that accepts every peer's connection, probes each once per
// period with the keep-alive message, drops dead ones, and merges the messages its peer sockets
// cut into one list that the agent takes. The server side never sends payload.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kelm/socket/peer_socket.h"
#include "kelm/socket/socket_server.h"
#include "kelm/threading/thread.h"

namespace kelm::socket {

class tcp_server : public threading::thread {
public:
    // Listens on every local address at the port and starts the thread. Port 0 takes a free one.
    explicit tcp_server(int32_t port);
    // Stops the thread, then closes every connection.
    ~tcp_server() override;

    // Logs an error when the thread runs already.
    void start_tcp_server();

    // Everything collected since the last take, oldest first, grouped by connection in accept
    // order within one collection.
    std::vector<received_message> take_received_messages();

    // The most messages a connection keeps between two collections (also for connections
    // accepted later).
    void set_max_received_messages(int32_t limit);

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
    void accept_new_client();
    void check_keep_alive(uint64_t now);
    void erase_failed_clients();
    client_list::iterator erase_client(client_list::iterator position);
    void delete_client(std::unique_ptr<peer_socket>& client);
    void collect_received_messages();

    int32_t port_;
    int64_t keep_alive_period_ = 1000;  // 0 or less turns the keep-alive rounds off
    uint64_t last_keep_alive_check_ = 0;
    int32_t max_received_messages_ = 1000;
    bool server_running_ = false;
    bool stop_requested_ = false;
    std::string delimiter_ = default_delimiter;
    std::shared_ptr<socket_server> listening_socket_;
    client_list clients_;
    std::vector<received_message> received_messages_;
    mutable std::recursive_mutex server_mutex_;
    std::recursive_mutex received_mutex_;
};

}  // namespace kelm::socket
