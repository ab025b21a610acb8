// What the file dialog reads of the mount table: the drives of the "Computer" view (the root,
// the home folder and removable media) and the shares of other computers mounted here, which the
// "Network" view lists.

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>

#include "kelm/gl/ui/velg/file_dialog.h"
#include "kelm/system/file_operations.h"
#include "kelm/system/system_folders.h"

namespace kelm::velg {
namespace {

// The file systems through which another computer's folders are mounted.
constexpr std::array<std::string_view, 10> network_file_systems{"cifs", "smb3", "smbfs", "nfs", "nfs4", "afs",
                                                                 "ceph", "glusterfs", "davfs", "fuse.sshfs"};

// "\040" and its kin in /proc/self/mounts stand for a space and the other bytes that would break
// the line into fields; a backslash not followed by three octal digits stands for itself.
std::string unescape_mount_field(const std::string& text) {
    const auto is_octal = [](char c) { return c >= '0' && c <= '7'; };
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && is_octal(text[i + 1]) && is_octal(text[i + 2]) &&
            is_octal(text[i + 3])) {
            out += static_cast<char>(((text[i + 1] - '0') << 6) | ((text[i + 2] - '0') << 3) | (text[i + 3] - '0'));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

struct mount_line {
    std::string source;
    std::string point;
    std::string type;
};

std::vector<mount_line> read_mount_lines(const std::string& mounts) {
    std::vector<mount_line> found;
    std::istringstream lines(mounts);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        mount_line mount;
        fields >> mount.source >> mount.point >> mount.type;
        found.push_back({unescape_mount_field(mount.source), unescape_mount_field(mount.point), mount.type});
    }
    return found;
}

std::string read_own_mounts() {
    std::ifstream mounts("/proc/self/mounts");
    std::ostringstream text;
    text << mounts.rdbuf();
    return text.str();
}

}  // namespace

file_dialog::drive_source file_dialog::drive_source_;
file_dialog::network_source file_dialog::network_source_;

// "/", the home folder, and what is mounted under /media and /run/media, in byte order.
std::vector<std::string> file_dialog::get_mounted_drives() {
    std::vector<std::string> drives{"/"};
    const std::string home = system::get_environment_variable("HOME");
    if (!home.empty() && home != "/" && system::directory_exists(home)) drives.push_back(home);
    for (std::string& point : get_media_mount_points(read_own_mounts())) drives.push_back(std::move(point));
    std::ranges::sort(drives);
    drives.erase(std::unique(drives.begin(), drives.end()), drives.end());
    return drives;
}

std::vector<std::string> file_dialog::get_media_mount_points(const std::string& mounts) {
    std::vector<std::string> points;
    for (mount_line& mount : read_mount_lines(mounts))
        if (mount.point.starts_with("/media/") || mount.point.starts_with("/run/media/"))
            points.push_back(std::move(mount.point));
    return points;
}

std::vector<network_share> file_dialog::get_network_shares(const std::string& mounts) {
    std::vector<network_share> shares;
    for (mount_line& mount : read_mount_lines(mounts))
        if (std::ranges::find(network_file_systems, mount.type) != network_file_systems.end() &&
            !mount.point.empty())
            shares.push_back({std::move(mount.source), std::move(mount.point)});
    return shares;
}

std::vector<network_share> file_dialog::get_mounted_network_shares() {
    return get_network_shares(read_own_mounts());
}

void file_dialog::set_drive_source(drive_source source) {
    drive_source_ = std::move(source);
}

void file_dialog::set_network_source(network_source source) {
    network_source_ = std::move(source);
}

}  // namespace kelm::velg
