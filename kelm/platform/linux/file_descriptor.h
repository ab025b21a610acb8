#pragma once
// Private to the Linux files: an owned file descriptor and errno as an error_code.

#include <cerrno>
#include <string>
#include <system_error>
#include <unistd.h>

namespace kelm::platform::linux_detail {

inline std::error_code last_error() { return {errno, std::system_category()}; }

// Reads from the descriptor's position to the end of the file into content.
inline std::error_code read_to_end(int fd, std::string& content) {
    content.clear();
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof(chunk));
        if (got < 0) {
            if (errno == EINTR) continue;
            return last_error();
        }
        if (got == 0) return {};
        content.append(chunk, static_cast<size_t>(got));
    }
}

// Closes its descriptor when it goes; move-only.
class file_descriptor {
public:
    file_descriptor() = default;
    explicit file_descriptor(int fd) : fd_(fd) {}
    ~file_descriptor() { reset(); }
    file_descriptor(file_descriptor&& other) noexcept : fd_(other.release()) {}
    file_descriptor& operator=(file_descriptor&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = other.release();
        }
        return *this;
    }
    file_descriptor(const file_descriptor&) = delete;
    file_descriptor& operator=(const file_descriptor&) = delete;

    int get() const { return fd_; }
    bool is_open() const { return fd_ >= 0; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset() {
        // Not retried on EINTR: on Linux the descriptor is gone whatever close() returns.
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

}  // namespace kelm::platform::linux_detail
