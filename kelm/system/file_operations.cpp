#include "kelm/system/file_operations.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>

#include "kelm/log.h"
#include "kelm/platform/file_io.h"
#include "kelm/platform/file_system.h"
#include "kelm/platform/host.h"
#include "kelm/string_utils.h"
#include "kelm/system/process_tools.h"

namespace kelm::system {
namespace fs = std::filesystem;
namespace {

bool is_real_directory(const std::string& path) {
    std::error_code error;
    return fs::is_directory(fs::symlink_status(path, error));
}

bool make_one_level(const std::string& path) {
    std::error_code error;
    return fs::create_directory(path, error) && !error;
}

bool is_same_folder(const platform::file_status& a, const platform::file_status& b) {
    return a.device == b.device && a.inode == b.inode;
}

// A hidden name beside the destination that no listing shows and no other copy takes.
std::string temporary_beside(const std::string& destination) {
    static std::atomic<unsigned> counter{0};
    return join_path(get_directory_part(destination),
                     "." + get_file_name(destination, true) + ".partial-" + std::to_string(platform::process_id()) +
                         "-" + std::to_string(counter++),
                     "");
}

// Every byte of the source into a new file, handed to the disk; false at the first failed read
// or write, or when the copy's size is not the source's.
bool write_whole_copy(const std::string& source, const std::string& copy) {
    platform::file_handle in;
    uint64_t expected = 0;
    if (platform::file_handle::open(source, platform::file_open_mode::read, false, in) || in.size(expected))
        return false;
    platform::file_handle out;
    if (platform::file_handle::open(copy, platform::file_open_mode::write_truncate, false, out)) return false;
    std::vector<char> buffer(1 << 16);
    uint64_t offset = 0;
    for (;;) {
        uint64_t got = 0;
        if (in.read_at(buffer.data(), buffer.size(), offset, got)) return false;
        if (got == 0) break;
        uint64_t put = 0;
        if (out.write_at(buffer.data(), got, offset, put) || put != got) return false;
        offset += got;
    }
    uint64_t written = 0;
    return offset == expected && !out.size(written) && written == expected && !out.flush() && !out.close();
}

// The link itself, pointing where it pointed, replacing what the destination held.
bool copy_link(const std::string& source, const std::string& destination) {
    std::error_code error;
    const fs::path target = fs::read_symlink(source, error);
    if (error) return false;
    const std::string temporary = temporary_beside(destination);
    fs::create_symlink(target, temporary, error);
    if (!error) fs::rename(temporary, destination, error);
    if (!error) return true;
    fs::remove(temporary, error);
    return false;
}

// A folder of the copy: made when missing, merged into when there.
bool make_or_merge(const std::string& folder) {
    return make_one_level(folder) || is_real_directory(folder);
}

// Copies the entries of source into the existing destination; false when the source cannot be
// read or any entry did not arrive. Links are copied as links, so the copy never leaves the
// source's tree; the top destination is passed over, so that copying a folder into itself ends.
bool copy_entries(const std::string& source, const std::string& destination,
                  const platform::file_status& top_destination) {
    std::error_code error;
    fs::directory_iterator entries(source, error);
    if (error) {
        log_warning << "copy_directory : cannot read " << source << " : " << error.message();
        return false;
    }
    bool result = true;
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        const std::string from = join_path(source, name, "");
        const std::string to = join_path(destination, name, "");
        platform::file_status status;
        const bool readable = !platform::read_file_status(from, status);
        if (readable && (status.is_link || status.type == platform::file_type::dangling_link)) {
            result = copy_link(from, to) && result;
        } else if (readable && status.type == platform::file_type::directory) {
            if (is_same_folder(status, top_destination)) continue;
            result = make_or_merge(to) && copy_entries(from, to, top_destination) && result;
        } else {
            result = copy_file(from, to) && result;
        }
    }
    return result && !error;
}

}  // namespace

bool file_exists(const std::string& path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    return fs::exists(status) && !fs::is_directory(status);
}

bool directory_exists(const std::string& path) {
    std::error_code error;
    return fs::is_directory(fs::status(path, error));
}

bool change_directory(const std::string& path) {
    std::error_code error;
    fs::current_path(path, error);
    return !error;
}

std::FILE* open_file(const std::string& path, const std::string& mode) { return std::fopen(path.c_str(), mode.c_str()); }

bool is_same_file(const std::string& first, const std::string& second) {
    std::error_code error;
    return !first.empty() && !second.empty() && std::filesystem::equivalent(first, second, error) && !error;
}

bool delete_file(const std::string& path) {
    std::error_code error;
    if (is_real_directory(path)) return false;
    return fs::remove(path, error) && !error;
}

bool copy_file(const std::string& source, const std::string& destination) {
    platform::file_status status;
    if (platform::read_file_status(source, status) || status.type != platform::file_type::regular ||
        is_same_file(source, destination)) {
        log_warning << "copy_file : " << source << " is no file to copy to " << destination;
        return false;
    }
    std::string parent;
    if (get_parent_directory(destination, parent)) make_directories(parent, false);
    // The destination changes only by the rename of a whole copy: a failure leaves it as it was.
    const std::string temporary = temporary_beside(destination);
    std::error_code error;
    if (write_whole_copy(source, temporary)) {
        // The copy may be run as the source could (installers, scripts).
        fs::permissions(temporary, fs::status(source, error).permissions(), error);
        if (!error) fs::rename(temporary, destination, error);
        if (!error) return true;
    }
    fs::remove(temporary, error);
    log_warning << "copy_file : cannot copy " << source << " to " << destination;
    return false;
}

bool move_file(const std::string& source, const std::string& destination) {
    std::error_code error;
    fs::rename(source, destination, error);
    if (!error) return true;
    // The source goes only once its copy is complete, so a failed move never loses the file.
    if (!copy_file(source, destination)) return false;
    delete_file(source);
    return true;
}

bool copy_directory(const std::string& source, const std::string& destination) {
    if (!directory_exists(source) || !make_or_merge(destination)) return false;
    platform::file_status top_destination;
    platform::read_file_status(destination, top_destination);
    return copy_entries(source, destination, top_destination);
}

bool delete_directory(const std::string& path, bool recursive) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (!recursive) return fs::is_directory(status) && fs::remove(path, error) && !error;
    if (!fs::exists(status)) return true;
    // A link is removed as a link: its target is outside the tree being deleted.
    if (fs::is_symlink(status)) return fs::remove(path, error) && !error;
    if (!fs::is_directory(status)) return false;

    fs::directory_iterator entries(path, error);
    if (error) return false;
    bool result = true;
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        const std::string entry = join_path(path, entries->path().filename().string(), "");
        result = (is_real_directory(entry) ? delete_directory(entry, true) : delete_file(entry)) && result;
    }
    if (error) return false;
    return fs::remove(path, error) && !error && result;
}

directory_result make_directory(const std::string& path) {
    if (path.empty()) return {2, "make_directory : empty path"};
    std::error_code error;
    const bool created = fs::create_directory(path, error);
    if (created && !error) return {0, ""};
    // create_directory reports an existing folder as "not created" without an error.
    const int code = error ? error.value() : EEXIST;
    const std::string start = "make directory for path " + path + " failed ";
    if (code == EEXIST) return {1, start + "path already exists"};
    if (code == ENOENT) return {2, start + "path not found"};
    return {2, start + "with error (" + get_error_text(code) + ")"};
}

directory_result make_directories(const std::string& path, bool every_level) {
    if (!every_level || path.empty()) return make_directory(path);
    directory_result result;
    std::string cumulative;
    for (const auto& level : split_path(path)) {
        if (level.empty()) continue;  // "a//b" is "a/b"
        cumulative += level;
        if (cumulative.back() != '/') cumulative += '/';
        if (directory_exists(cumulative)) continue;
        result = make_directory(cumulative);
        if (result.code == 2) break;
    }
    return result;
}

std::string get_unc_prefix() { return "\\\\"; }

std::string get_directory_part(const std::string& path) {
    const int64_t separator = find_last_path_separator(path);
    return separator < 0 ? path : path.substr(0, static_cast<size_t>(separator));
}

std::string convert_path_separators(const std::string& path, bool to_backslashes) {
    std::string converted = path;
    if (to_backslashes)
        std::replace(converted.begin(), converted.end(), '/', '\\');
    else
        std::replace(converted.begin(), converted.end(), '\\', '/');
    return converted;
}

std::vector<std::string> split_path(const std::string& path) {
    if (path.empty()) return {};
    const std::string converted = convert_path_separators(path, false);
    std::vector<std::string> levels;
    if (converted.front() == '/') levels.push_back("/");
    string_utils::split_into(converted, '/', levels);
    return levels;
}

}  // namespace kelm::system
