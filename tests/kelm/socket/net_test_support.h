#pragma once
// Helpers of the socket tests: waiting for a condition, and raw loopback endpoints (through the
// platform layer) that play the far side of a connection. Loopback only.

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "kelm/platform/socket.h"

namespace kelm::test {

inline constexpr uint32_t loopback_address = 0x7F000001;

// Polls until done() holds or the time is up; the result of the last poll.
template <typename predicate>
bool wait_until(predicate done, int timeout_ms = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// How many of the texts hold the fragment.
inline size_t count_containing(const std::vector<std::string>& texts, const std::string& fragment) {
    size_t count = 0;
    for (const auto& text : texts) count += text.find(fragment) != std::string::npos;
    return count;
}

inline void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

inline uint16_t local_port_of(platform::socket_handle handle) {
    uint32_t address = 0;
    uint16_t port = 0;
    platform::get_local_address(handle, address, port);
    return port;
}

// A port that was free a moment ago on every address (bound on the any address, then released),
// as the servers under test bind theirs: a port free on 127.0.0.1 alone may still be held on
// another loopback address, by a closed connection waiting out its TIME_WAIT. It lies below the
// kernel's ephemeral range, so no connection made meanwhile by a test beside this one is given
// it before the server binds it, and each process walks the range from a place of its own.
inline uint16_t free_port(platform::socket_type type) {
    constexpr unsigned first = 10000;
    unsigned ephemeral_start = 32768;
    if (std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range"); range) range >> ephemeral_start;
    if (ephemeral_start <= first + 1000) ephemeral_start = 65536;  // no room below it: any unused port
    const unsigned span = ephemeral_start - first;
    static std::atomic<unsigned> next{static_cast<unsigned>(::getpid()) * 7919u};
    for (unsigned tried = 0; tried < span; ++tried) {
        const auto port = static_cast<uint16_t>(first + next++ % span);
        const platform::socket_handle handle = platform::open_socket(type);
        const bool bound = platform::bind_socket(handle, 0, port);
        platform::close_socket(handle);
        if (bound) return port;
    }
    return 0;
}

// One raw TCP stream end.
class raw_stream {
public:
    explicit raw_stream(platform::socket_handle handle = platform::invalid_socket_handle) : handle_(handle) {}
    ~raw_stream() { close(); }
    raw_stream(const raw_stream&) = delete;
    raw_stream& operator=(const raw_stream&) = delete;
    raw_stream(raw_stream&& other) noexcept : handle_(other.release()) {}
    raw_stream& operator=(raw_stream&& other) noexcept {
        if (this != &other) {
            close();
            handle_ = other.release();
        }
        return *this;
    }

    // From a loopback address of its own when from is given (the whole of 127.0.0.0/8 is local).
    bool connect(uint16_t port, uint32_t from = 0) {
        close();
        handle_ = platform::open_socket(platform::socket_type::stream);
        if (from != 0 && !platform::bind_socket(handle_, from, 0)) return false;
        return platform::connect_socket(handle_, loopback_address, port, 2000);
    }
    bool send(const std::string& bytes) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            const int64_t result = platform::send_stream(handle_, bytes.data() + sent, bytes.size() - sent);
            if (result < 0) return false;
            sent += static_cast<size_t>(result);
        }
        return true;
    }
    // One send that never waits; the bytes taken (0 when the buffers are full).
    size_t try_send(const std::string& bytes) {
        platform::set_socket_non_blocking(handle_, true);
        const int64_t result = platform::send_stream(handle_, bytes.data(), bytes.size());
        platform::set_socket_non_blocking(handle_, false);
        return result > 0 ? static_cast<size_t>(result) : 0;
    }
    // Everything that arrives within the time, up to the wanted size.
    std::string read(size_t wanted, int timeout_ms = 5000) {
        std::string data;
        platform::set_socket_non_blocking(handle_, true);
        // All that waits at each look: a sender held up by full buffers gets on at once, not a
        // pause later, which on a loaded machine can outlast its budget for waiting.
        wait_until(
            [&] {
                char buffer[65536];
                int64_t got = 0;
                while (data.size() < wanted && (got = platform::receive_stream(handle_, buffer, sizeof(buffer))) > 0)
                    data.append(buffer, static_cast<size_t>(got));
                return data.size() >= wanted || got == 0;
            },
            timeout_ms);
        platform::set_socket_non_blocking(handle_, false);
        return data;
    }
    // True once the other side has closed (a read gives 0 or an error other than would-block).
    bool is_closed_by_peer(int timeout_ms = 5000) {
        platform::set_socket_non_blocking(handle_, true);
        const bool closed = wait_until(
            [&] {
                char buffer[65536];
                const int64_t got = platform::receive_stream(handle_, buffer, sizeof(buffer));
                return got == 0 || (got < 0 && platform::last_socket_error() != platform::socket_error_wouldblock);
            },
            timeout_ms);
        platform::set_socket_non_blocking(handle_, false);
        return closed;
    }
    void close() {
        if (handle_ != platform::invalid_socket_handle) platform::close_socket(handle_);
        handle_ = platform::invalid_socket_handle;
    }
    platform::socket_handle handle() const { return handle_; }
    platform::socket_handle release() {
        const platform::socket_handle handle = handle_;
        handle_ = platform::invalid_socket_handle;
        return handle;
    }

private:
    platform::socket_handle handle_;
};

// A raw listener on an ephemeral loopback port. Once its backlog of connections that it has not
// accepted is full, further connects hang: the kernel drops their handshakes.
class raw_listener {
public:
    explicit raw_listener(int32_t backlog = 16) : handle_(platform::open_socket(platform::socket_type::stream)) {
        platform::bind_socket(handle_, loopback_address, 0);
        platform::listen_socket(handle_, backlog);
        platform::set_socket_non_blocking(handle_, true);
        port_ = local_port_of(handle_);
    }
    ~raw_listener() { platform::close_socket(handle_); }
    raw_listener(const raw_listener&) = delete;
    raw_listener& operator=(const raw_listener&) = delete;

    uint16_t port() const { return port_; }
    // The next connection, blocking as a raw stream's handle is, or an invalid stream when none
    // came in time.
    raw_stream accept(int timeout_ms = 5000) {
        platform::socket_handle accepted = platform::invalid_socket_handle;
        wait_until(
            [&] {
                accepted = platform::accept_connection(handle_);
                return accepted != platform::invalid_socket_handle;
            },
            timeout_ms);
        if (accepted != platform::invalid_socket_handle) platform::set_socket_non_blocking(accepted, false);
        return raw_stream(accepted);
    }
    // The next connection's handle, handed over to the caller.
    platform::socket_handle accept_handle(int timeout_ms = 5000) { return accept(timeout_ms).release(); }

private:
    platform::socket_handle handle_;
    uint16_t port_ = 0;
};

}  // namespace kelm::test
