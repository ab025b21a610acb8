#include "kelm/socket/tcp_client.h"

#include <algorithm>
#include <chrono>
#include <string_view>

#include "kelm/log.h"
#include "kelm/platform/memory.h"
#include "kelm/scoped_duration_log.h"
#include "kelm/socket/peer_socket.h"
#include "kelm/socket/socket_error.h"
#include "kelm/timing/clock.h"

namespace kelm::socket {
namespace {

constexpr const char* client_module = "network.tcp_client";
// Room kept for received bytes, so that appending never reallocates.
constexpr size_t pending_capacity = 0x1FFFFF;
// Queued messages up to this size share one buffer, sent with one call.
constexpr size_t segment_size = 64u << 10;
// A message given as a temporary that would fill half a segment alone is kept as it is: copying
// it would save no send call.
constexpr size_t kept_message_size = segment_size / 2;
// After every connect attempt, successful or not: a peer that is down costs one attempt per pause.
constexpr uint64_t reconnect_pause_ms = 100;
// The server side sends nothing but its keep-alive probe, one a second: the thread is woken to
// read them once this much has gathered (or the stream has ended), not for every probe.
constexpr int32_t received_batch_bytes = 16 << 10;
// Messages closer together than this are a burst (a send call on loopback takes a few µs).
constexpr auto burst_gap = std::chrono::microseconds(20);
// A larger message costs more to copy than its wake-up: the caller, who may hold locks of its
// own, leaves it to the thread.
constexpr size_t direct_send_limit = 4096;

}  // namespace

std::unique_ptr<tcp_client> create_tcp_client(const std::string& host) {
    return std::make_unique<tcp_client>(host, kestrix_tcp_port, default_delimiter, "");
}

tcp_client::tcp_client(std::string host, int32_t port, std::string delimiter, std::string name)
    : threading::thread(name.empty() ? "tcp_client" : name),
      host_(std::move(host)),
      port_(port),
      delimiter_(std::move(delimiter)),
      client_name_(std::move(name)) {
    // Running is set before the thread exists, so a stop that comes before the thread's first
    // step is never lost (the thread would otherwise run on and the destructor wait for ever).
    client_running_ = true;
    if (!start(nullptr)) {
        std::lock_guard lock(state_mutex_);
        client_running_ = false;
        finished_ = true;
    }
    log_info << log_module{client_module} << "Starting TCP client "
             << (client_name_.empty() ? "(anonymous)" : client_name_) << " [" << host_ << ":" << port_ << "]";
}

tcp_client::~tcp_client() {
    scoped_duration_log duration("~tcp_client( ) " + client_name_ + " [" + host_ + ":" + std::to_string(port_) + "]", 0);
    stop_client(true);
    {
        std::lock_guard lock(busy_mutex_);
        busy_ = false;
    }
    std::lock_guard lock(state_mutex_);
    connected_ = false;
}

void tcp_client::on_thread_start() {
    // Nothing to do here: the constructor has set running already.
}

void tcp_client::run(void*) {
    for (;;) {
        {
            std::lock_guard lock(state_mutex_);
            if (!client_running_) {
                finished_ = true;
                return;
            }
        }
        if (get_time_ms() >= next_step_at_) step();
        loop_.run_once(time_to_next_step());
    }
}

int64_t tcp_client::time_to_next_step() const {
    const uint64_t now = get_time_ms();
    if (now < next_step_at_) return static_cast<int64_t>(next_step_at_ - now);
    if (attempt_result_) return 0;
    std::lock_guard lock(state_mutex_);
    // Down with a host (also when a failed read or probe has re-created the handle): the next
    // attempt is due now.
    return (connected_ && socket_.is_connected()) || host_.empty() ? -1 : 0;
}

bool tcp_client::send(const std::string& message) { return send_message(message, nullptr); }

bool tcp_client::send(std::string&& message) { return send_message(message, &message); }

bool tcp_client::send_message(std::string_view message, std::string* taken_over) {
    // The delimiter never changes: the message is searched before the lock is taken.
    if (!delimiter_.empty() && platform::find_bytes(message, delimiter_) != std::string_view::npos) {
        log_error << log_module{client_module} << "tcp_client::send() : the message holds the delimiter and is not sent ["
                  << host_ << ":" << port_ << "]";
        return false;
    }
    {
        std::lock_guard lock(state_mutex_);
        // On an up link with nothing queued the caller's thread sends what goes without waiting:
        // handing the message over would cost the client's thread a wake-up on its way. Within a
        // burst the thread sends the rest in large writes, cheaper than a call per message.
        const auto now = std::chrono::steady_clock::now();
        const bool in_burst = now - last_send_call_ < burst_gap;
        last_send_call_ = now;
        size_t sent = 0;
        if (sends_directly_ && !in_burst && message.size() <= direct_send_limit && outgoing_segments_.empty()) {
            sent = static_cast<size_t>(std::max<int64_t>(socket_.send_now(message, delimiter_), 0));
            if (sent == message.size() + delimiter_.size()) return true;
        }
        if (taken_over && sent == 0 && message.size() >= kept_message_size) {
            outgoing_segments_.push_back({std::move(*taken_over), true});
            ++outgoing_count_;
        } else {
            queue_unsent(message, sent);
        }
    }
    loop_.wake();
    return true;
}

void tcp_client::queue_unsent(std::string_view message, size_t sent) {
    const size_t sent_of_message = std::min(sent, message.size());
    message.remove_prefix(sent_of_message);
    const std::string_view delimiter = std::string_view(delimiter_).substr(sent - sent_of_message);
    // Small messages share a segment, allocated once at its full size; a larger one gets its
    // own, allocated once at its size.
    const size_t bytes = message.size() + delimiter.size();
    if (outgoing_segments_.empty() || outgoing_segments_.back().delimiter_follows ||
        outgoing_segments_.back().bytes.size() + bytes > segment_size) {
        outgoing_segments_.emplace_back();
        outgoing_segments_.back().bytes.reserve(std::max(bytes, segment_size));
    }
    outgoing_segments_.back().bytes.append(message).append(delimiter);
    ++outgoing_count_;
}

bool tcp_client::is_connection_valid() {
    if (is_busy() || !is_connected()) return false;
    // Neither under the state mutex nor waiting for the socket: a connect or a send in progress
    // holds it, for up to the connect time-out when the peer has gone.
    const std::optional<bool> valid = socket_.is_valid_unless_in_use();
    if (!valid) return !is_busy();
    if (!*valid) loop_.wake();  // the next step reconnects
    return *valid;
}

bool tcp_client::is_connected() const {
    std::lock_guard lock(state_mutex_);
    return connected_;
}

bool tcp_client::is_busy() const {
    std::lock_guard lock(busy_mutex_);
    return busy_;
}

size_t tcp_client::get_num_outgoing_messages() const {
    std::lock_guard lock(state_mutex_);
    return outgoing_count_;
}

void tcp_client::stop_client(bool wait_for_end) {
    bool join = false;
    {
        std::lock_guard lock(state_mutex_);
        if (client_running_) {
            join_pending_ = true;
            client_running_ = false;
        }
        join = join_pending_;
    }
    loop_.wake();
    if (!wait_for_end) return;
    if (join) wait();
    std::lock_guard lock(state_mutex_);
    join_pending_ = false;
}

bool tcp_client::is_finished() const {
    std::lock_guard lock(state_mutex_);
    return finished_;
}

bool tcp_client::connect_once(const std::string& host, int32_t port) {
    {
        std::lock_guard lock(busy_mutex_);
        busy_ = true;
    }
    stop_watching_socket();  // the attempt replaces the handle
    {
        std::lock_guard lock(state_mutex_);
        sends_directly_ = false;
    }
    const bool up = socket_.Socket_Client_V3(host, port, true);
    if (up) {
        std::lock_guard lock(state_mutex_);
        socket_.set_socket_mode(socket::mode_blocking);
        socket_.enable_tcp_no_delay(false);
        socket_.set_receive_low_water(received_batch_bytes);
        socket_watch_ = socket_.watch(loop_, [this] { on_socket_ready(); });
    } else {
        KELM_LOG_ONCE(log_error) << log_module{client_module} << "tcp_client : connection to [" << host << ":" << port
                                 << "] failed with error : " << last_socket_error_name();
    }
    {
        std::lock_guard lock(busy_mutex_);
        busy_ = false;
    }
    next_step_at_ = get_time_ms() + reconnect_pause_ms;
    return up;
}

void tcp_client::step() {
    std::string host;
    int32_t port = 0;
    bool up = false;
    {
        std::lock_guard lock(state_mutex_);
        host = host_;
        port = port_;
        up = connected_;
    }
    up = up && socket_.is_connected();
    if (attempt_result_) {
        // The rest of the step that made an attempt, after its pause.
        up = *attempt_result_;
        attempt_result_.reset();
    } else if (!up && !host.empty()) {
        attempt_result_ = connect_once(host, port);
        return;
    }
    std::deque<outgoing_segment> taken;
    {
        std::lock_guard lock(state_mutex_);
        connected_ = up;
        sends_directly_ = false;  // nothing may overtake the taken messages
        taken.swap(outgoing_segments_);
        outgoing_count_ = 0;
    }
    // A failed send loses the rest: the connection is dropped and the next step reconnects.
    for (const auto& segment : taken) {
        const std::string_view delimiter = segment.delimiter_follows ? std::string_view(delimiter_) : std::string_view();
        if (!up || socket_.send_bytes(segment.bytes, delimiter) <= 0) break;
    }
    drop_connection_if_closed();
    std::lock_guard lock(state_mutex_);
    sends_directly_ = connected_;
}

void tcp_client::on_socket_ready() {
    std::string read;
    const int64_t result = socket_.receive_bytes(read, max_pending_bytes + 1);
    if (result == 0 || read.empty()) {
        // Ready with nothing to read: the stream has ended or failed, and would be reported
        // ready for ever. A later send or the agent's probe finds the link gone.
        stop_watching_socket();
    }
    if (!read.empty()) process_received_data(read);
    drop_connection_if_closed();
}

void tcp_client::stop_watching_socket() {
    loop_.unwatch(socket_watch_);
    socket_watch_ = 0;
}

void tcp_client::drop_connection_if_closed() {
    std::lock_guard lock(state_mutex_);
    if (socket_.is_failed()) drop_connection();
}

void tcp_client::drop_connection() {
    std::lock_guard lock(state_mutex_);
    connected_ = false;
    sends_directly_ = false;
    stop_watching_socket();
    socket_.reopen();
    socket_.clear_failed();
}

void tcp_client::process_received_data(const std::string& data) {
    std::lock_guard lock(state_mutex_);
    if (pending_bytes_.capacity() < pending_capacity) pending_bytes_.reserve(pending_capacity);
    // The server side sends only keep-alive probes: the messages are cut and dropped, only the
    // unfinished rest is kept.
    if (delimiter_.empty()) return;
    const size_t searched = pending_bytes_.size();
    pending_bytes_ += data;
    const size_t from = searched >= delimiter_.size() ? searched - delimiter_.size() + 1 : 0;
    const size_t last = std::string_view(pending_bytes_).substr(from).rfind(delimiter_);
    if (last != std::string_view::npos) pending_bytes_.erase(0, from + last + delimiter_.size());
    if (pending_bytes_.size() > max_pending_bytes) {
        log_warning << log_module{client_module} << "(" << host_ << ") : receive - no message delimiter in "
                    << pending_bytes_.size() << " bytes. Connection dropped.";
        pending_bytes_.clear();
        drop_connection();
    }
}

}  // namespace kelm::socket
