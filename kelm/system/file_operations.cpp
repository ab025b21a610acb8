#include "kelm/system/file_operations.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "kelm/log.h"
#include "kelm/platform/file_system.h"
#include "kelm/string_utils.h"
#include "kelm/system/folder_chain.h"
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

// Copies the entries of source into the existing destination; false when the source cannot be
// read or any copy fails. Folders already on the chain are not entered; the top destination is
// passed over, so that copying a folder into itself ends.
bool copy_entries(const std::string& source, const std::string& destination, folder_chain& chain,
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
        if (platform::read_file_status(from, status) || status.type != platform::file_type::directory) {
            result = copy_file(from, to) && result;
        } else if (is_same_folder(status, top_destination)) {
            continue;
        } else if (chain.enter(status)) {
            const bool created = make_one_level(to);
            result = copy_entries(from, to, chain, top_destination) && created && result;
            chain.leave();
        } else {
            log_warning << "copy_directory : " << from << " leads back into the copy; not copied";
            result = false;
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
    std::string parent;
    if (get_parent_directory(destination, parent)) make_directories(parent, false);
    std::error_code error;
    fs::copy_file(source, destination, fs::copy_options::overwrite_existing, error);
    if (error) log_warning << "copy_file : cannot copy " << source << " to " << destination << " : " << error.message();
    return !error;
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
    const bool created = make_one_level(destination);
    folder_chain chain;
    platform::file_status status;
    if (!platform::read_file_status(source, status)) chain.enter(status);
    platform::file_status top_destination;
    platform::read_file_status(destination, top_destination);
    return copy_entries(source, destination, chain, top_destination) && created;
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
