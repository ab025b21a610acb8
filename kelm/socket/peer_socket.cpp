#include "kelm/socket/peer_socket.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <string_view>

#include "kelm/socket/log_burst_throttle.h"
#include "kelm/timing/clock.h"

namespace kelm::socket {
namespace {

constexpr const char* peer_module = "network.peer_socket";

std::atomic<size_t> total_pending_bytes{0};

// A peer can make every message of a flood overflow the limit: its lines come in a short burst
// per window.
constexpr uint32_t overflow_lines_per_window = 256;
constexpr uint64_t overflow_window_ms = 10000;
log_burst_throttle overflow_lines(overflow_lines_per_window, overflow_window_ms);

// Reads land here, and messages are cut straight out of it: one copy from the kernel, one into
// each message, nothing cleared beforehand.
char* read_buffer() {
    // One per reading thread, the event loop's; kept for the thread's life.
    thread_local const std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(max_read_per_turn);
    return buffer.get();
}

}  // namespace

peer_socket::peer_socket(platform::socket_handle accepted, activity_handler on_activity)
    : socket(kind_tcp, accepted), on_activity_(std::move(on_activity)), last_receive_time_(get_time_ms()) {
    std::lock_guard lock(socket_lock_);
    // Before the first read: a blocking read of a handle with a low-water mark waits for that
    // many bytes, and a peer that sends fewer would hold the loop, and every connection, for ever.
    set_socket_mode(mode_non_blocking);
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
    cutter_.set_delimiter(delimiter);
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

void peer_socket::enforce_pending_bounds() {
    const size_t size = cutter_.pending_size();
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
    cutter_.drop_pending();
    failed_ = true;
}

bool peer_socket::receive() {
    std::vector<std::string> messages;
    size_t limit = 0;
    bool reading = true;
    {
        std::lock_guard lock(socket_lock_);
        limit = static_cast<size_t>(std::max(message_limit_, 0));
        // One read per turn: what is left is reported again once the others have had theirs.
        // Never past the pending bound, so that a stream without delimiter stops there.
        const size_t room = std::min(max_read_per_turn, max_pending_bytes + 1 - cutter_.pending_size());
        char* const buffer = read_buffer();
        const int64_t received = receive_into(buffer, room);
        if (received > 0) {
            last_receive_time_ = get_time_ms();
            cutter_.cut(std::string_view(buffer, static_cast<size_t>(received)), messages);
            enforce_pending_bounds();
            reading = !failed_;
        } else {
            // 0: the peer's end. A failure other than would-block has replaced the handle.
            reading = received < 0 && platform::last_socket_error() == platform::socket_error_wouldblock;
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
