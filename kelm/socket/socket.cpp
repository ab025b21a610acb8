#include "kelm/socket/socket.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "kelm/platform/memory.h"
#include "kelm/socket/socket_error.h"

namespace kelm::socket {
namespace {

int32_t library_users = 0;

// How long a send that has begun waits for room for its rest on a non-blocking handle.
constexpr int64_t send_space_budget_ms = 1000;

std::string keep_alive_probe() { return std::string("?") + default_delimiter; }

}  // namespace

bool socket::start() {
    std::lock_guard lock(socket_layer_lock());
    // BSD sockets need no start-up; the count keeps start and end balanced as callers expect.
    if (library_users++ == 0) {
        // Messages of tens of KB come and go many times a second: memory given back to the OS at
        // each free would have every page of the next one faulted in again.
        platform::keep_freed_memory(kept_freed_memory_bytes);
        commit_log_text("SOCKET::start() - WSAStartup() successful", log_level_info, "network.socket");
    }
    return true;
}

void socket::end() {
    std::lock_guard lock(socket_layer_lock());
    if (--library_users == 0) commit_log_text("SOCKET::end() - WSACleanup() successful", log_level_info, "network.socket");
}

// The layer lock is taken only inside the socket lock (by start, end and the error naming),
// never around it, so the two always nest the same way.
socket::socket(int32_t kind) : kind_(kind) {
    std::lock_guard lock(socket_lock_);
    start();
    create_handle();
}

socket::socket(int32_t kind, platform::socket_handle accepted) : handle_(accepted), kind_(kind) {
    std::lock_guard lock(socket_lock_);
    start();
}

socket::~socket() {
    std::lock_guard lock(socket_lock_);
    close();
    end();
}

std::string socket::log_channel() const { return "network.socket"; }

void socket::create_handle() {
    static std::atomic<uint64_t> last_handle_id{0};
    const bool udp = kind_ == kind_udp;
    handle_ = platform::open_socket(udp ? platform::socket_type::datagram : platform::socket_type::stream);
    handle_id_ = ++last_handle_id;
    if (udp && handle_ != platform::invalid_socket_handle)
        platform::set_socket_option(handle_, platform::socket_option::broadcast, 1);
}

void socket::reopen() {
    std::lock_guard lock(socket_lock_);
    close();
    create_handle();
}

void socket::close() {
    std::lock_guard lock(socket_lock_);
    if (handle_ != platform::invalid_socket_handle) {
        if (connected_) {
            if (!platform::shutdown_socket(handle_)) {
                const int32_t error = platform::last_socket_error();
                if (error != platform::socket_error_notconn && error != platform::socket_error_connreset)
                    log("SOCKET::close() - shutdown() Failed.\nError : " + last_socket_error_name(), log_level_warning);
            }
            connected_ = false;
        }
        if (!platform::close_socket(handle_)) {
            log("SOCKET::close() - closesocket() Failed.\nError : " + last_socket_error_name(), log_level_error);
            return;
        }
    }
    handle_ = platform::invalid_socket_handle;
    peer_address_.clear();
    send_cut_ = false;
}

void socket::log_failure(const std::string& what, log_level level) {
    log(what + " Failed.\nIP : " + peer_address_ + "\nError : " + last_socket_error_name(), level);
}

void socket::set_socket_mode(int32_t mode) {
    std::lock_guard lock(socket_lock_);
    if (!platform::set_socket_non_blocking(handle_, mode == mode_non_blocking))
        log_failure("SOCKET::set_socket_mode() - ioctlsocket()", log_level_error);
    mode_ = mode;
}

bool socket::enable_tcp_no_delay(bool on) {
    std::lock_guard lock(socket_lock_);
    if (on) {
        std::printf("TCP-no-delay is on\n");
        std::fflush(stdout);
    }
    if (!platform::set_socket_option(handle_, platform::socket_option::tcp_no_delay, on ? 1 : 0))
        log_failure("SOCKET::enable_tcp_no_delay() - setsockopt()", log_level_error);
    int32_t value = on ? 1 : 0;
    if (!platform::get_socket_option(handle_, platform::socket_option::tcp_no_delay, value)) {
        log_failure("SOCKET::enable_tcp_no_delay() - getsockopt()", log_level_error);
        value = on ? 1 : 0;
    }
    return value != 0;
}

bool socket::set_size_option(platform::socket_option option, int32_t bytes, const char* what) {
    std::lock_guard lock(socket_lock_);
    if (platform::set_socket_option(handle_, option, bytes)) return true;
    log_failure(what, log_level_error);
    return false;
}

int32_t socket::get_size_option(platform::socket_option option, const char* what) {
    std::lock_guard lock(socket_lock_);
    int32_t bytes = 0;
    if (platform::get_socket_option(handle_, option, bytes)) return bytes;
    log_failure(what, log_level_error);
    return 0;
}

bool socket::set_receive_buffer_size(int32_t bytes) {
    return set_size_option(platform::socket_option::receive_buffer_size, bytes,
                           "SOCKET::set_receive_buffer_size() - setsockopt()");
}

bool socket::set_send_buffer_size(int32_t bytes) {
    return set_size_option(platform::socket_option::send_buffer_size, bytes,
                           "SOCKET::set_send_buffer_size() - setsockopt()");
}

bool socket::set_receive_low_water(int32_t bytes) {
    return set_size_option(platform::socket_option::receive_low_water, bytes,
                           "SOCKET::set_receive_low_water() - setsockopt()");
}

int32_t socket::get_receive_buffer_size() {
    return get_size_option(platform::socket_option::receive_buffer_size,
                           "SOCKET::get_receive_buffer_size() - getsockopt()");
}

int32_t socket::get_send_buffer_size() {
    return get_size_option(platform::socket_option::send_buffer_size, "SOCKET::get_send_buffer_size() - getsockopt()");
}

void socket::record_error(int32_t code) {
    std::lock_guard lock(socket_lock_);
    if (is_fatal_socket_error(code)) failed_ = true;
}

bool socket::resolve_connect_address(const std::string& host, uint32_t& address, bool verbose) {
    if (host.find('.') != std::string::npos) {
        address = platform::parse_ipv4(host);
        if (address != platform::ipv4_none) {
            peer_address_ = host;
            return true;
        }
    }
    // A name, also one with dots: a text that is no address must never become 255.255.255.255.
    if (!platform::resolve_host_ipv4(host, address)) {
        log("gethostbyname failed : " + last_socket_error_name(), log_level_error);
        return false;
    }
    peer_address_ = platform::format_ipv4(address);
    if (verbose) log("Socket_Client_V3 - remote host-name : " + host + " IP : " + peer_address_, log_level_debug);
    return true;
}

bool socket::Socket_Client_V3(const std::string& host, int32_t port, bool verbose) {
    std::lock_guard lock(socket_lock_);
    reopen();
    uint32_t address = 0;
    if (!resolve_connect_address(host, address, verbose)) return false;
    if (platform::connect_socket(handle_, address, static_cast<uint16_t>(port), platform::connect_timeout_ms)) {
        connect_failure_reported_ = false;
        connected_ = true;
        if (verbose)
            log("connected to '" + host + "' " + peer_address_ + ":" + std::to_string(port) + "]", log_level_debug);
        return true;
    }
    const int32_t error = platform::last_socket_error();
    const bool refused = error == platform::socket_error_connrefused || error == platform::socket_error_hostunreach;
    // A refusal reported once is not written again, but it stays a failure.
    if (refused && connect_failure_reported_) return false;
    if (refused) connect_failure_reported_ = true;
    log("connecting to " + host + ":[" + std::to_string(port) + "] " + last_socket_error_name(), log_level_error);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    return false;
}

bool socket::wait_to_send(size_t sent, int64_t& waited_ms) {
    // Nothing sent yet: report the full buffer at once (the keep-alive probe takes that as alive).
    // Part of it sent: the rest must follow, or the stream would be cut mid-message.
    if (sent == 0 || waited_ms >= send_space_budget_ms) return false;
    const auto begin = std::chrono::steady_clock::now();
    const bool ready = platform::wait_for_send_space(handle_, static_cast<int32_t>(send_space_budget_ms - waited_ms));
    waited_ms += std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
    return ready;
}

int64_t socket::send_raw(const char* data, size_t length) { return send_raw(std::string_view(data, length), {}); }

int64_t socket::send_raw(std::string_view first, std::string_view second) {
    std::lock_guard lock(socket_lock_);
    send_cut_ = false;  // this send carries the rest of a cut one
    const size_t length = first.size() + second.size();
    size_t sent = 0;
    int64_t waited_ms = 0;
    // As much per call as the socket takes; a short send is continued to the end.
    while (sent < length) {
        const size_t sent_of_first = std::min(sent, first.size());
        const int64_t result =
            platform::send_stream_parts(handle_, first.substr(sent_of_first), second.substr(sent - sent_of_first));
        if (result >= 0) {
            sent += static_cast<size_t>(result);
            continue;
        }
        const bool would_block = platform::last_socket_error() == platform::socket_error_wouldblock;
        if (!would_block || mode_ != mode_non_blocking || !wait_to_send(sent, waited_ms)) return result;
    }
    return static_cast<int64_t>(sent);
}

void socket::report_send_failure(const char* what) {
    std::lock_guard lock(socket_lock_);
    const int32_t error = platform::last_socket_error();
    const bool exempt = error == platform::socket_error_notconn ||
                        (error == platform::socket_error_wouldblock && mode_ == mode_non_blocking);
    if (!exempt) log_failure(what, log_level_warning);
    record_error(error);
}

int64_t socket::send_bytes(const char* data, size_t length) { return send_bytes(std::string_view(data, length), {}); }

int64_t socket::send_bytes(std::string_view first, std::string_view second) {
    const int64_t result = send_raw(first, second);
    if (result < 0) report_send_failure("SOCKET::send_bytes() - send()");
    return result;
}

int64_t socket::send_now(std::string_view first, std::string_view second) {
    std::unique_lock lock(socket_lock_, std::try_to_lock);
    if (!lock.owns_lock() || !connected_ || send_cut_) return -1;
    const int64_t sent = platform::send_stream_now(handle_, first, second);
    send_cut_ = sent > 0 && static_cast<size_t>(sent) < first.size() + second.size();
    return sent;
}

int64_t socket::send_line(std::string text) {
    std::lock_guard lock(socket_lock_);
    text.push_back('\n');
    const int64_t result = platform::send_stream(handle_, text.data(), text.size());
    if (result < 0) report_send_failure("SOCKET::send_line() - send()");
    return result;
}

int64_t socket::receive_bytes(std::string& data, size_t limit) {
    std::lock_guard lock(socket_lock_);
    while (data.size() < limit) {
        size_t waiting = 0;
        if (!platform::bytes_waiting(handle_, waiting) && mode_ == mode_blocking) {
            log_failure("SOCKET::receive_bytes() - ioctlsocket()", log_level_error);
            return static_cast<int64_t>(data.size());
        }
        // Blocking handle: read only what has arrived, so the call never waits.
        if (mode_ == mode_blocking && waiting == 0) return static_cast<int64_t>(data.size());
        // Everything that waits in one call, straight into the text. With nothing reported the
        // non-blocking read still asks, to learn of an end or an error.
        const size_t wanted = std::min(std::max(waiting, buffer_size), limit - data.size());
        const size_t old_size = data.size();
        data.resize(old_size + wanted);
        const int64_t received = receive_into(data.data() + old_size, wanted);
        data.resize(old_size + static_cast<size_t>(std::max<int64_t>(received, 0)));
        if (received <= 0) return received;
        // A stream read that gets less than asked has emptied the socket: the would-block that
        // a further call would give is reported without making it.
        if (mode_ == mode_non_blocking && static_cast<size_t>(received) < wanted) {
            platform::set_last_socket_error(platform::socket_error_wouldblock);
            return -1;
        }
    }
    return static_cast<int64_t>(data.size());
}

int64_t socket::receive_into(char* buffer, size_t capacity) {
    std::lock_guard lock(socket_lock_);
    const int64_t received = platform::receive_stream(handle_, buffer, capacity);
    if (received > 0) connected_ = true;
    if (received >= 0) return received;
    const int32_t error = platform::last_socket_error();
    record_error(error);
    if (error == platform::socket_error_wouldblock && mode_ == mode_non_blocking) return received;
    if (connected_) {
        // Peers that reset their connections can do so as fast as they connect.
        static log_burst_throttle receive_failures(20, 10000);
        if (error == platform::socket_error_pipe || error == platform::socket_error_netunreach ||
            error == platform::socket_error_notconn)
            log_throttled(receive_failures,
                          "SOCKET::receive_bytes : host " + peer_address_ + " is no longer sending\nError : " +
                              last_socket_error_name(),
                          log_level_warning);
        else
            log_throttled(receive_failures,
                          "SOCKET::receive_bytes() - recv() Failed.\nIP : " + peer_address_ + "\nError : " +
                              last_socket_error_name(),
                          log_level_error);
    }
    reopen();
    return received;
}

bool socket::set_in_address() {
    std::lock_guard lock(socket_lock_);
    uint32_t address = 0;
    uint16_t port = 0;
    if (!platform::get_peer_address(handle_, address, port)) {
        log_failure("SOCKET::set_in_address() - getpeername()", log_level_error);
        return false;
    }
    peer_address_ = platform::format_ipv4(address);
    return true;
}

bool socket::is_valid() {
    std::lock_guard lock(socket_lock_);
    static const std::string probe = keep_alive_probe();
    // Never waits for room: the probe runs on loop threads and under the agent's lock, and a
    // peer that reads nothing would hold them until the connection times out.
    const int64_t sent = platform::send_stream_if_room(handle_, probe.data(), probe.size());
    if (sent == static_cast<int64_t>(probe.size())) return true;
    if (sent >= 0) {
        // Only part went: the next message would reach the peer spoiled, so the stream ends here.
        reopen();
        return false;
    }
    const int32_t error = platform::last_socket_error();
    if (error == platform::socket_error_wouldblock) return true;  // alive, its send buffer is full
    if (error == platform::socket_error_notconn && connect_failure_reported_) {
        reopen();
        return false;
    }
    log_probe_failure(error);
    reopen();
    return false;
}

void socket::log_probe_failure(int32_t error) {
    // Every connection that ends is found by a probe: under churn these would come by the thousand.
    static log_burst_throttle probe_failures(20, 10000);
    if (error == platform::socket_error_notconn || error == platform::socket_error_pipe ||
        error == platform::socket_error_netunreach)
        log_throttled(probe_failures,
                      "SOCKET::is_valid() : no connection to : " + peer_address_ + "\nError : " + last_socket_error_name(),
                      log_level_warning);
    else
        log_throttled(probe_failures,
                      "SOCKET::is_valid() - send_bytes() Failed.\nIP : " + peer_address_ + "\nError : " +
                          last_socket_error_name(),
                      log_level_error);
}

void socket::log_throttled(log_burst_throttle& kind, const std::string& text, log_level level) {
    const auto verdict = kind.pass();
    if (verdict == log_burst_throttle::verdict::drop) return;
    log(verdict == log_burst_throttle::verdict::write_with_note ? text + repeated_issue_note : text, level);
}

std::optional<bool> socket::is_valid_unless_in_use() {
    std::unique_lock lock(socket_lock_, std::try_to_lock);
    if (!lock.owns_lock() || send_cut_) return std::nullopt;
    return is_valid();
}

event_loop::watch_token socket::watch(event_loop& loop, event_loop::handler on_ready) {
    std::lock_guard lock(socket_lock_);
    return loop.watch(handle_, std::move(on_ready));
}

bool socket::is_open() const {
    std::lock_guard lock(socket_lock_);
    return handle_ != platform::invalid_socket_handle;
}

bool socket::is_connected() const {
    std::lock_guard lock(socket_lock_);
    return connected_;
}

bool socket::is_failed() const {
    std::lock_guard lock(socket_lock_);
    return failed_;
}

void socket::clear_failed() {
    std::lock_guard lock(socket_lock_);
    failed_ = false;
}

int32_t socket::get_mode() const {
    std::lock_guard lock(socket_lock_);
    return mode_;
}

std::string socket::get_peer_address() const {
    std::lock_guard lock(socket_lock_);
    return peer_address_;
}

int32_t socket::get_local_port() const {
    std::lock_guard lock(socket_lock_);
    uint32_t address = 0;
    uint16_t port = 0;
    if (!platform::get_local_address(handle_, address, port)) return -1;
    return port;
}

}  // namespace kelm::socket
