#pragma once
// What the file helpers need beyond std::filesystem: an entry's three times and its identity
// (to notice a folder met twice through links), and volume labels.

#include <chrono>
#include <cstdint>
#include <string>
#include <system_error>

namespace kelm::platform {

enum class file_type { regular, directory, dangling_link, other };

struct file_status {
    file_type type = file_type::other;
    bool is_link = false;  // the path itself is a symbolic link (the rest describes its target)
    uint64_t size = 0;
    // Creation is the birth time where the file system keeps one, else the earlier of the last
    // change and the last write.
    std::chrono::system_clock::time_point creation_time;
    std::chrono::system_clock::time_point last_write_time;
    std::chrono::system_clock::time_point last_access_time;
    uint64_t device = 0;
    uint64_t inode = 0;
};

// Follows links; a link whose target is missing describes the link itself (dangling_link).
// no_such_file_or_directory when nothing is at the path.
std::error_code read_file_status(const std::string& path, file_status& status);

// The label of the file system mounted at the path (a mount point, "/" included); empty when the
// path is no mount point or its device has no label.
std::string volume_label(const std::string& path);

}  // namespace kelm::platform
