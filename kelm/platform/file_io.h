#pragma once
// Positioned reads and writes on open files, for the framework's file streams. A read or write
// is carried out whole (short transfers of the system are continued) unless an error or the end
// of the file stops it. Calls on one handle may come from several threads at once.

#include <cstdint>
#include <string>
#include <system_error>

namespace kelm::platform {

enum class file_open_mode {
    read,            // an existing file
    write_truncate,  // created, or emptied when it exists
    write_keep,      // created, or opened with its content
};

// An open file, closed when the handle goes; move-only.
class file_handle {
public:
    file_handle() = default;
    ~file_handle();
    file_handle(file_handle&& other) noexcept;
    file_handle& operator=(file_handle&& other) noexcept;
    file_handle(const file_handle&) = delete;
    file_handle& operator=(const file_handle&) = delete;

    // With direct, transfers bypass the system's cache (O_DIRECT) where the file system allows it;
    // a transfer whose buffer, offset or size does not suit that is made through the cache.
    static std::error_code open(const std::string& path, file_open_mode mode, bool direct, file_handle& handle);

    bool is_open() const { return descriptor_ >= 0; }
    // The close's own error (a write-back that failed); the handle is closed either way.
    std::error_code close();

    std::error_code size(uint64_t& bytes) const;
    // done: the bytes read; fewer than count only at the end of the file or on an error.
    std::error_code read_at(void* buffer, uint64_t count, uint64_t offset, uint64_t& done) const;
    // done: the bytes written; fewer than count only on an error (a full disk: no_space_on_device).
    std::error_code write_at(const void* data, uint64_t count, uint64_t offset, uint64_t& done) const;
    // Hands everything written to the disk (fsync).
    std::error_code flush() const;
    // Cuts or extends the file to the size.
    std::error_code resize(uint64_t bytes) const;

private:
    int descriptor_ = -1;
};

}  // namespace kelm::platform
