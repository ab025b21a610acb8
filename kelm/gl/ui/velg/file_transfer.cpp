#include "kelm/gl/ui/velg/file_transfer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <filesystem>

#include "kelm/log.h"
#include "kelm/string_utils.h"
#include "kelm/system/file_operations.h"

namespace kelm::velg::file_transfer {
namespace {

namespace fs = std::filesystem;

// Closes the descriptor it holds when it goes.
class descriptor {
public:
    explicit descriptor(int fd) : fd_(fd) {}
    ~descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    descriptor(const descriptor&) = delete;
    descriptor& operator=(const descriptor&) = delete;
    int get() const { return fd_; }
    // The close result counts: a full disk may only show there.
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// A hidden name beside the destination that no listing shows and no other copy takes.
std::string temporary_beside(const std::string& destination) {
    static std::atomic<unsigned> counter{0};
    const std::string folder = system::get_directory_part(destination);
    return join_path(folder, "." + get_file_name(destination) + ".partial-" + std::to_string(::getpid()) + "-" +
                                 std::to_string(counter++), "");
}

bool write_all(int fd, const char* data, ssize_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= written;
    }
    return true;
}

// Every byte from one descriptor to the other; false at the first failed read or write.
bool copy_bytes(int from, int to, uint64_t& copied) {
    std::array<char, 1 << 16> buffer{};
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        if (!write_all(to, buffer.data(), got)) return false;
        copied += static_cast<uint64_t>(got);
    }
}

// The temporary holds the whole source, synced to the disk.
bool fill_temporary(const std::string& source, const std::string& temporary) {
    descriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) return false;
    struct stat before {};
    if (::fstat(in.get(), &before) != 0 || !S_ISREG(before.st_mode)) return false;
    descriptor out(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, before.st_mode & 07777));
    if (out.get() < 0) return false;
    uint64_t copied = 0;
    if (!copy_bytes(in.get(), out.get(), copied)) return false;
    struct stat after {};
    if (::fstat(out.get(), &after) != 0 || static_cast<uint64_t>(after.st_size) != copied ||
        copied != static_cast<uint64_t>(before.st_size))
        return false;
    return ::fsync(out.get()) == 0 && out.close();
}

bool copy_link(const std::string& source, const std::string& destination) {
    std::error_code error;
    const fs::path target = fs::read_symlink(source, error);
    if (error) return false;
    const std::string temporary = temporary_beside(destination);
    fs::create_symlink(target, temporary, error);
    if (error) return false;
    if (::rename(temporary.c_str(), destination.c_str()) == 0) return true;
    ::unlink(temporary.c_str());
    return false;
}

bool copy_entry(const std::string& source, const std::string& destination);

bool copy_folder(const std::string& source, const std::string& destination) {
    struct stat there {};
    if (::lstat(destination.c_str(), &there) == 0) {
        if (!S_ISDIR(there.st_mode)) return false;
    } else if (::mkdir(destination.c_str(), 0777) != 0) {
        return false;
    }
    std::error_code error;
    fs::directory_iterator walk(source, error);
    if (error) return false;
    bool complete = true;
    for (const fs::directory_entry& child : walk) {
        const std::string name = child.path().filename().string();
        complete = copy_entry(child.path().string(), join_path(destination, name, "")) && complete;
    }
    return complete;
}

// lstat decides: a link is copied as a link, so a copy never leaves the tree it was given.
bool copy_entry(const std::string& source, const std::string& destination) {
    struct stat status {};
    if (::lstat(source.c_str(), &status) != 0) return false;
    if (S_ISLNK(status.st_mode)) return copy_link(source, destination);
    if (S_ISDIR(status.st_mode)) return copy_folder(source, destination);
    if (S_ISREG(status.st_mode)) return copy_file(source, destination);
    log_warning << "file_transfer : " << source << " is neither a file, a folder nor a link; not copied";
    return false;
}

bool is_inside(const std::string& path, const std::string& folder) {
    std::error_code error;
    const fs::path inner = fs::weakly_canonical(path, error);
    const fs::path outer = fs::weakly_canonical(folder, error);
    const std::string a = inner.string();
    const std::string b = outer.string();
    return a == b || (a.size() > b.size() && a.compare(0, b.size(), b) == 0 && a[b.size()] == '/');
}

}  // namespace

bool copy_file(const std::string& source, const std::string& destination) {
    if (system::is_same_file(source, destination)) return false;
    const std::string temporary = temporary_beside(destination);
    if (fill_temporary(source, temporary) && ::rename(temporary.c_str(), destination.c_str()) == 0) return true;
    log_warning << "file_transfer : cannot copy " << source << " to " << destination;
    ::unlink(temporary.c_str());
    return false;
}

bool copy_tree(const std::string& source, const std::string& destination) {
    struct stat status {};
    if (::lstat(source.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return false;
    if (is_inside(destination, source)) return false;
    return copy_folder(source, destination);
}

bool move(const std::string& source, const std::string& destination) {
    struct stat status {};
    if (::lstat(source.c_str(), &status) != 0) return false;
    if (::rename(source.c_str(), destination.c_str()) == 0) return true;
    if (!S_ISDIR(status.st_mode)) return copy_entry(source, destination) && ::unlink(source.c_str()) == 0;
    struct stat there {};
    const bool existed = ::lstat(destination.c_str(), &there) == 0;
    if (copy_tree(source, destination)) return system::delete_directory(source, true);
    // A half-made new folder goes; a merged one keeps what it had, and the source stays whole.
    if (!existed) system::delete_directory(destination, true);
    return false;
}

bool is_acceptable_name(const std::string& name, bool multiple_paths) {
    if (name.empty() || name == "." || name == "..") return false;
    if (name.find_first_of(std::string("/\\\0", 3)) != std::string::npos) return false;
    return !(multiple_paths && name.find('|') != std::string::npos);
}

}  // namespace kelm::velg::file_transfer
