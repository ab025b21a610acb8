/*
 * Reads, replaces and updates whole files that several processes may share. update_shared_file
 * takes a lock, reads the text, lets the caller change it and passes the result to replace_file,
 * which renames a finished temporary file over the old one. Because of that rename,
 * read_shared_file needs no lock: the file it opens holds either the old text or the new one in
 * full.
 */
#include "kelm/platform/shared_file.h"

#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>

#include "kelm/platform/linux/file_descriptor.h"

namespace kelm::platform {
namespace {

using linux_detail::file_descriptor;
using linux_detail::read_to_end;

// write() may take only part of the data, so the loop goes on from the first byte not yet written.
// An interrupted call is simply repeated.
std::error_code write_all(int fd, const std::string& content) {
    size_t done = 0;
    while (done < content.size()) {
        const ssize_t put = ::write(fd, content.data() + done, content.size() - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            return linux_detail::last_error();
        }
        done += static_cast<size_t>(put);
    }
    return {};
}

// A bare file name has an empty parent path, which cannot be opened or created as a folder, so it
// becomes ".".
std::string folder_of(const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

}  // namespace

// Temporary file, sync, rename, then sync the folder so that the rename itself survives a crash.
std::error_code replace_file(const std::string& path, const std::string& content, file_access access) {
    // The temporary file lies in the target's own folder, because rename() cannot cross file
    // systems. mkostemp overwrites the X's in this string, which then holds the real name.
    std::string temp_path = path + ".XXXXXX";
    file_descriptor temp(::mkostemp(temp_path.data(), O_CLOEXEC));
    if (!temp.is_open()) return linux_detail::last_error();
    std::error_code error = write_all(temp.get(), content);
    // mkostemp creates the file for its owner alone. fchmod sets the exact mode, without regard to
    // the umask.
    if (!error && ::fchmod(temp.get(), access == file_access::owner_only ? 0600 : 0644) != 0)
        error = linux_detail::last_error();
    // The data must reach the disk before the rename does, or a crash could leave the final name
    // on an incomplete file.
    if (!error && ::fsync(temp.get()) != 0) error = linux_detail::last_error();
    temp.reset();
    if (!error && ::rename(temp_path.c_str(), path.c_str()) != 0) error = linux_detail::last_error();
    if (error) {
        ::unlink(temp_path.c_str());
        return error;
    }
    file_descriptor folder(::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The new content is already in place, so a failure to sync the folder is not reported.
    if (folder.is_open()) ::fsync(folder.get());
    return {};
}

std::error_code read_shared_file(const std::string& path, std::string& content, bool& exists) {
    content.clear();
    exists = false;
    file_descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.is_open()) {
        // A missing file is a success with empty content; exists tells it apart from an empty
        // file.
        if (errno == ENOENT) return {};
        return linux_detail::last_error();
    }
    exists = true;
    return read_to_end(file.get(), content);
}

std::error_code update_shared_file(const std::string& path,
                                   const std::function<std::error_code(std::string& content)>& change,
                                   shared_file_absent absent) {
    std::error_code error;
    if (absent == shared_file_absent::is_empty) std::filesystem::create_directories(folder_of(path), error);
    if (error) return error;
    // The lock lives on a file of its own: the data file is replaced by each change, and a lock
    // on a replaced file would no longer exclude anyone.
    file_descriptor lock(::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    if (!lock.is_open()) return linux_detail::last_error();
    // Each call opens the lock file anew, so threads of one process exclude each other too. For
    // the same reason, change must not update the same path again: the inner call would wait
    // forever. Closing the descriptor on return releases the lock.
    while (::flock(lock.get(), LOCK_EX) != 0)
        if (errno != EINTR) return linux_detail::last_error();

    std::string content;
    bool exists = false;
    if ((error = read_shared_file(path, content, exists))) return error;
    if (!exists && absent == shared_file_absent::is_an_error)
        return std::make_error_code(std::errc::no_such_file_or_directory);
    const std::string before = content;
    if ((error = change(content))) return error;
    // Unchanged text is not written again, but a missing file is created even when its content
    // stays empty.
    if (exists && content == before) return {};
    return replace_file(path, content);
}

}  // namespace kelm::platform
