/*
 * Sends and receives datagrams over one handle that is bound on demand: receive calls bind, which
 * re-creates the handle through reopen when the wanted port or local address differs from the
 * recorded one. send uses the handle as it stands and does not bind it itself. The recorded
 * binding, blocking state and sharing flag describe the handle, so code that changes or replaces
 * it has to update them under socket_lock_. Nested calls such as receive to bind to reopen take
 * that lock again, so it has to be recursive.
 */
#include "kelm/socket/socket_udp.h"

#include "kelm/socket/host_info.h"
#include "kelm/socket/socket_error.h"

namespace kelm::socket {
namespace {

constexpr const char* limited_broadcast = "255.255.255.255";

std::string endpoint_text(const std::string& host, int32_t port) { return host + ":" + std::to_string(port); }

}  // namespace

socket_udp::socket_udp(int32_t mode) : socket(kind_udp), udp_mode_(mode) {}

void socket_udp::reopen() {
    std::lock_guard lock(socket_lock_);
    socket::reopen();
    // The new handle starts out blocking, so the record is reset to match; a stale true would make
    // receive skip the switch and then wait although the mode says not to.
    handle_non_blocking_ = false;
    // Options die with the old handle, and this one has to be set before the bind that follows.
    if (shared_) set_socket_shared(true);
    bound_port_ = -1;
    bound_address_.clear();
}

void socket_udp::bind(int32_t port, const std::string& local_address) {
    std::lock_guard lock(socket_lock_);
    // Every receive binds: the common case costs a comparison.
    if (port == bound_port_ && local_address == bound_address_) return;
    uint32_t address = 0;
    if (!local_address.empty()) {
        address = platform::parse_ipv4(local_address);
        if (address == platform::ipv4_none)
            log("SOCKET_UDP_V3::bind() - inet_addr Failed and returned INADDR_NONE.\nIP : " +
                    endpoint_text(local_address, port),
                log_level_error);
        else if (address == 0)
            log("SOCKET_UDP_V3::bind() - inet_addr Failed and returned INADDR_ANY.\nIP : " +
                    endpoint_text(local_address, port),
                log_level_error);
    }
    // A bound socket cannot be bound a second time, so it is replaced. reopen also clears the
    // record, which is why the new port and address are stored after it.
    reopen();
    bound_port_ = port;
    bound_address_ = local_address;
    // The record is already set, so success needs nothing more; a failure undoes it, and receive
    // sees the -1 and gives up.
    if (platform::bind_socket(handle_, address, static_cast<uint16_t>(port))) return;
    // Forgotten, so that the next receive tries again (the port may be free by then).
    if (bind_failures_.pass())
        log("SOCKET_UDP_V3::bind() : bind() Failed.\nIP : " + endpoint_text(local_address, port) +
                "\nError: " + last_socket_error_name() + repeated_issue_note,
            log_level_error);
    bound_port_ = -1;
    bound_address_.clear();
}

// Runs before send takes socket_lock_, so a slow name lookup does not hold up other threads using
// the socket. A text without a dot goes through host_info first; the log still shows the caller's
// text.
bool socket_udp::resolve_destination(const std::string& host, int32_t port, uint32_t& address) {
    std::string target = host;
    if (host.find('.') == std::string::npos) {
        host_info info;
        info.resolve(host);
        target = info.ip_;
    }
    address = platform::parse_ipv4(target);
    if (address != platform::ipv4_none || target == limited_broadcast) return true;
    // Not an address: a name with dots, or one that did not resolve. Never the broadcast address.
    if (target != "-1" && platform::resolve_host_ipv4(target, address)) return true;
    static log_throttle unresolved(10000);
    if (unresolved.pass())
        log("SOCKET_UDP_V3::send() - unknown host, nothing sent.\nIP : " + endpoint_text(host, port) + "\nError: " +
                last_socket_error_name() + repeated_issue_note,
            log_level_error);
    return false;
}

int32_t socket_udp::send(const char* data, size_t length, int32_t port, std::string host) {
    if (host.empty()) return 0;
    uint32_t address = 0;
    if (!resolve_destination(host, port, address)) return 0;
    std::lock_guard lock(socket_lock_);
    if (address == platform::ipv4_none)
        log("SOCKET_UDP_V3::send() - inet_addr Failed and returned INADDR_NONE.\nIP : " + endpoint_text(host, port),
            log_level_error);
    else if (address == 0)
        log("SOCKET_UDP_V3::send() - inet_addr Failed and returned INADDR_ANY.\nIP : " + endpoint_text(host, port),
            log_level_error);
    const int64_t sent = platform::send_datagram(handle_, data, length, address, static_cast<uint16_t>(port));
    if (sent >= 0) return static_cast<int32_t>(sent);
    // Read before anything else can overwrite it; the choice of result and log below rests on this
    // copy.
    const int32_t error = platform::last_socket_error();
    record_error(error);
    // Ordinary for a non-blocking handle whose send buffer is full, so it is not logged.
    if (error == platform::socket_error_wouldblock) return -1;
    const std::string text = "SOCKET_UDP_V3::send() : sendto() Failed.\nIP :  " + endpoint_text(host, port) +
                             "\nError: " + last_socket_error_name();
    // An unreachable network or host can fail one send after another, so these messages share one
    // throttle across all sockets; other errors are logged each time.
    if (error == platform::socket_error_netunreach || error == platform::socket_error_hostunreach) {
        static log_throttle unreachable(10000);
        if (unreachable.pass()) log_error_text(text + repeated_issue_note);
    } else {
        log(text, log_level_error);
    }
    return 0;
}

int32_t socket_udp::send_string(const std::string& data, int32_t port, std::string host) {
    return send(data.data(), data.size(), port, std::move(host));
}

int32_t socket_udp::receive(std::string& data, int32_t port, const std::string& address, int32_t size,
                            const std::string& local_address) {
    if (!address.empty()) {
        static log_once misuse;
        if (misuse.pass())
            assert_handler(false, "address.empty()", "kelm/socket/socket_impl", 1596,
                           "The third parameter 'address'         of the receive method should not be use. If you "
                           "want to receive on a specific interface,         use the fifth parameter "
                           "'local_address' instead");
    }
    std::lock_guard lock(socket_lock_);
    bind(port, local_address);
    // A failed bind was written by the bind; an unbound handle has nothing to receive.
    if (bound_port_ < 0) return 0;
    const bool non_blocking = udp_mode_ == mode_non_blocking;
    // A fresh handle is blocking whatever the mode says. The record changes only after success, so
    // a failed switch is tried again by the next receive.
    if (non_blocking != handle_non_blocking_) {
        if (!platform::set_socket_non_blocking(handle_, non_blocking)) return 0;
        handle_non_blocking_ = non_blocking;
    }
    if (size <= 0) size = get_max_msg_size();
    // The buffer is kept between calls: with size 1500 every time, only the first call rebuilds
    // it.
    if (static_cast<size_t>(size) != receive_buffer_.size()) receive_buffer_.assign(static_cast<size_t>(size), 0);
    uint32_t from_address = 0;
    uint16_t from_port = 0;
    const int64_t received =
        platform::receive_datagram(handle_, receive_buffer_.data(), receive_buffer_.size(), from_address, from_port);
    const int32_t error = platform::last_socket_error();
    // An oversized datagram counts as a failure but still has a sender worth keeping; after other
    // failures the previous sender stays.
    if (received >= 0 || error == platform::socket_error_msgsize) sender_address_ = from_address;
    if (received >= 0) {
        // Copies just the bytes received: 20 bytes in a 1500-byte buffer give a 20-character
        // string. On failure data is left as it was.
        data.assign(receive_buffer_.data(), static_cast<size_t>(received));
        return static_cast<int32_t>(received);
    }
    record_error(error);
    // On Windows, connreset on a datagram socket reports that an earlier send met a closed port,
    // not a fault of this receive, so it counts as nothing waiting.
    if (error == platform::socket_error_wouldblock || error == platform::socket_error_connreset) return -1;
    static log_throttle failures(5000);
    if (failures.pass())
        log_error_text("socket_udp::receive from : " + platform::format_ipv4(sender_address_) + " on port [" +
                       std::to_string(port) + "] failed with error : " + last_socket_error_name() +
                       "\nlocal address : " + (local_address.empty() ? "was empty" : local_address) +
                       repeated_issue_note);
    return 0;
}

int32_t socket_udp::get_max_msg_size() {
    std::lock_guard lock(socket_lock_);
    // The cached value survives reopen; while it is still 0, each call asks the handle again.
    if (max_msg_size_ > 0) return max_msg_size_;
    if (!platform::get_max_datagram_size(handle_, max_msg_size_))
        log("SOCKET_UDP_V3::get_max_msg_size() - getsockopt() Failed.\nError: " + last_socket_error_name(),
            log_level_error);
    return max_msg_size_;
}

// An interface value of 0 leaves the choice to the system. The membership belongs to the current
// handle and is not recorded here, so reopen does not restore it.
int32_t socket_udp::membership(bool join, const std::string& group, const std::string& interface_address) {
    std::lock_guard lock(socket_lock_);
    const uint32_t group_value = platform::parse_ipv4(group);
    const uint32_t interface_value = interface_address.empty() ? 0 : platform::parse_ipv4(interface_address);
    const bool done = join ? platform::join_multicast_group(handle_, group_value, interface_value)
                           : platform::leave_multicast_group(handle_, group_value, interface_value);
    if (done) return 0;
    log(std::string("SOCKET::socket_udp::") + (join ? "join" : "leave") + "_multicast_group() - Failed.\nError : " +
            last_socket_error_name(),
        log_level_error);
    return -1;
}

int32_t socket_udp::join_multicast_group(const std::string& group, const std::string& interface_address) {
    return membership(true, group, interface_address);
}

int32_t socket_udp::leave_multicast_group(const std::string& group, const std::string& interface_address) {
    return membership(false, group, interface_address);
}

int32_t socket_udp::set_multicast_interface(const std::string& address) {
    std::lock_guard lock(socket_lock_);
    const uint32_t value = address.empty() ? 0 : platform::parse_ipv4(address);
    // A failure is only returned, not logged as it is for joins and leaves.
    return platform::set_multicast_interface(handle_, value) ? 0 : -1;
}

void socket_udp::set_socket_mode(int32_t mode) {
    std::lock_guard lock(socket_lock_);
    udp_mode_ = mode;
    // Applied at once; if it fails, handle_non_blocking_ keeps the old state and the next receive
    // tries the switch again.
    if (platform::set_socket_non_blocking(handle_, mode == mode_non_blocking))
        handle_non_blocking_ = mode == mode_non_blocking;
    else
        log("SOCKET::socket_udp::set_socket_mode() - ioctlsocket() Failed.\nError: " + last_socket_error_name(),
            log_level_error);
}

void socket_udp::set_socket_shared(bool shared) {
    std::lock_guard lock(socket_lock_);
    // Recorded even if setting the option fails, so the next reopen applies it to the new handle.
    shared_ = shared;
    if (!platform::set_socket_option(handle_, platform::socket_option::reuse_address, shared ? 1 : 0))
        log("SOCKET::socket_udp::set_socket_shared() - setsockopt() Failed, Error: " + last_socket_error_name(),
            log_level_error);
}

std::string socket_udp::get_sender_address() const {
    std::lock_guard lock(socket_lock_);
    return platform::format_ipv4(sender_address_);
}

int32_t socket_udp::get_bound_port() const {
    std::lock_guard lock(socket_lock_);
    // The port that was asked for, not one queried from the handle; -1 before the first bind,
    // after reopen and after a failed bind.
    return bound_port_;
}

}  // namespace kelm::socket
