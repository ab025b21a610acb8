#pragma once
// The base of every network endpoint: one OS handle guarded by a recursive socket lock, its
// options, closing and re-creation, the recording of fatal errors, and the stream operations a
// TCP connection needs (connect, send, receive, peer address, keep-alive probe).
// Datagram operations are in socket_udp.h; message framing belongs to the TCP server and client.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "kelm/platform/socket.h"
#include "kelm/socket/event_loop.h"
#include "kelm/socket/log_burst_throttle.h"
#include "kelm/socket/log_object.h"

namespace kelm::socket {

// Cuts the TCP stream into messages; also the second part of the keep-alive probe.
inline constexpr const char* default_delimiter = "UUID_3989D57F_17A4_46CD_9851_5E8E0DFF87BF";
// Freed heap memory the process keeps for reuse: messages of tens of KB come and go many times a
// second. The GUI run sets it at its start, before its threads; the first socket does elsewhere.
inline constexpr size_t kept_freed_memory_bytes = 16u << 20;

class socket : public log_object {
public:
    static constexpr int32_t kind_tcp = 0;
    static constexpr int32_t kind_udp = 1;
    static constexpr int32_t mode_blocking = 0;
    static constexpr int32_t mode_non_blocking = 1;
    // The read size of a non-blocking receive when the OS reports nothing waiting.
    static constexpr size_t buffer_size = 7168;

    // Counts users of the socket library; the first start and the last end are logged.
    static bool start();
    static void end();

    // Kind 1 makes a UDP socket (with SO_BROADCAST), anything else a TCP socket.
    explicit socket(int32_t kind);
    ~socket() override;
    socket(const socket&) = delete;
    socket& operator=(const socket&) = delete;

    std::string log_channel() const override;

    // Replaces the handle by a fresh blocking one of the socket's kind; the flags stay.
    virtual void reopen();
    // Shuts a connected socket down and releases the handle.
    void close();

    // 1 switches the handle to non-blocking, any other value to blocking.
    void set_socket_mode(int32_t mode);
    // The value read back from the handle.
    bool enable_tcp_no_delay(bool on);
    bool set_receive_buffer_size(int32_t bytes);
    bool set_send_buffer_size(int32_t bytes);
    // A watch reports the stream readable once this many bytes wait, or at its end.
    bool set_receive_low_water(int32_t bytes);
    // 0 when the query fails.
    int32_t get_receive_buffer_size();
    int32_t get_send_buffer_size();

    // Marks the socket failed when the error leaves the connection unusable.
    void record_error(int32_t code);

    // Connects a fresh handle to the host (dotted address or name) and port; blocks for at most
    // about 21 s. A refusal that was reported before fails silently and at once.
    bool Socket_Client_V3(const std::string& host, int32_t port, bool verbose);

    // Sends the whole length, as much per call as the socket takes; the count sent, or a
    // negative value. send_raw does not log; send_bytes logs and records the error. The forms
    // with two parts send the first, then the second, as one stream of bytes.
    int64_t send_raw(const char* data, size_t length);
    int64_t send_raw(std::string_view first, std::string_view second);
    int64_t send_bytes(const char* data, size_t length);
    int64_t send_bytes(std::string_view first, std::string_view second);
    // What a connected handle takes of the two parts now, in order, waiting neither for room nor
    // for the socket (another thread connecting or sending): the count sent, or -1 for nothing.
    // A failure is neither logged nor recorded: the next send meets it again. When only a part
    // went, the stream stays cut until the next send_raw or send_bytes, which must carry the
    // rest: until then no probe goes out and nothing more is sent now.
    int64_t send_now(std::string_view first, std::string_view second);
    // The text and one line feed in a single send call.
    int64_t send_line(std::string text);

    // Appends what can be received now (blocking mode: only what is waiting), stopping once the
    // text holds limit bytes. Blocking mode returns the text's length; non-blocking
    // mode the would-block result (negative) when everything was read. 0: the peer closed.
    // Other failures log, record the error and re-create the handle.
    int64_t receive_bytes(std::string& data, size_t limit = std::numeric_limits<size_t>::max());
    // One read of at most capacity bytes into the buffer, with the failures handled as above:
    // the byte count, 0 when the peer has closed, negative on a failure.
    int64_t receive_into(char* buffer, size_t capacity);

    // Reads the connected peer's address into the peer address.
    bool set_in_address();

    // Sends the keep-alive probe, without waiting for room; true while the connection takes data
    // (also when its send buffer is full).
    bool is_valid();
    // The probe, unless another thread holds the socket (connecting, sending or reading) or a
    // message is cut (send_now): then nothing, without waiting for it.
    std::optional<bool> is_valid_unless_in_use();

    // Calls on_ready on the loop's thread while the handle has data, a waiting connection or an
    // end to read; 0 without a usable handle. The owner unwatches before the handle is replaced.
    event_loop::watch_token watch(event_loop& loop, event_loop::handler on_ready);

    bool is_open() const;
    bool is_connected() const;
    bool is_failed() const;
    void clear_failed();
    int32_t get_mode() const;
    std::string get_peer_address() const;
    // The bound local port; -1 when the handle has none.
    int32_t get_local_port() const;

protected:
    // Wraps an accepted connection instead of creating a handle.
    socket(int32_t kind, platform::socket_handle accepted);

    // "<what> Failed.\nIP : <peer>\nError : <last error>" at the level.
    void log_failure(const std::string& what, log_level level);
    // Creates the handle of the socket's kind; the lock is held.
    void create_handle();

    mutable std::recursive_mutex socket_lock_;
    platform::socket_handle handle_ = platform::invalid_socket_handle;
    // Unique in the process for each handle created: a number the OS gives again names another.
    uint64_t handle_id_ = 0;
    std::string peer_address_;
    int32_t kind_;
    int32_t mode_ = mode_blocking;
    bool connected_ = false;
    bool failed_ = false;
    bool connect_failure_reported_ = false;
    bool send_cut_ = false;  // send_now sent part of a message, the rest is still to go

private:
    bool set_size_option(platform::socket_option option, int32_t bytes, const char* what);
    int32_t get_size_option(platform::socket_option option, const char* what);
    // Logs a failed keep-alive probe, a short burst per window.
    void log_probe_failure(int32_t error);
    // A line of a kind that every ended connection can write: a short burst per window.
    void log_throttled(log_burst_throttle& kind, const std::string& text, log_level level);
    // Logs a failed send unless it is an expected one, and records its error.
    void report_send_failure(const char* what);
    bool resolve_connect_address(const std::string& host, uint32_t& address, bool verbose);
    bool wait_to_send(size_t sent, int64_t& waited_ms);
};

}  // namespace kelm::socket
