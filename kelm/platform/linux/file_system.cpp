/*
 * Reads a path's type, size, times and identity with statx, and finds the label of the volume
 * mounted at a folder. Status describes the target of a link where it can be reached, and the link
 * itself otherwise. The label comes from matching the folder's device number against the block
 * devices that udev links to by label.
 */
#include "kelm/platform/file_system.h"

#include <algorithm>
#include <cctype>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>

#include "kelm/platform/linux/file_descriptor.h"

namespace kelm::platform {
namespace {

std::chrono::system_clock::time_point to_time_point(const statx_timestamp& stamp) {
    return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::seconds(stamp.tv_sec) + std::chrono::nanoseconds(stamp.tv_nsec)));
}

// A link's mode gets here only when its target could not be examined, since read_file_status
// otherwise passes the target's mode; hence dangling_link.
file_type type_of(uint16_t mode) {
    if (S_ISREG(mode)) return file_type::regular;
    if (S_ISDIR(mode)) return file_type::directory;
    if (S_ISLNK(mode)) return file_type::dangling_link;
    return file_type::other;
}

bool same_file_system_object(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// udev writes a blank of a label as \x20 in the link name.
std::string unescape_label(const std::string& name) {
    // "My\x20Disk" becomes "My Disk": at index 2 the digits 20 give a blank, and i moves to 5 so
    // that the loop goes on at the D. An incomplete escape is copied as it stands.
    std::string label;
    for (size_t i = 0; i < name.size(); ++i) {
        const bool escaped = name.compare(i, 2, "\\x") == 0 && i + 3 < name.size() &&
                             std::isxdigit(static_cast<unsigned char>(name[i + 2])) &&
                             std::isxdigit(static_cast<unsigned char>(name[i + 3]));
        if (escaped) {
            label += static_cast<char>(std::stoi(name.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            label += name[i];
        }
    }
    return label;
}

}  // namespace

std::error_code read_file_status(const std::string& path, file_status& status) {
    constexpr unsigned int wanted = STATX_BASIC_STATS | STATX_BTIME;
    struct statx link_info {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, wanted, &link_info) != 0)
        return linux_detail::last_error();
    struct statx info = link_info;
    const bool is_link = S_ISLNK(link_info.stx_mode);
    // The second call follows the link. Its failure is no error for the caller: the link's own
    // data are used instead.
    if (is_link && ::statx(AT_FDCWD, path.c_str(), 0, wanted, &info) != 0) info = link_info;

    status.type = type_of(info.stx_mode);
    status.is_link = is_link;
    status.size = info.stx_size;
    status.last_write_time = to_time_point(info.stx_mtime);
    status.last_access_time = to_time_point(info.stx_atime);
    // Not every file system records a creation time. The earlier of the change and write times
    // then stands in, so a file whose write time was set back is not shown as created after it was
    // written.
    if (info.stx_mask & STATX_BTIME)
        status.creation_time = to_time_point(info.stx_btime);
    else
        status.creation_time = std::min(to_time_point(info.stx_ctime), status.last_write_time);
    // Major 8 and minor 1 give 0x800000001.
    status.device = (static_cast<uint64_t>(info.stx_dev_major) << 32) | info.stx_dev_minor;
    status.inode = info.stx_ino;
    return {};
}

std::string volume_label(const std::string& path) {
    struct stat here {}, parent {};
    if (::stat(path.c_str(), &here) != 0 || !S_ISDIR(here.st_mode)) return {};
    if (::stat((path + "/..").c_str(), &parent) != 0) return {};
    // A mounted folder lies on another device than its parent. The root has no other parent: its
    // ".." is the root itself, which the second test catches.
    const bool is_mount_point = here.st_dev != parent.st_dev || same_file_system_object(here, parent);
    if (!is_mount_point) return {};

    std::error_code error;
    // With error passed, a missing by-label folder gives an empty loop instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator("/dev/disk/by-label", error)) {
        struct stat device {};
        // stat follows the link to the device node, whose st_rdev is the number that files on that
        // volume carry as st_dev.
        if (::stat(entry.path().c_str(), &device) == 0 && S_ISBLK(device.st_mode) && device.st_rdev == here.st_dev)
            return unescape_label(entry.path().filename().string());
    }
    return {};
}

}  // namespace kelm::platform
