/*
 * Reads and writes files at explicit offsets through a handle that owns one descriptor, with -1
 * for none. The calls share no file position, so none depends on where an earlier one stopped.
 * Reads and writes both go through transfer, which repeats partial system calls until the count is
 * reached, nothing more moves or an error ends it. Direct mode is a preference: it is dropped at
 * open or at the first transfer the kernel refuses for it.
 */
#include "kelm/platform/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kelm/platform/linux/file_descriptor.h"

namespace kelm::platform {
namespace {

using linux_detail::last_error;

// Linux moves at most this much in one read or write call.
constexpr uint64_t largest_transfer = 0x7ffff000;

// O_DIRECT refuses buffers, offsets and sizes that are not aligned (EINVAL); such a transfer goes
// through the cache instead, for the rest of the file's life.
bool leave_direct_mode(int descriptor) {
    // False when the flag is already off, so that an EINVAL with another cause is reported instead
    // of being retried forever.
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0 || !(flags & O_DIRECT)) return false;
    return ::fcntl(descriptor, F_SETFL, flags & ~O_DIRECT) == 0;
}

// transfer_part gets the size of the next part and the bytes already moved. For a count of
// 0xC0000000 the first part is 0x7ffff000 and, if that moves whole, the second is 0x40001000. On
// an error, done still tells how much was moved before it.
template <typename transfer_function>
std::error_code transfer(int descriptor, uint64_t count, uint64_t& done, const transfer_function& transfer_part) {
    done = 0;
    while (done < count) {
        const ssize_t moved = transfer_part(std::min(count - done, largest_transfer), done);
        if (moved < 0) {
            if (errno == EINTR) continue;
            if (errno == EINVAL && leave_direct_mode(descriptor)) continue;
            return last_error();
        }
        // For a read this is the end of the file: no error, and done stays below count.
        if (moved == 0) break;
        done += static_cast<uint64_t>(moved);
    }
    return {};
}

}  // namespace

file_handle::~file_handle() { close(); }

// The source gives up its descriptor, or both destructors would close the same number.
file_handle::file_handle(file_handle&& other) noexcept : descriptor_(other.descriptor_) { other.descriptor_ = -1; }

file_handle& file_handle::operator=(file_handle&& other) noexcept {
    if (this != &other) {
        close();
        descriptor_ = other.descriptor_;
        other.descriptor_ = -1;
    }
    return *this;
}

// Whatever the handle held is closed first, so after a failed open it is empty, not still on the
// old file.
std::error_code file_handle::open(const std::string& path, file_open_mode mode, bool direct, file_handle& handle) {
    handle.close();
    int flags = O_CLOEXEC;
    switch (mode) {
        case file_open_mode::read: flags |= O_RDONLY; break;
        case file_open_mode::write_truncate: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
        case file_open_mode::write_keep: flags |= O_WRONLY | O_CREAT; break;
    }
    int descriptor = ::open(path.c_str(), flags | (direct ? O_DIRECT : 0), 0666);
    // tmpfs and some others refuse O_DIRECT at open.
    if (descriptor < 0 && direct && errno == EINVAL) descriptor = ::open(path.c_str(), flags, 0666);
    if (descriptor < 0) return last_error();
    handle.descriptor_ = descriptor;
    return {};
}

// Closing an empty handle succeeds, so a second call does no harm. The destructor, move assignment
// and open drop the error; a caller who needs it must call this first.
std::error_code file_handle::close() {
    if (descriptor_ < 0) return {};
    const int result = ::close(descriptor_);
    descriptor_ = -1;
    // Not retried on EINTR: on Linux the descriptor is gone whatever close() returns.
    return result != 0 && errno != EINTR ? last_error() : std::error_code();
}

std::error_code file_handle::size(uint64_t& bytes) const {
    struct stat info {};
    if (::fstat(descriptor_, &info) != 0) return last_error();
    bytes = static_cast<uint64_t>(info.st_size);
    return {};
}

// A short read is not an error here; callers must compare done with count.
std::error_code file_handle::read_at(void* buffer, uint64_t count, uint64_t offset, uint64_t& done) const {
    auto* bytes = static_cast<char*>(buffer);
    return transfer(descriptor_, count, done, [&](uint64_t part, uint64_t before) {
        return ::pread(descriptor_, bytes + before, part, static_cast<off_t>(offset + before));
    });
}

std::error_code file_handle::write_at(const void* data, uint64_t count, uint64_t offset, uint64_t& done) const {
    const auto* bytes = static_cast<const char*>(data);
    const std::error_code error = transfer(descriptor_, count, done, [&](uint64_t part, uint64_t before) {
        return ::pwrite(descriptor_, bytes + before, part, static_cast<off_t>(offset + before));
    });
    // A write that moves nothing without an error cannot go on.
    if (!error && done < count) return std::make_error_code(std::errc::io_error);
    return error;
}

std::error_code file_handle::flush() const {
    return ::fsync(descriptor_) == 0 ? std::error_code() : last_error();
}

std::error_code file_handle::resize(uint64_t bytes) const {
    return ::ftruncate(descriptor_, static_cast<off_t>(bytes)) == 0 ? std::error_code() : last_error();
}

}  // namespace kelm::platform
