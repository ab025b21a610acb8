/*
 * Walks folders on disk to build trees of file entries or to find a name, and builds the entry of
 * a single path. The public functions check their input and enter the starting folder into a
 * folder_chain, then hand over to a recursive helper. The helpers enter each subfolder before
 * descending and leave it afterwards, so the chain holds the folders the walk is inside and a link
 * back to one of them ends there. A true result of read_file_status means failure throughout.
 */
#include "kelm/system/directory_listing.h"

#include <filesystem>
#include <iostream>
#include <regex>

#include "kelm/log.h"
#include "kelm/platform/file_system.h"
#include "kelm/string_utils.h"
#include "kelm/system/file_time.h"
#include "kelm/system/folder_chain.h"

namespace kelm::system {
namespace fs = std::filesystem;
namespace {

// The length test keeps "." out and the last test "..", while ".git" and "..." count as hidden.
bool is_hidden_name(const std::string& name) { return name.size() > 1 && name[0] == '.' && name != ".."; }

// Gives one type bit, plus the hidden bit when the name asks for it. A link whose target is gone
// counts as an archive, so it can still be listed.
uint32_t kind_bits(const std::string& name, const platform::file_status& status) {
    uint32_t bits = 0;
    switch (status.type) {
        case platform::file_type::directory: bits = file_kind::directory; break;
        case platform::file_type::regular:
        case platform::file_type::dangling_link: bits = file_kind::archive; break;
        case platform::file_type::other: bits = file_kind::system; break;
    }
    return is_hidden_name(name) ? bits | file_kind::hidden : bits;
}

// What a desktop without registered file types calls a file: its extension in capitals and "File".
std::string file_type_name(const std::string& name) {
    std::string extension = get_file_extension(name);
    // The extension includes its dot, so size 1 is a name ending in "." and size 0 a name without
    // one. "notes.txt" gives ".TXT" and then "TXT File".
    if (extension.size() <= 1) return "File";
    // toupper is undefined for negative values, which bytes of UTF-8 text above 127 would be where
    // char is signed.
    for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return extension.substr(1) + " File";
}

std::shared_ptr<file_structure> make_entry(const std::string& name, const std::string& location,
                                           const platform::file_status& status, const std::string& type_name) {
    const bool is_folder = status.type == platform::file_type::directory;
    return std::make_shared<file_structure>(name, location, is_folder, to_file_time(status.creation_time),
                                            to_file_time(status.last_write_time), type_name,
                                            is_folder ? 0 : status.size, to_file_time(status.last_access_time));
}

void list_into(file_structure& root, const std::string& folder, int32_t depth, uint32_t kinds, bool flatten,
               bool include_hidden, folder_chain& chain) {
    // Each level passes depth - 1, so 1 stops before any subfolder is read, and a negative depth
    // moves away from 0 and never stops the walk.
    if (depth == 0) return;
    std::error_code error;
    fs::directory_iterator entries(folder.empty() ? "." : folder, error);
    if (error) {
        if (root.children.empty()) std::cout << "No files found" << std::endl;
        return;
    }
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        const std::string path = join_path(folder, name, "");
        platform::file_status status;
        if (platform::read_file_status(path, status)) continue;  // gone since the folder was read
        const uint32_t bits = kind_bits(name, status);
        // A folder dropped here is not entered either: without the directory kind in kinds, the
        // walk stays in the first folder.
        if (!(bits & kinds) || (bits & file_kind::system)) continue;
        if ((bits & file_kind::hidden) && !include_hidden) continue;

        if (status.type != platform::file_type::directory) {
            // A file's location is the folder that holds it, whereas a folder's entry below
            // carries its own full path.
            root.children.push_back(make_entry(name, folder, status, file_type_name(name)));
            continue;
        }
        auto entry = make_entry(name, path, status, "File folder");
        // A folder that the chain refuses is still listed, only without its contents.
        if (chain.enter(status)) {
            list_into(flatten ? root : *entry, path, depth - 1, kinds, flatten, false, chain);
            chain.leave();
        }
        root.children.push_back(std::move(entry));
    }
}

// Expects wanted in lower case already when ignore_case is set, since only the entry names are
// lowered here. An empty result means not found and lets the caller go on with its next entry.
std::string find_in(const std::string& folder, const std::string& wanted, uint32_t kinds, bool follow_links,
                    bool ignore_case, folder_chain& chain) {
    std::error_code error;
    // With this option a folder closed to the user looks empty and gives no warning; other errors
    // are logged below.
    fs::directory_iterator entries(folder, fs::directory_options::skip_permission_denied, error);
    if (error) {
        log_warning << "find_file_recursive : cannot read " << folder << " : " << error.message();
        return {};
    }
    const uint32_t folder_kinds = file_kind::archive | file_kind::directory;
    const uint32_t file_kinds = file_kind::archive | file_kind::normal;
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        const std::string path = entries->path().string();
        std::string name = entries->path().filename().string();
        if (ignore_case) name = string_utils::to_lower(name);
        platform::file_status status;
        if (platform::read_file_status(path, status)) continue;
        const bool is_folder = status.type == platform::file_type::directory;
        // Tested before descending, so a folder that matches is returned itself and its contents
        // are not searched.
        if ((kinds & (is_folder ? folder_kinds : file_kinds)) && name == wanted) return path;
        // enter comes last so that it runs only for a folder that will be searched; each
        // successful enter is then matched by the leave below.
        if (!is_folder || (status.is_link && !follow_links) || !chain.enter(status)) continue;
        std::string found = find_in(path, wanted, kinds, follow_links, ignore_case, chain);
        chain.leave();
        if (!found.empty()) return found;
    }
    return {};
}

}  // namespace

void list_directory(const std::shared_ptr<file_structure>& root, const std::string& folder, int32_t depth,
                    uint32_t kinds, bool flatten, bool include_hidden) {
    if (!root || depth == 0) return;
    folder_chain chain;
    platform::file_status status;
    // Entering the start keeps a link inside the tree from listing it again. If its status cannot
    // be read, the chain stays empty and list_into deals with the folder.
    if (!platform::read_file_status(folder.empty() ? "." : folder, status)) chain.enter(status);
    list_into(*root, folder, depth, kinds, flatten, include_hidden, chain);
}

void list_directory_matching(const std::shared_ptr<file_structure>& root, const std::string& folder,
                             const std::string& pattern, int32_t depth, uint32_t kinds, bool flatten,
                             bool include_hidden) {
    if (!root) return;
    try {
        // Compiled before the walk, so an invalid pattern leaves root untouched.
        const std::regex expression(pattern, std::regex::ECMAScript);
        list_directory(root, folder, depth, kinds, flatten, include_hidden);
        // Only direct children are tested, including those root held before the call. Without
        // flatten, the pattern ".*\.txt" removes a folder "docs" together with its "docs/a.txt",
        // while a folder that matches keeps all its contents.
        std::erase_if(root->children, [&](const auto& entry) { return !std::regex_match(entry->name, expression); });
    } catch (const std::regex_error& error) {
        log_error << "list_directory_matching : pattern " << pattern << " cannot be used : " << error.what();
    }
}

bool can_list_network_shares(const std::string& /*path*/) { return false; }

std::string find_file_recursive(const std::string& folder, const std::string& file_name, uint32_t kinds,
                                bool follow_links, bool ignore_case) {
    platform::file_status status;
    // A missing start, or one that is a file, ends here without a log line. The starting folder
    // itself is never a candidate, only what lies below it.
    if (platform::read_file_status(folder, status) || status.type != platform::file_type::directory) return {};
    folder_chain chain;
    chain.enter(status);
    const std::string wanted = ignore_case ? string_utils::to_lower(file_name) : file_name;
    return find_in(folder, wanted, kinds, follow_links, ignore_case, chain);
}

bool get_file_info(const std::string& path, file_structure& entry) {
    platform::file_status status;
    if (platform::read_file_status(path, status)) return false;
    if (status.type == platform::file_type::directory) {
        // Without the trimming, "a/b/" would give an empty name, and a hidden folder written that
        // way would pass the next test.
        const std::string name = get_file_name(remove_trailing_slashes(path));
        if (kind_bits(name, status) & (file_kind::hidden | file_kind::system)) return false;
        entry = std::move(*make_entry(name, path, status, "File folder"));
        return true;
    }
    std::string parent;
    // The result can be ignored because parent stays empty on failure: a bare "notes.txt" gets an
    // empty location.
    get_parent_directory(path, parent);
    entry = std::move(*make_entry(get_file_name(path), parent, status, "file"));
    return true;
}

uint64_t get_last_write_time(const std::string& path) {
    file_structure entry;
    // Goes through get_file_info, so a hidden folder gives 0 as well.
    return get_file_info(path, entry) ? entry.last_write_time : 0;
}

}  // namespace kelm::system
