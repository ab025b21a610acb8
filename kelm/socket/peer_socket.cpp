#include "kelm/socket/peer_socket.h"

#include <algorithm>

namespace kelm::socket {
namespace {

constexpr const char* peer_module = "network.peer_socket";

}  // namespace

peer_socket::peer_socket(platform::socket_handle accepted) : socket(kind_tcp, accepted) {
    connected_ = set_in_address();
    remote_address_ = peer_address_;
    timer_.callback_ = [this] { on_timer(); };
    timer_.start_timer();
}

peer_socket::~peer_socket() { timer_.stop_timer(); }

void peer_socket::set_delimiter(const std::string& delimiter) {
    std::lock_guard lock(socket_lock_);
    delimiter_ = delimiter;
}

void peer_socket::set_message_limit(int32_t limit) {
    std::lock_guard lock(socket_lock_);
    message_limit_ = limit;
}

std::vector<received_message> peer_socket::take_received_messages() {
    std::deque<std::string> taken;
    {
        std::lock_guard lock(received_mutex_);
        taken.swap(received_messages_);
    }
    std::vector<received_message> messages;
    messages.reserve(taken.size());
    for (auto& text : taken) messages.push_back({remote_address_, std::move(text)});
    return messages;
}

void peer_socket::on_timer() {
    {
        std::lock_guard lock(socket_lock_);
        if (failed_) return;
    }
    receive();
}

std::vector<std::string> peer_socket::cut_messages(std::string& data, size_t searched,
                                                   const std::string& delimiter) const {
    std::vector<std::string> messages;
    // The old pending bytes hold no delimiter; only their last bytes can start one.
    size_t start = 0;
    size_t from = searched >= delimiter.size() ? searched - delimiter.size() + 1 : 0;
    for (size_t found; (found = data.find(delimiter, from)) != std::string::npos; from = start) {
        std::string message = data.substr(start, found - start);
        if (message != "?") messages.push_back(std::move(message));
        start = found + delimiter.size();
    }
    data.erase(0, start);
    return messages;
}

void peer_socket::receive() {
    std::string read;
    if (receive_bytes(read, max_pending_bytes + 1) < 0) record_error(platform::last_socket_error());
    if (read.empty()) return;

    std::string data;
    std::string delimiter;
    size_t limit = 0;
    {
        std::lock_guard lock(socket_lock_);
        data = pending_data_;
        delimiter = delimiter_;
        limit = static_cast<size_t>(std::max(message_limit_, 0));
    }
    std::vector<std::string> messages;
    if (delimiter.empty()) {
        messages.push_back(std::move(read));
    } else {
        const size_t searched = data.size();
        data += read;
        messages = cut_messages(data, searched, delimiter);
        if (data.size() > max_pending_bytes) {
            // A stream that never delimits would otherwise grow without end.
            commit_log_text("(" + remote_address_ + ") : receive - no message delimiter in " +
                                std::to_string(data.size()) + " bytes. Connection dropped.",
                            log_level_warning, peer_module);
            data.clear();
            std::lock_guard lock(socket_lock_);
            failed_ = true;
        }
        std::lock_guard lock(socket_lock_);
        pending_data_ = std::move(data);
    }
    store_messages(messages, limit);
}

void peer_socket::store_messages(std::vector<std::string>& messages, size_t limit) {
    std::lock_guard lock(received_mutex_);
    for (auto& message : messages) received_messages_.push_back(std::move(message));
    while (received_messages_.size() > limit) {
        received_messages_.pop_front();
        commit_log_text("(" + remote_address_ + ") : receive - internal buffer stack overflow. Data will be lost.",
                        log_level_warning, peer_module);
    }
}

}  // namespace kelm::socket
