#include "kelm/socket/tcp_server.h"

#include <chrono>
#include <thread>

#include "kelm/timing/clock.h"

namespace kelm::socket {

tcp_server::tcp_server(int32_t port)
    : threading::thread("tcp_server"),
      port_(port),
      listening_socket_(std::make_shared<socket_server>(port, platform::max_listen_backlog(), 1)) {
    start_tcp_server();
}

tcp_server::~tcp_server() {
    stop_tcp_server();
    close_all_connections();
}

void tcp_server::start_tcp_server() {
    std::lock_guard lock(server_mutex_);
    if (server_running_) {
        log_error_text("tcp_server::start_tcp_server() : thread already running.");
        return;
    }
    server_running_ = true;
    // Without a thread nothing would ever clear the flag, and stopping would wait for ever.
    if (!start(nullptr)) server_running_ = false;
}

void tcp_server::stop_tcp_server() {
    bool was_running = false;
    {
        std::lock_guard lock(server_mutex_);
        was_running = server_running_;
        stop_requested_ = true;
    }
    for (;;) {
        {
            std::lock_guard lock(server_mutex_);
            if (!server_running_) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (was_running) wait();
}

void tcp_server::run(void*) {
    for (;;) {
        int64_t period = 0;
        {
            std::lock_guard lock(server_mutex_);
            if (stop_requested_) {
                server_running_ = false;
                return;
            }
            period = keep_alive_period_;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const uint64_t now = get_time_ms();
        accept_new_client();
        if (period > 0 && static_cast<int64_t>(now - last_keep_alive_check_) > period) check_keep_alive(now);
        erase_failed_clients();
        collect_received_messages();
    }
}

void tcp_server::accept_new_client() {
    std::lock_guard lock(server_mutex_);
    const platform::socket_handle accepted = listening_socket_->accept_connection();
    if (accepted == platform::invalid_socket_handle) return;
    auto peer = std::make_unique<peer_socket>(accepted);
    peer->set_receive_buffer_size(65535);
    peer->set_send_buffer_size(65535);
    peer->set_message_limit(max_received_messages_);
    peer->set_delimiter(delimiter_);
    log_info_text("TCP-server  (" + std::to_string(port_) + ") - accepts new client " + peer->get_peer_address() +
                  " - MAX_SND_BUFFER_SIZE : " + std::to_string(peer->get_send_buffer_size()) +
                  " - MAX_RCV_BUFFER_SIZE : " + std::to_string(peer->get_receive_buffer_size()));
    peer->set_socket_mode(socket::mode_non_blocking);
    clients_.push_back(std::move(peer));
}

void tcp_server::check_keep_alive(uint64_t now) {
    std::lock_guard lock(server_mutex_);
    for (auto it = clients_.begin(); it != clients_.end();) it = (*it)->is_valid() ? it + 1 : erase_client(it);
    last_keep_alive_check_ = now;
}

void tcp_server::erase_failed_clients() {
    std::lock_guard lock(server_mutex_);
    for (auto it = clients_.begin(); it != clients_.end();) it = (*it)->is_failed() ? erase_client(it) : it + 1;
}

void tcp_server::delete_client(std::unique_ptr<peer_socket>& client) {
    // The kept address: a failed connection has re-created its handle and lost its peer address.
    log_info_text("TCP_server : Client \"" + client->get_remote_address() + "\" is shutting down - ");
    client.reset();
    log_info_text("done\n");
}

tcp_server::client_list::iterator tcp_server::erase_client(client_list::iterator position) {
    std::lock_guard lock(server_mutex_);
    delete_client(*position);
    return clients_.erase(position);
}

void tcp_server::close_all_connections() {
    std::lock_guard lock(server_mutex_);
    log_info_text("TCP-server (" + std::to_string(port_) + "): closing all connections ");
    for (auto& client : clients_) delete_client(client);
    clients_.clear();
}

void tcp_server::collect_received_messages() {
    std::lock_guard lock(server_mutex_);
    std::lock_guard received(received_mutex_);
    for (auto& client : clients_) {
        auto taken = client->take_received_messages();
        received_messages_.insert(received_messages_.end(), std::make_move_iterator(taken.begin()),
                                  std::make_move_iterator(taken.end()));
    }
}

std::vector<received_message> tcp_server::take_received_messages() {
    std::vector<received_message> taken;
    std::lock_guard lock(received_mutex_);
    taken.swap(received_messages_);
    return taken;
}

void tcp_server::set_max_received_messages(int32_t limit) {
    std::lock_guard lock(server_mutex_);
    max_received_messages_ = limit;
    for (auto& client : clients_) client->set_message_limit(limit);
}

int32_t tcp_server::get_listening_port() const {
    std::lock_guard lock(server_mutex_);
    return listening_socket_->get_local_port();
}

size_t tcp_server::get_num_clients() const {
    std::lock_guard lock(server_mutex_);
    return clients_.size();
}

}  // namespace kelm::socket
