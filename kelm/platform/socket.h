#pragma once
// IPv4 sockets for the socket layer. The layer was written against Winsock, so the seam speaks
// its vocabulary: every failing call leaves the calling thread's last error as a Winsock code
// (the socket_error_* values), which the layer names in its messages. Addresses are 32-bit
// values with the first octet in the most significant byte; ports are in host order.
//
// Calls block only where they say so. Sends never raise SIGPIPE; handles are close-on-exec and
// never take the standard descriptors 0 to 2.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kelm::platform {

using socket_handle = int;
inline constexpr socket_handle invalid_socket_handle = -1;

// The Winsock codes that the layer reports. An OS error without a Winsock equivalent is
// reported as its own errno value (always below 10000).
enum socket_error_code : int32_t {
    socket_error_none = 0,
    socket_error_intr = 10004,
    socket_error_acces = 10013,
    socket_error_fault = 10014,
    socket_error_inval = 10022,
    socket_error_mfile = 10024,
    socket_error_pipe = 10032,
    socket_error_wouldblock = 10035,
    socket_error_inprogress = 10036,
    socket_error_already = 10037,
    socket_error_notsock = 10038,
    socket_error_destaddrreq = 10039,
    socket_error_msgsize = 10040,
    socket_error_noprotoopt = 10042,
    socket_error_protonosupport = 10043,
    socket_error_opnotsupp = 10045,
    socket_error_afnosupport = 10047,
    socket_error_addrinuse = 10048,
    socket_error_addrnotavail = 10049,
    socket_error_netdown = 10050,
    socket_error_netunreach = 10051,
    socket_error_netreset = 10052,
    socket_error_connaborted = 10053,
    socket_error_connreset = 10054,
    socket_error_nobufs = 10055,
    socket_error_isconn = 10056,
    socket_error_notconn = 10057,
    socket_error_shutdown = 10058,
    socket_error_timedout = 10060,
    socket_error_connrefused = 10061,
    socket_error_hostdown = 10064,
    socket_error_hostunreach = 10065,
    socket_error_notinitialised = 10093,
    socket_error_host_not_found = 11001,
    socket_error_try_again = 11002,
    socket_error_no_recovery = 11003,
    socket_error_no_data = 11004,
};

// The calling thread's last socket error.
int32_t last_socket_error();
void set_last_socket_error(int32_t code);

enum class socket_type { stream, datagram };

// A new blocking IPv4 TCP or UDP handle; invalid_socket_handle on failure.
socket_handle open_socket(socket_type type);

// Releases the handle. A datagram handle is shut down first: that wakes a receive blocked on it
// in another thread, which close alone would leave waiting.
bool close_socket(socket_handle handle);

// Shuts both directions down; on a datagram handle it wakes a blocked receive (which then returns
// 0) even though it reports "not connected". To stop a receiving thread: shut down, let the thread
// leave, then close, so that it never touches a descriptor number the system has given again.
bool shutdown_socket(socket_handle handle);

bool set_socket_non_blocking(socket_handle handle, bool non_blocking);

// receive_low_water: how many bytes must have arrived before a stream handle counts as readable
// (an end or an error always counts).
enum class socket_option {
    broadcast,
    reuse_address,
    tcp_no_delay,
    receive_buffer_size,
    send_buffer_size,
    receive_low_water
};
bool set_socket_option(socket_handle handle, socket_option option, int32_t value);
bool get_socket_option(socket_handle handle, socket_option option, int32_t& value);

// The largest datagram a datagram handle takes (65507 for IPv4).
bool get_max_datagram_size(socket_handle handle, int32_t& size);

// Dotted-text conversion as inet_addr does it: 0xFFFFFFFF when the text is no address (which is
// also the value of "255.255.255.255").
inline constexpr uint32_t ipv4_none = 0xFFFFFFFFu;
uint32_t parse_ipv4(const std::string& text);
std::string format_ipv4(uint32_t address);

// The first IPv4 address of a host name (the hosts file, then DNS: blocks while it asks).
bool resolve_host_ipv4(const std::string& name, uint32_t& address);

bool bind_socket(socket_handle handle, uint32_t address, uint16_t port);
bool listen_socket(socket_handle handle, int32_t backlog);
int32_t max_listen_backlog();

// One waiting connection of a listening handle; invalid_socket_handle when none is waiting
// (non-blocking listener) or the call failed. The handle is non-blocking from its first moment:
// no read of it can wait, whatever option is set on it later.
socket_handle accept_connection(socket_handle listener);

// Connects a blocking handle; blocks for at most timeout_ms, after which the error is
// socket_error_timedout. The handle is blocking again afterwards, and a connection whose sent
// data stays unacknowledged for timeout_ms is ended by the OS (a dead peer cannot hold a send).
inline constexpr int32_t connect_timeout_ms = 21000;
bool connect_socket(socket_handle handle, uint32_t address, uint16_t port, int32_t timeout_ms);

// Byte counts, or -1 with the last error set. A receive of 0 means the peer closed the stream.
int64_t send_stream(socket_handle handle, const void* data, size_t length);
int64_t receive_stream(socket_handle handle, void* data, size_t capacity);
// The first part, then the second, in one call: the count of what the handle took, or -1 with the
// last error set. send_stream_now never waits, even on a blocking handle (-1 with
// socket_error_wouldblock when the handle took nothing).
int64_t send_stream_parts(socket_handle handle, std::string_view first, std::string_view second);
int64_t send_stream_now(socket_handle handle, std::string_view first, std::string_view second);

// Waits at most timeout_ms until a send would not block.
bool wait_for_send_space(socket_handle handle, int32_t timeout_ms);
// Sends a few bytes only if the handle has room for them now, never waiting, even on a blocking
// handle: the count sent (a handle with room takes a short message whole), or -1 with the last
// error set, socket_error_wouldblock when there is no room.
int64_t send_stream_if_room(socket_handle handle, const void* data, size_t length);

// Bytes that a receive would return now without blocking.
bool bytes_waiting(socket_handle handle, size_t& count);

// Which of the handles (at most 32) a receive would find something on now (data, an end or an
// error), asked of them all in one call that never waits: bit i for handles[i]. An invalid handle
// is never ready.
uint32_t ready_to_receive(std::span<const socket_handle> handles);

// Never waits: -1 with socket_error_wouldblock when the socket has no room for the datagram now.
int64_t send_datagram(socket_handle handle, const void* data, size_t length, uint32_t address, uint16_t port);
// One datagram. One larger than the capacity is consumed and reported as socket_error_msgsize.
int64_t receive_datagram(socket_handle handle, void* data, size_t capacity, uint32_t& from_address,
                         uint16_t& from_port);

bool get_peer_address(socket_handle handle, uint32_t& address, uint16_t& port);
bool get_local_address(socket_handle handle, uint32_t& address, uint16_t& port);

// Multicast membership and the interface of outgoing multicast; interface 0 is any.
bool join_multicast_group(socket_handle handle, uint32_t group, uint32_t interface_address);
bool leave_multicast_group(socket_handle handle, uint32_t group, uint32_t interface_address);
bool set_multicast_interface(socket_handle handle, uint32_t interface_address);

}  // namespace kelm::platform
