#include "kelm/socket/mesh_network.h"

#include <chrono>

#include "kelm/log.h"
#include "kelm/platform/socket.h"
#include "kelm/socket/socket_error.h"

namespace kelm::socket {
namespace {

const log_module mesh_module{"network.mesh_network"};

// Pause after a failed receive, so that a lasting fault cannot spin the receiving thread.
constexpr auto failed_receive_pause = std::chrono::milliseconds(100);

}  // namespace

packet_queue::packet_queue() : count_(std::make_unique<semaphore>(0)) {}

bool packet_queue::push(std::string packet) {
    std::lock_guard lock(mutex_);
    packets_.push_back(std::move(packet));
    if (count_->release()) return true;
    // Never a packet without its count: it would wait behind the later ones for ever.
    packets_.pop_back();
    return false;
}

bool packet_queue::pop(std::string& packet) {
    const bool counted = count_->wait(wait_timeout_ms);
    std::lock_guard lock(mutex_);
    if (!counted || packets_.empty()) {
        packet.clear();
        return false;
    }
    packet = std::move(packets_.front());
    packets_.pop_front();
    return true;
}

void packet_queue::clear() {
    std::lock_guard lock(mutex_);
    if (packets_.empty()) return;
    count_ = std::make_unique<semaphore>(0);
    packets_.clear();
}

// The receiving side's socket: its blocking receive runs without the socket lock, so that
// another thread can end the wait.
class mesh_network::receive_socket : public socket_udp {
public:
    receive_socket() : socket_udp(mode_blocking) {}

    // One datagram into the buffer; the byte count, or -1 with the error.
    int64_t wait_for_datagram(char* data, size_t capacity, uint32_t& from_address, int32_t& error) {
        platform::socket_handle handle = platform::invalid_socket_handle;
        {
            std::lock_guard lock(socket_lock_);
            handle = handle_;
        }
        uint16_t from_port = 0;
        const int64_t received = platform::receive_datagram(handle, data, capacity, from_address, from_port);
        if (received < 0) error = platform::last_socket_error();
        return received;
    }

    // Ends a wait in progress and makes every later one return at once. The handle itself stays
    // open until the socket goes: closed now, its number could be reused under the waiting thread.
    void wake() {
        std::lock_guard lock(socket_lock_);
        platform::shutdown_socket(handle_);
    }
};

mesh_network::mesh_network(uint16_t port) : port_(port) {}

mesh_network::~mesh_network() { stop(); }

void mesh_network::start() {
    std::lock_guard lifecycle(lifecycle_mutex_);
    if (sending_thread_.joinable()) return;
    {
        // The network may have changed since the last run; learnt again when a datagram comes.
        std::lock_guard lock(mesh_mutex_);
        network_learnt_ = false;
    }

    send_socket_ = std::make_unique<socket_udp>(socket::mode_blocking);
    send_socket_->set_socket_mode(socket::mode_non_blocking);
    send_socket_->set_send_buffer_size(static_cast<int32_t>(buffer_size));
    sending_thread_ = std::thread([this] { sender_thread(); });

    receive_socket_ = std::make_unique<receive_socket>();
    receive_socket_->set_socket_shared(true);
    receive_socket_->bind(port_, "");
    // Binding makes a fresh handle: the buffer size goes on the bound one.
    receive_socket_->set_receive_buffer_size(static_cast<int32_t>(buffer_size));
    receiving_thread_ = std::thread([this] { receiver_thread(); });
}

bool mesh_network::stop() {
    std::lock_guard lifecycle(lifecycle_mutex_);
    if (!sending_thread_.joinable()) return false;
    if (!KELM_ASSERT(std::this_thread::get_id() != receiving_thread_.get_id(),
                     "stop the mesh from its owner, not from a listener of on_datagram"))
        return false;
    stopping_.store(true);
    // Both threads are woken before either is waited for: they end side by side.
    packet_queue_.push({});  // the sending thread then sees stopping_
    receive_socket_->wake();
    sending_thread_.join();
    send_socket_.reset();
    packet_queue_.clear();
    receiving_thread_.join();
    receive_socket_.reset();

    stopping_.store(false);
    return true;
}

void mesh_network::send(const char* data, size_t length) {
    // An empty datagram would end the reception of older nodes.
    if (!has_unicast_peers_.load() || length == 0) return;
    packet_queue_.push(std::string(data, length));
}

std::string mesh_network::get_node_name() const {
    std::lock_guard lock(mesh_mutex_);
    return node_name_;
}

void mesh_network::select_network(const Socket::Adapter& adapter) {
    std::lock_guard lock(mesh_mutex_);
    network_selected_ = true;
    apply_network(adapter);
}

void mesh_network::learn_default_network() {
    network_learnt_ = true;
    Socket::Adapter adapter;
    if (network_adapter_manager::instance().get_default_adapter(adapter)) apply_network(adapter);
}

void mesh_network::apply_network(const Socket::Adapter& adapter) {
    own_address_ = ipv4_from_string(adapter.ip_address);
    network_mask_ = ipv4_from_string(adapter.subnet_mask);
    network_id_ = own_address_ & network_mask_;
}

std::string mesh_network::get_sender_address() const { return ipv4_to_string(sender_address_.load()); }

std::string mesh_network::endpoint_text() const { return group_address_ + ":" + std::to_string(port_); }

void mesh_network::sender_thread() {
    std::vector<std::string> peers;
    {
        std::lock_guard lock(mesh_mutex_);
        peers = unicast_peers_;
    }
    has_unicast_peers_.exchange(!peers.empty());
    std::string packet;
    while (packet_queue_.pop(packet) && !stopping_.load())
        for (const auto& peer : peers) send_socket_->send(packet.data(), packet.size(), port_, peer);
}

bool mesh_network::is_accepted_sender(uint32_t address) {
    bool accepted = false;
    {
        std::lock_guard lock(mesh_mutex_);
        if (!network_selected_ && !network_learnt_) learn_default_network();
        // Only other nodes of the network are news.
        if (address == own_address_) return false;
        accepted = own_address_ != 0 && (address & network_mask_) == network_id_;
    }
    if (accepted) return true;
    KELM_LOG_EVERY_MS(5000, log_warning) << mesh_module << "mesh_network::receiver_thread() - " << endpoint_text()
                                         << " - Datagram from " << ipv4_to_string(address)
                                         << " is not from the selected network - Dropped.";
    return false;
}

void mesh_network::report_receive_failure(int32_t error) {
    if (error == platform::socket_error_msgsize) {
        KELM_LOG_EVERY_MS(5000, log_error) << mesh_module << "mesh_network::receiver_thread() - " << endpoint_text()
                                           << " - Packet is too big (>" << buffer_size << ") - Dropped.";
        return;
    }
    // An interrupted wait is no fault; only stop() ends the reception.
    if (error == platform::socket_error_intr) return;
    KELM_LOG_EVERY_MS(5000, log_error) << mesh_module << "mesh_network::receiver_thread() - " << endpoint_text()
                                       << " - Network reception error: " << socket_error_name(error);
    std::this_thread::sleep_for(failed_receive_pause);
}

void mesh_network::receiver_thread() {
    std::vector<char> buffer(buffer_size, 0);
    while (true) {
        uint32_t from_address = 0;
        int32_t error = 0;
        const int64_t received = receive_socket_->wait_for_datagram(buffer.data(), buffer.size(), from_address, error);
        if (stopping_.load()) return;
        if (received < 0) {
            report_receive_failure(error);
            continue;
        }
        // An empty datagram carries nothing; reception goes on either way.
        if (received == 0 || !is_accepted_sender(from_address)) continue;
        sender_address_.store(from_address);
        on_datagram.emit(buffer.data(), static_cast<uint64_t>(received));
    }
}

}  // namespace kelm::socket
