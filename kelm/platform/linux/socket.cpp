/*
 * Offers IPv4 stream and datagram sockets over the Linux socket calls while reporting errors as
 * Winsock codes. Addresses and ports are in host byte order on the caller's side and are swapped
 * only where a system structure is filled or read. A failing call returns false, -1 or the invalid
 * handle and leaves its code in a per-thread variable, so the code has to be read on the thread
 * that made the call, before a later failure replaces it. Success does not clear that variable; it
 * means something only after a reported failure.
 */
#include "kelm/platform/socket.h"

#include <arpa/inet.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace kelm::platform {
namespace {

// One value per thread, like errno: a failure on one thread cannot overwrite the code another is
// about to read.
thread_local int32_t last_error = socket_error_none;

// Several Linux errors can share one Winsock code, so the translation cannot be reversed: EACCES
// and EPERM both become socket_error_acces, and EMFILE and ENFILE both become socket_error_mfile.
int32_t winsock_code(int error) {
    switch (error) {
        case 0: return socket_error_none;
        case EINTR: return socket_error_intr;
        case EACCES:
        case EPERM: return socket_error_acces;
        case EFAULT: return socket_error_fault;
        case EINVAL: return socket_error_inval;
        case EMFILE:
        case ENFILE: return socket_error_mfile;
        // Linux sends on a stream that is not (or no longer) connected give EPIPE; Winsock
        // says "not connected", and the socket layer relies on that.
        case EPIPE: return socket_error_notconn;
        // EWOULDBLOCK has the same value as EAGAIN on Linux, so this case covers both.
        case EAGAIN: return socket_error_wouldblock;
        case EINPROGRESS: return socket_error_inprogress;
        case EALREADY: return socket_error_already;
        case EBADF:
        case ENOTSOCK: return socket_error_notsock;
        case EDESTADDRREQ: return socket_error_destaddrreq;
        case EMSGSIZE: return socket_error_msgsize;
        case ENOPROTOOPT: return socket_error_noprotoopt;
        case EPROTONOSUPPORT: return socket_error_protonosupport;
        case EOPNOTSUPP: return socket_error_opnotsupp;
        case EAFNOSUPPORT: return socket_error_afnosupport;
        case EADDRINUSE: return socket_error_addrinuse;
        case EADDRNOTAVAIL: return socket_error_addrnotavail;
        case ENETDOWN: return socket_error_netdown;
        case ENETUNREACH: return socket_error_netunreach;
        case ENETRESET: return socket_error_netreset;
        case ECONNABORTED: return socket_error_connaborted;
        case ECONNRESET: return socket_error_connreset;
        case ENOBUFS:
        case ENOMEM: return socket_error_nobufs;
        case EISCONN: return socket_error_isconn;
        case ENOTCONN: return socket_error_notconn;
        case ESHUTDOWN: return socket_error_shutdown;
        case ETIMEDOUT: return socket_error_timedout;
        case ECONNREFUSED: return socket_error_connrefused;
        case EHOSTDOWN: return socket_error_hostdown;
        case EHOSTUNREACH: return socket_error_hostunreach;
        // An errno without a case keeps its Linux number, so a caller can receive a code outside
        // the socket_error constants.
        default: return error;
    }
}

// Every OS failure passes through here, so errno is translated in one place.
template <typename result_type>
result_type fail(result_type result) {
    // Reads errno, so fail has to come straight after the failed call; any library call in between
    // could replace the reason. The caller's result is passed through unchanged, which lets a
    // failure be recorded and returned in one statement.
    last_error = winsock_code(errno);
    return result;
}

sockaddr_in make_address(uint32_t address, uint16_t port) {
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_port = htons(port);
    result.sin_addr.s_addr = htonl(address);
    return result;
}

// Keeps descriptors 0 to 2 free: a socket there would receive whatever the program (or a
// library) writes to standard output or error.
socket_handle above_standard_descriptors(int fd) {
    // A negative fd is a failed call: it goes back untouched, with errno still holding the reason
    // for the caller's fail.
    if (fd < 0 || fd > STDERR_FILENO) return fd;
    // F_DUPFD_CLOEXEC picks the lowest free descriptor from 3 upwards. If standard input was
    // closed and the socket came out as 0, it might move to 3; the old number is closed
    // afterwards, even when the duplication failed, so nothing leaks.
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int saved = errno;
    ::close(fd);
    // close may change errno, and the caller still has to translate the error of a failed fcntl.
    errno = saved;
    return moved;
}

// TCP_NODELAY belongs to the TCP level, the other options to the socket level. For a value outside
// these cases the result is false and level and name stay as they were passed in.
bool option_level_and_name(socket_option option, int& level, int& name) {
    switch (option) {
        case socket_option::broadcast: level = SOL_SOCKET, name = SO_BROADCAST; return true;
        case socket_option::reuse_address: level = SOL_SOCKET, name = SO_REUSEADDR; return true;
        case socket_option::tcp_no_delay: level = IPPROTO_TCP, name = TCP_NODELAY; return true;
        case socket_option::receive_buffer_size: level = SOL_SOCKET, name = SO_RCVBUF; return true;
        case socket_option::send_buffer_size: level = SOL_SOCKET, name = SO_SNDBUF; return true;
        case socket_option::receive_low_water: level = SOL_SOCKET, name = SO_RCVLOWAT; return true;
    }
    return false;
}

// A failed query counts as "not a datagram socket" and leaves last_error alone, so close_socket
// reports the error of close itself.
bool is_datagram_handle(socket_handle handle) {
    int type = 0;
    socklen_t length = sizeof(type);
    return getsockopt(handle, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_DGRAM;
}

// Joining and leaving differ only in the option name. Both addresses are in host order; an
// interface address of 0 is INADDR_ANY, which leaves the choice of interface to the kernel.
bool membership(socket_handle handle, int name, uint32_t group, uint32_t interface_address) {
    ip_mreq request{};
    request.imr_multiaddr.s_addr = htonl(group);
    request.imr_interface.s_addr = htonl(interface_address);
    if (setsockopt(handle, IPPROTO_IP, name, &request, sizeof(request)) != 0) return fail(false);
    return true;
}

// getaddrinfo returns its own EAI codes instead of setting errno, so winsock_code cannot translate
// them. EAI_SYSTEM is the exception, and resolve_host_ipv4 handles it before coming here.
int32_t resolver_error(int code) {
    switch (code) {
        case EAI_AGAIN: return socket_error_try_again;
        case EAI_FAIL: return socket_error_no_recovery;
        case EAI_NONAME: return socket_error_host_not_found;
        default: return socket_error_no_data;
    }
}

// Waits until a non-blocking connect has finished or the time is up; EINTR does not cut it short.
bool wait_for_connect(socket_handle handle, int32_t timeout_ms) {
    using clock = std::chrono::steady_clock;
    // A fixed deadline on the steady clock keeps interruptions from extending the wait: with 5000
    // ms allowed and a signal after 1200 ms, the next poll gets about 3800 ms. Changes to the wall
    // clock have no effect.
    const auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        // Also the way out after poll returned 0, since the loop then comes round with no time
        // left. A timeout_ms of 0 or less fails here without polling.
        if (left <= 0) {
            last_error = socket_error_timedout;
            return false;
        }
        pollfd entry{handle, POLLOUT, 0};
        const int ready = poll(&entry, 1, static_cast<int>(left));
        if (ready > 0) break;
        if (ready < 0 && errno != EINTR) return fail(false);
    }
    // POLLOUT says that the attempt has ended, not that it succeeded: a refused connection wakes
    // poll too. SO_ERROR holds the outcome, 0 for success, and is already an error number, so it
    // is translated directly and not through errno.
    int error = 0;
    socklen_t length = sizeof(error);
    if (getsockopt(handle, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return fail(false);
    if (error != 0) {
        last_error = winsock_code(error);
        return false;
    }
    return true;
}

}  // namespace

int32_t last_socket_error() { return last_error; }

void set_last_socket_error(int32_t code) { last_error = code; }

socket_handle open_socket(socket_type type) {
    const int kind = type == socket_type::datagram ? SOCK_DGRAM : SOCK_STREAM;
    // SOCK_CLOEXEC sets close-on-exec in the same step as the creation, so a program started by
    // another thread at that moment cannot inherit the socket.
    const socket_handle handle = above_standard_descriptors(socket(AF_INET, kind | SOCK_CLOEXEC, 0));
    if (handle < 0) return fail(invalid_socket_handle);
    if (type == socket_type::datagram) {
        // Linux would hand a socket bound to any address the datagrams of every group that any
        // socket of the machine joined; memberships belong to the socket that joined.
        const int off = 0;
        setsockopt(handle, IPPROTO_IP, IP_MULTICAST_ALL, &off, sizeof(off));
    }
    return handle;
}

bool close_socket(socket_handle handle) {
    // On Linux, close alone does not wake a thread blocked in a receive on the same socket;
    // shutdown does, even on an unconnected datagram socket, where it reports ENOTCONN. That
    // result is ignored. Stream sockets are not shut down here; shutdown_socket does that.
    if (is_datagram_handle(handle)) shutdown(handle, SHUT_RDWR);
    // Linux releases the descriptor even when close reports EINTR; retrying could close another.
    if (::close(handle) != 0 && errno != EINTR) return fail(false);
    return true;
}

bool shutdown_socket(socket_handle handle) {
    if (shutdown(handle, SHUT_RDWR) != 0) return fail(false);
    return true;
}

bool set_socket_non_blocking(socket_handle handle, bool non_blocking) {
    const int flags = fcntl(handle, F_GETFL);
    if (flags < 0) return fail(false);
    // The other status flags are carried over, because F_SETFL replaces the whole set. When the
    // mode is already the wanted one, the second system call is skipped.
    const int wanted = non_blocking ? flags | O_NONBLOCK : flags & ~O_NONBLOCK;
    if (wanted != flags && fcntl(handle, F_SETFL, wanted) != 0) return fail(false);
    return true;
}

bool set_socket_option(socket_handle handle, socket_option option, int32_t value) {
    int level = 0, name = 0;
    option_level_and_name(option, level, name);
    const int stored = value;
    if (setsockopt(handle, level, name, &stored, sizeof(stored)) != 0) return fail(false);
    return true;
}

bool get_socket_option(socket_handle handle, socket_option option, int32_t& value) {
    int level = 0, name = 0;
    option_level_and_name(option, level, name);
    int read = 0;
    socklen_t length = sizeof(read);
    if (getsockopt(handle, level, name, &read, &length) != 0) return fail(false);
    value = read;
    return true;
}

// Only datagram sockets have such a limit. A stream socket gets socket_error_noprotoopt, and size
// is left unchanged on either failure.
bool get_max_datagram_size(socket_handle handle, int32_t& size) {
    int type = 0;
    socklen_t length = sizeof(type);
    if (getsockopt(handle, SOL_SOCKET, SO_TYPE, &type, &length) != 0) return fail(false);
    if (type != SOCK_DGRAM) {
        last_error = socket_error_noprotoopt;
        return false;
    }
    // 65535 less the IPv4 and UDP headers.
    size = 65507;
    return true;
}

uint32_t parse_ipv4(const std::string& text) { return ntohl(inet_addr(text.c_str())); }

std::string format_ipv4(uint32_t address) {
    // Asked for the sender of every datagram: four small numbers need no formatted print.
    std::string text;  // at most 15 characters: held in the string itself, never on the heap
    for (int shift = 24; shift >= 0; shift -= 8) {
        // Three characters hold the largest byte value, 255. to_chars writes no terminating zero;
        // its ptr marks the end of the digits for append.
        char digits[3];
        text.append(digits, std::to_chars(digits, digits + sizeof(digits), (address >> shift) & 0xFFu).ptr);
        if (shift > 0) text += '.';
    }
    return text;
}

bool resolve_host_ipv4(const std::string& name, uint32_t& address) {
    addrinfo hints{};
    // Restricting the answers to IPv4 is what makes the cast to sockaddr_in below valid. The
    // socket type keeps the same address from being listed once per type.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int result = getaddrinfo(name.c_str(), nullptr, &hints, &found);
    if (result != 0) {
        // errno has a meaning here only for EAI_SYSTEM.
        last_error = result == EAI_SYSTEM ? winsock_code(errno) : resolver_error(result);
        return false;
    }
    // The first answer is taken, in the order the resolver chose. The list belongs to this
    // function and must be freed after the address has been copied out.
    address = ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
    freeaddrinfo(found);
    return true;
}

bool bind_socket(socket_handle handle, uint32_t address, uint16_t port) {
    const sockaddr_in local = make_address(address, port);
    if (bind(handle, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0) return fail(false);
    return true;
}

bool listen_socket(socket_handle handle, int32_t backlog) {
    if (listen(handle, backlog) != 0) return fail(false);
    return true;
}

int32_t max_listen_backlog() { return SOMAXCONN; }

socket_handle accept_connection(socket_handle listener) {
    // Accepted connections start non-blocking, whereas connect_socket hands back a blocking
    // socket. Moving the descriptor keeps that mode, since duplicates share their status flags.
    // The peer's address is not fetched here; get_peer_address gives it.
    const socket_handle accepted = above_standard_descriptors(accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (accepted < 0) return fail(invalid_socket_handle);
    return accepted;
}

bool connect_socket(socket_handle handle, uint32_t address, uint16_t port, int32_t timeout_ms) {
    // Non-blocking for the call so that a peer that never answers costs timeout_ms, not the
    // kernel's minutes of SYN retries.
    if (!set_socket_non_blocking(handle, true)) return false;
    const sockaddr_in remote = make_address(address, port);
    bool connected = connect(handle, reinterpret_cast<const sockaddr*>(&remote), sizeof(remote)) == 0;
    // EINPROGRESS is the normal answer of a non-blocking connect and means waiting; another error
    // is final. Both branches have recorded the reason by the time they give false.
    if (!connected) connected = errno == EINPROGRESS ? wait_for_connect(handle, timeout_ms) : fail(false);
    // Switching back to blocking may itself fail and overwrite last_error, so the outcome of the
    // connect is kept and restored before returning.
    const int32_t error = last_error;
    // Runs after success and failure alike. The socket ends up blocking even if it was
    // non-blocking before the call.
    set_socket_non_blocking(handle, false);
    if (connected) {
        // The same limit then applies to the open connection: sent data that stays unacknowledged
        // for timeout_ms makes the kernel drop the connection, instead of retransmitting for many
        // minutes.
        const unsigned int user_timeout = static_cast<unsigned int>(timeout_ms);
        setsockopt(handle, IPPROTO_TCP, TCP_USER_TIMEOUT, &user_timeout, sizeof(user_timeout));
    }
    last_error = error;
    return connected;
}

int64_t send_stream(socket_handle handle, const void* data, size_t length) {
    // MSG_NOSIGNAL: a peer that has gone must give EPIPE, not a SIGPIPE that ends the process.
    const ssize_t sent = send(handle, data, length, MSG_NOSIGNAL);
    if (sent < 0) return fail<int64_t>(-1);
    // May be less than length; the caller has to send the rest.
    return sent;
}

namespace {

// Hands both pieces to the kernel in one call, without first copying them into one buffer. The
// result counts across both: with parts of 10 and 100 bytes, a result of 40 means the first went
// out whole along with 30 bytes of the second. The const_cast is needed because iovec has no const
// form; sendmsg only reads the data.
int64_t send_two_parts(socket_handle handle, std::string_view first, std::string_view second, int flags) {
    iovec parts[2] = {{const_cast<char*>(first.data()), first.size()}, {const_cast<char*>(second.data()), second.size()}};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = 2;
    const ssize_t sent = sendmsg(handle, &message, MSG_NOSIGNAL | flags);
    if (sent < 0) return fail<int64_t>(-1);
    return sent;
}

}  // namespace

int64_t send_stream_parts(socket_handle handle, std::string_view first, std::string_view second) {
    return send_two_parts(handle, first, second, 0);
}

int64_t send_stream_now(socket_handle handle, std::string_view first, std::string_view second) {
    // MSG_DONTWAIT applies to this one call, so a blocking socket stays blocking for others. With
    // no room at all the result is -1 and socket_error_wouldblock.
    return send_two_parts(handle, first, second, MSG_DONTWAIT);
}

int64_t receive_stream(socket_handle handle, void* data, size_t capacity) {
    const ssize_t received = recv(handle, data, capacity, 0);
    if (received < 0) return fail<int64_t>(-1);
    // For a capacity above 0, a result of 0 means that the peer has finished sending; it is not an
    // error and sets no code.
    return received;
}

// Bit i of the result stands for handles[i]: for {5, -1, 9} with 5 and 9 ready it is binary 101.
// Handles after the 32nd are not looked at, as the result has no bits for them. The call does not
// wait, and a failed poll reads as nothing ready.
uint32_t ready_to_receive(std::span<const socket_handle> handles) {
    constexpr size_t most = 32;
    std::array<pollfd, most> entries{};
    const size_t count = std::min(handles.size(), most);
    // A negative descriptor is skipped by poll.
    for (size_t i = 0; i < count; ++i) entries[i] = {handles[i], POLLIN, 0};
    // The timeout of 0 makes this a pure query. The revents test below also accepts errors and
    // hang-ups, so that the following receive gets to report them.
    if (poll(entries.data(), count, 0) <= 0) return 0;
    uint32_t ready = 0;
    for (size_t i = 0; i < count; ++i)
        if (entries[i].revents != 0) ready |= 1u << i;
    return ready;
}

// Running out of time gives false with socket_error_wouldblock. Unlike wait_for_connect, a signal
// ends this wait, with socket_error_intr. True can also mean that the connection broke, which the
// next send then reports.
bool wait_for_send_space(socket_handle handle, int32_t timeout_ms) {
    pollfd entry{handle, POLLOUT, 0};
    const int ready = poll(&entry, 1, timeout_ms);
    if (ready < 0) return fail(false);
    if (ready == 0) last_error = socket_error_wouldblock;
    return ready > 0;
}

// When poll finds no room, nothing has been sent and the caller sees -1 with
// socket_error_wouldblock, as from a non-blocking send.
int64_t send_stream_if_room(socket_handle handle, const void* data, size_t length) {
    // Writable means a third of the send buffer is free; without that check MSG_DONTWAIT alone
    // could take part of the bytes into the last free space and cut the stream.
    pollfd entry{handle, POLLOUT, 0};
    const int ready = poll(&entry, 1, 0);
    if (ready < 0) return fail<int64_t>(-1);
    if (ready == 0) {
        last_error = socket_error_wouldblock;
        return -1;
    }
    const ssize_t sent = send(handle, data, length, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0) return fail<int64_t>(-1);
    return sent;
}

// For a stream this is the number of unread bytes; for a datagram socket Linux gives the size of
// the next datagram, not the sum of those queued.
bool bytes_waiting(socket_handle handle, size_t& count) {
    int waiting = 0;
    if (ioctl(handle, FIONREAD, &waiting) != 0) return fail(false);
    count = static_cast<size_t>(waiting);
    return true;
}

int64_t send_datagram(socket_handle handle, const void* data, size_t length, uint32_t address, uint16_t port) {
    const sockaddr_in remote = make_address(address, port);
    // MSG_DONTWAIT: a datagram the socket has no room for is dropped, as a full network would drop
    // it, rather than hold the caller (the agent's step announces through here).
    const ssize_t sent = sendto(handle, data, length, MSG_NOSIGNAL | MSG_DONTWAIT,
                                reinterpret_cast<const sockaddr*>(&remote), sizeof(remote));
    if (sent < 0) return fail<int64_t>(-1);
    return sent;
}

int64_t receive_datagram(socket_handle handle, void* data, size_t capacity, uint32_t& from_address,
                         uint16_t& from_port) {
    sockaddr_in remote{};
    socklen_t remote_length = sizeof(remote);
    // MSG_TRUNC makes the call return the datagram's real length, so an oversized one is seen.
    const ssize_t received =
        recvfrom(handle, data, capacity, MSG_TRUNC, reinterpret_cast<sockaddr*>(&remote), &remote_length);
    if (received < 0) return fail<int64_t>(-1);
    // The sender is stored before the size check, so it is known for an oversized datagram too.
    from_address = ntohl(remote.sin_addr.s_addr);
    from_port = ntohs(remote.sin_port);
    // With a capacity of 1500, a datagram of 2000 bytes makes recvfrom return 2000 and fails here.
    // The datagram is already gone from the queue, and data holds its first 1500 bytes.
    if (static_cast<size_t>(received) > capacity) {
        last_error = socket_error_msgsize;
        return -1;
    }
    return received;
}

bool get_peer_address(socket_handle handle, uint32_t& address, uint16_t& port) {
    sockaddr_in remote{};
    socklen_t length = sizeof(remote);
    if (getpeername(handle, reinterpret_cast<sockaddr*>(&remote), &length) != 0) return fail(false);
    address = ntohl(remote.sin_addr.s_addr);
    port = ntohs(remote.sin_port);
    return true;
}

// After a bind to port 0 this is how to learn which port the kernel chose.
bool get_local_address(socket_handle handle, uint32_t& address, uint16_t& port) {
    sockaddr_in local{};
    socklen_t length = sizeof(local);
    if (getsockname(handle, reinterpret_cast<sockaddr*>(&local), &length) != 0) return fail(false);
    address = ntohl(local.sin_addr.s_addr);
    port = ntohs(local.sin_port);
    return true;
}

bool join_multicast_group(socket_handle handle, uint32_t group, uint32_t interface_address) {
    return membership(handle, IP_ADD_MEMBERSHIP, group, interface_address);
}

bool leave_multicast_group(socket_handle handle, uint32_t group, uint32_t interface_address) {
    return membership(handle, IP_DROP_MEMBERSHIP, group, interface_address);
}

// Chooses the interface for outgoing multicast; the groups joined for receiving are not affected.
bool set_multicast_interface(socket_handle handle, uint32_t interface_address) {
    in_addr value{htonl(interface_address)};
    if (setsockopt(handle, IPPROTO_IP, IP_MULTICAST_IF, &value, sizeof(value)) != 0) return fail(false);
    return true;
}

}  // namespace kelm::platform
