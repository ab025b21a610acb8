#include "kelm/socket/peer_socket.h"

#include <algorithm>
#include <functional>

#include "kelm/socket/log_burst_throttle.h"

namespace kelm::socket {
namespace {

constexpr const char* peer_module = "network.peer_socket";

std::atomic<size_t> total_pending_bytes{0};

// A peer can make every message of a flood overflow the limit: its lines come in bursts.
log_burst_throttle overflow_lines(256, 1000);

// A large buffer left behind by one long message is given back once it is mostly unused.
constexpr size_t kept_pending_capacity = 1u << 20;

}  // namespace

peer_socket::peer_socket(platform::socket_handle accepted, activity_handler on_activity)
    : socket(kind_tcp, accepted), on_activity_(std::move(on_activity)) {
    std::lock_guard lock(socket_lock_);
    connected_ = set_in_address();
    remote_address_ = peer_address_;
    watch_ = watch(event_loop::shared(), [this] { on_readable(); });
}

peer_socket::~peer_socket() {
    event_loop::shared().unwatch_and_wait(watch_);
    total_pending_bytes -= counted_pending_;
}

void peer_socket::reopen() {
    // The loop must let go of the handle before it closes: its number may soon name another.
    event_loop::shared().unwatch(watch_);
    socket::reopen();
}

void peer_socket::set_delimiter(const std::string& delimiter) {
    std::lock_guard lock(socket_lock_);
    delimiter_ = delimiter;
}

void peer_socket::set_message_limit(int32_t limit) {
    std::lock_guard lock(socket_lock_);
    message_limit_ = limit;
}

size_t peer_socket::get_total_pending_bytes() { return total_pending_bytes; }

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

void peer_socket::on_readable() {
    const bool reading = !is_failed() && receive();
    if (!reading) event_loop::shared().unwatch(watch_);
    if (on_activity_) on_activity_(*this);
}

std::vector<std::string> peer_socket::cut_messages(size_t searched, const std::string& delimiter) {
    std::vector<std::string> messages;
    // Skips by the delimiter's length where the payload does not match: payload bytes that equal
    // its first character cost nothing.
    const std::boyer_moore_horspool_searcher searcher(delimiter.begin(), delimiter.end());
    // The old pending bytes hold no delimiter; only their last bytes can start one.
    size_t start = 0;
    size_t from = searched >= delimiter.size() ? searched - delimiter.size() + 1 : 0;
    for (;;) {
        const auto found = std::search(pending_data_.begin() + static_cast<ptrdiff_t>(from), pending_data_.end(), searcher);
        if (found == pending_data_.end()) break;
        const auto end = static_cast<size_t>(found - pending_data_.begin());
        const bool probe = end - start == 1 && pending_data_[start] == '?';
        if (!probe && start == 0 && end >= pending_data_.size() - end) {
            // A message that fills most of the pending bytes takes their buffer; only the
            // shorter rest is copied.
            std::string rest = pending_data_.substr(end + delimiter.size());
            pending_data_.resize(end);
            messages.push_back(std::move(pending_data_));
            pending_data_ = std::move(rest);
            from = 0;
            continue;
        }
        if (!probe) messages.emplace_back(pending_data_, start, end - start);
        start = from = end + delimiter.size();
    }
    pending_data_.erase(0, start);
    if (pending_data_.capacity() > kept_pending_capacity && pending_data_.size() < pending_data_.capacity() / 4)
        pending_data_.shrink_to_fit();
    return messages;
}

void peer_socket::enforce_pending_bounds() {
    const size_t size = pending_data_.size();
    const bool grew = size > counted_pending_;
    total_pending_bytes += size - counted_pending_;  // modular: a shrink subtracts
    counted_pending_ = size;
    std::string reason;
    if (size > max_pending_bytes)
        reason = "no message delimiter in " + std::to_string(size) + " bytes";
    else if (grew && total_pending_bytes > max_total_pending_bytes)
        reason = "unfinished messages of all connections above " + std::to_string(max_total_pending_bytes) + " bytes";
    if (reason.empty()) return;
    // A stream that never delimits would otherwise grow without end.
    commit_log_text("(" + remote_address_ + ") : receive - " + reason + ". Connection dropped.", log_level_warning,
                    peer_module);
    total_pending_bytes -= counted_pending_;
    counted_pending_ = 0;
    std::string().swap(pending_data_);
    failed_ = true;
}

bool peer_socket::receive() {
    std::vector<std::string> messages;
    size_t limit = 0;
    bool reading = true;
    {
        std::lock_guard lock(socket_lock_);
        const size_t searched = pending_data_.size();
        // Straight into the pending bytes: nothing already there is copied again.
        const int64_t result = receive_bytes(pending_data_, max_pending_bytes + 1);
        if (result < 0) record_error(platform::last_socket_error());
        reading = result != 0 && !failed_;
        if (pending_data_.size() == searched) return reading;
        limit = static_cast<size_t>(std::max(message_limit_, 0));
        if (delimiter_.empty()) {
            messages.push_back(pending_data_.substr(searched));
            pending_data_.resize(searched);
        } else {
            messages = cut_messages(searched, delimiter_);
            enforce_pending_bounds();
            reading = reading && !failed_;
        }
    }
    store_messages(messages, limit);
    return reading;
}

void peer_socket::store_messages(std::vector<std::string>& messages, size_t limit) {
    std::lock_guard lock(received_mutex_);
    for (auto& message : messages) received_messages_.push_back(std::move(message));
    while (received_messages_.size() > limit) {
        received_messages_.pop_front();
        const auto verdict = overflow_lines.pass();
        if (verdict == log_burst_throttle::verdict::drop) continue;
        std::string text = "(" + remote_address_ + ") : receive - internal buffer stack overflow. Data will be lost.";
        if (verdict == log_burst_throttle::verdict::write_with_note) text += repeated_issue_note;
        commit_log_text(text, log_level_warning, peer_module);
    }
}

}  // namespace kelm::socket
