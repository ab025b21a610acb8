#include "kelm/socket/tcp_server.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

#include "kelm/log.h"
#include "kelm/timing/clock.h"

namespace kelm::socket {
namespace {

// A failed accept leaves the connection waiting: the listener would be ready at once again.
constexpr uint64_t listening_pause_ms = 100;
// A burst's next message comes within tens of microseconds; a sleeping taker would need as long
// again (often far longer on an idle virtual machine) to be woken for it.
constexpr auto received_spin = std::chrono::microseconds(50);
// Waits in a row whose messages came after the spin, from which on a wait sleeps at once.
constexpr int32_t late_waits_before_sleeping = 8;

}  // namespace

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
    // Without a thread nothing would ever clear the flag.
    if (!start(nullptr)) server_running_ = false;
}

void tcp_server::stop_tcp_server() {
    bool was_running = false;
    {
        std::lock_guard lock(server_mutex_);
        was_running = server_running_;
        stop_requested_ = true;
    }
    loop_.wake();
    // The thread's own end, not a flag: a loop ended by an exception is waited for all the same.
    if (was_running) wait();
}

void tcp_server::run(void*) {
    listening_watch_ = watch_listener();
    for (;;) {
        {
            std::lock_guard lock(server_mutex_);
            if (stop_requested_) break;
        }
        const uint64_t now = get_time_ms();
        resume_listening(now);
        accept_new_clients(now);
        if (keep_alive_period_ > 0 && static_cast<int64_t>(now - last_keep_alive_check_) > keep_alive_period_)
            check_keep_alive(now);
        erase_failed_clients();
        loop_.run_once(time_to_next_deadline(get_time_ms()));
    }
    loop_.unwatch(listening_watch_);
    std::lock_guard lock(server_mutex_);
    server_running_ = false;
}

int64_t tcp_server::time_to_next_deadline(uint64_t now) const {
    int64_t wait_ms = -1;
    const auto until = [&](uint64_t deadline) {
        const int64_t left = deadline > now ? static_cast<int64_t>(deadline - now) : 0;
        wait_ms = wait_ms < 0 ? left : std::min(wait_ms, left);
    };
    if (keep_alive_period_ > 0) until(last_keep_alive_check_ + static_cast<uint64_t>(keep_alive_period_) + 1);
    if (listening_watch_ == 0 && listening_socket_->is_open()) until(listening_resumes_at_);
    return wait_ms;
}

void tcp_server::resume_listening(uint64_t now) {
    if (listening_watch_ != 0 || now < listening_resumes_at_) return;
    listening_watch_ = watch_listener();
}

event_loop::watch_token tcp_server::watch_listener() {
    // Connections may wait from before the watch.
    listener_ready_ = true;
    return listening_socket_->watch(loop_, [this] { listener_ready_ = true; });
}

void tcp_server::accept_new_clients(uint64_t now) {
    std::lock_guard lock(server_mutex_);
    // An accept that could only find none is a call wasted on every keep-alive round.
    if (listening_watch_ == 0 || !listener_ready_) return;
    listener_ready_ = false;
    for (;;) {
        const platform::socket_handle accepted = listening_socket_->accept_connection();
        if (accepted != platform::invalid_socket_handle) {
            uint32_t address = 0;
            uint16_t port = 0;
            const std::string sender =
                platform::get_peer_address(accepted, address, port) ? platform::format_ipv4(address) : "";
            const bool known = is_known(sender);
            if (admit(accepted, sender, known)) add_client(accepted, known);
            continue;
        }
        if (platform::last_socket_error() != platform::socket_error_wouldblock) {
            loop_.unwatch(listening_watch_);
            listening_watch_ = 0;
            listening_resumes_at_ = now + listening_pause_ms;
        }
        return;
    }
}

bool tcp_server::admit(platform::socket_handle accepted, const std::string& sender, bool known) {
    if (known ? make_room_for_known(sender) : is_within_other_bounds(sender)) return true;
    platform::close_socket(accepted);
    KELM_LOG_EVERY_MS(5000, log_warning) << "TCP-server  (" << port_ << ") - refuses client " << sender
                                         << " - too many connections";
    return false;
}

bool tcp_server::is_within_other_bounds(const std::string& sender) const {
    size_t same_sender = 0;
    size_t others = 0;
    for (const auto& client : clients_) {
        same_sender += client->get_remote_address() == sender;
        others += !is_known(client->get_remote_address());
    }
    return same_sender < max_connections_per_other_address && others < max_other_connections;
}

bool tcp_server::make_room_for_known(const std::string& sender) {
    std::map<std::string, size_t> held;
    size_t total = 0;
    for (const auto& client : clients_)
        if (is_known(client->get_remote_address())) {
            ++held[client->get_remote_address()];
            ++total;
        }
    const size_t own = held[sender];
    if (own >= max_server_connections_per_address) return false;
    if (total < max_known_connections) return true;
    const auto busiest =
        std::max_element(held.begin(), held.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    // Only from an address that stays ahead: two that take places in turn would gain nothing.
    if (busiest->second <= own + 1) return false;
    close_most_idle_of(busiest->first, sender);
    return true;
}

void tcp_server::close_most_idle_of(const std::string& address, const std::string& for_address) {
    auto most_idle = clients_.end();
    for (auto it = clients_.begin(); it != clients_.end(); ++it)
        if ((*it)->get_remote_address() == address &&
            (most_idle == clients_.end() || (*it)->get_last_receive_time() < (*most_idle)->get_last_receive_time()))
            most_idle = it;
    KELM_LOG_EVERY_MS(5000, log_warning) << "TCP-server  (" << port_ << ") - closes an idle connection of " << address
                                         << " for one of " << for_address << " - too many connections";
    erase_client(most_idle);
}

bool tcp_server::is_known(const std::string& address) const {
    std::lock_guard lock(server_mutex_);
    return !classifying_ || std::binary_search(known_peers_.begin(), known_peers_.end(), address);
}

void tcp_server::set_known_peers(std::vector<std::string> addresses) {
    std::sort(addresses.begin(), addresses.end());
    std::lock_guard lock(server_mutex_);
    classifying_ = true;
    known_peers_ = std::move(addresses);
    // A peer often connects before its first announcement has made it known.
    for (auto& client : clients_) apply_low_water(*client, is_known(client->get_remote_address()));
}

void tcp_server::set_known_peer_low_water(int32_t bytes) {
    std::lock_guard lock(server_mutex_);
    known_low_water_ = bytes;
    for (auto& client : clients_) apply_low_water(*client, is_known(client->get_remote_address()));
}

void tcp_server::apply_low_water(peer_socket& client, bool known) {
    // A stranger is read at once: its silence is timed from its last read.
    if (known_low_water_ > 0) client.set_receive_low_water(known ? known_low_water_ : 1);
}

bool tcp_server::pass_other_line(bool known) { return known || other_lines_.pass() != log_burst_throttle::verdict::drop; }

void tcp_server::add_client(platform::socket_handle accepted, bool known) {
    auto peer = std::make_unique<peer_socket>(accepted, [this](peer_socket& client) { on_client_activity(client); });
    peer->set_receive_buffer_size(65535);
    peer->set_send_buffer_size(65535);
    peer->set_message_limit(max_received_messages_);
    peer->set_delimiter(delimiter_);
    apply_low_water(*peer, known);
    if (pass_other_line(known))
        log_info_text("TCP-server  (" + std::to_string(port_) + ") - accepts new client " + peer->get_peer_address() +
                      " - MAX_SND_BUFFER_SIZE : " + std::to_string(peer->get_send_buffer_size()) +
                      " - MAX_RCV_BUFFER_SIZE : " + std::to_string(peer->get_receive_buffer_size()));
    clients_.push_back(std::move(peer));
}

void tcp_server::check_keep_alive(uint64_t now) {
    std::lock_guard lock(server_mutex_);
    for (auto it = clients_.begin(); it != clients_.end();) it = (*it)->is_valid() ? it + 1 : erase_client(it);
    close_idle_others(now);
    last_keep_alive_check_ = now;
}

void tcp_server::close_idle_others(uint64_t now) {
    // A stranger's silent connection would hold a place of the small quota for ever.
    for (auto it = clients_.begin(); it != clients_.end();) {
        const bool idle = now - std::min(now, (*it)->get_last_receive_time()) > other_idle_limit_ms;
        it = idle && !is_known((*it)->get_remote_address()) ? erase_client(it) : it + 1;
    }
}

void tcp_server::erase_failed_clients() {
    std::lock_guard lock(server_mutex_);
    for (auto it = clients_.begin(); it != clients_.end();) it = (*it)->is_failed() ? erase_client(it) : it + 1;
}

void tcp_server::delete_client(std::unique_ptr<peer_socket>& client) {
    // The kept address: a failed connection has re-created its handle and lost its peer address.
    const bool logged = pass_other_line(is_known(client->get_remote_address()));
    if (logged) log_info_text("TCP_server : Client \"" + client->get_remote_address() + "\" is shutting down - ");
    client.reset();
    if (logged) log_info_text("done\n");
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

void tcp_server::on_client_activity(peer_socket& client) {
    bool wake_takers = false;
    {
        std::lock_guard received(received_mutex_);
        bool arrived = false;
        for (auto& message : client.take_received_messages()) {
            received_bytes_ += message.text.size();
            received_messages_.push_back(std::move(message));
            arrived = true;
        }
        drop_oldest_collected();
        // Only a message counts: a read that ends none must not make a quick wait look late.
        if (arrived) last_arrival_ = std::chrono::steady_clock::now();
        messages_waiting_ = !received_messages_.empty();
        wake_takers = waiters_ > 0 && messages_waiting_;
    }
    // Outside the lock, which a woken taker would otherwise wait for at once.
    if (wake_takers) messages_arrived_.notify_all();
    if (client.is_failed()) loop_.wake();
}

void tcp_server::drop_oldest_collected() {
    size_t dropped = 0;
    while (received_messages_.size() - dropped > max_collected_messages || received_bytes_ > max_collected_bytes)
        received_bytes_ -= received_messages_[dropped++].text.size();
    if (dropped == 0) return;
    received_messages_.erase(received_messages_.begin(), received_messages_.begin() + static_cast<ptrdiff_t>(dropped));
    KELM_LOG_EVERY_MS(5000, log_warning) << "TCP-server  (" << port_ << ") - received messages are not taken: "
                                         << dropped << " of the oldest dropped";
}

std::vector<received_message> tcp_server::take_received_messages() {
    // The agent asks every step, and nearly always finds nothing.
    if (!messages_waiting_) return {};
    std::vector<received_message> taken;
    std::lock_guard lock(received_mutex_);
    taken.swap(received_messages_);
    received_bytes_ = 0;
    messages_waiting_ = false;
    return taken;
}

bool tcp_server::wait_for_received_messages(int64_t timeout_ms) {
    using std::chrono::steady_clock;
    const auto start = steady_clock::now();
    const auto deadline = start + std::chrono::milliseconds(std::max<int64_t>(timeout_ms, 0));
    const auto spin_end = std::min(deadline, start + received_spin);
    if (late_waits_ < late_waits_before_sleeping)
        while (!messages_waiting_ && steady_clock::now() < spin_end) std::this_thread::yield();
    std::unique_lock lock(received_mutex_);
    if (!received_messages_.empty()) {
        late_waits_ = 0;  // served at once or by the spin
        return true;
    }
    ++waiters_;
    const bool waiting = messages_arrived_.wait_until(lock, deadline, [this] { return !received_messages_.empty(); });
    --waiters_;
    // Looking without sleeping pays while messages come within the spin (a burst, a quick
    // answer); in a steady stream slower than that it only takes the CPU the stream needs.
    const bool late = !waiting || last_arrival_ - start >= received_spin;
    late_waits_ = late ? std::min(late_waits_ + 1, late_waits_before_sleeping) : 0;
    return waiting;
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
