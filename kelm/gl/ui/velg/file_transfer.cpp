#include "kelm/gl/ui/velg/file_transfer.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "kelm/gl/ui/velg/transfer_disk.h"
#include "kelm/platform/file_system.h"
#include "kelm/system/file_operations.h"

namespace kelm::velg::file_transfer {
namespace {

namespace fs = std::filesystem;

enum class entry_kind { file, link, folder };

// One entry of a copied tree, by its path below the top ("" for the top itself).
struct planned_entry {
    std::string relative;
    entry_kind kind;
    bool made = false;  // nothing was at its place in the destination before the copy
};
using plan = std::vector<planned_entry>;

std::optional<entry_kind> kind_at(const std::string& path, bool follow_link) {
    std::error_code error;
    const fs::file_status status = follow_link ? fs::status(path, error) : fs::symlink_status(path, error);
    if (!fs::exists(status)) return std::nullopt;
    if (fs::is_symlink(status)) return entry_kind::link;
    return fs::is_directory(status) ? entry_kind::folder : entry_kind::file;
}

std::string under(const std::string& top, const std::string& relative) {
    return relative.empty() ? top : top + "/" + relative;
}

// The path or one of the folders above it is the folder itself, however it is reached (links,
// a second mount of the same file system).
bool lies_within(const std::string& path, const std::string& folder) {
    platform::file_status top;
    if (platform::read_file_status(folder, top)) return false;
    std::error_code error;
    fs::path place = fs::weakly_canonical(path, error);
    if (error) place = fs::path(path).lexically_normal();
    for (;; place = place.parent_path()) {
        platform::file_status status;
        if (!platform::read_file_status(place.string(), status) && status.device == top.device &&
            status.inode == top.inode)
            return true;
        if (place.empty() || place == place.parent_path()) return false;
    }
}

bool is_onto_itself(const std::string& source, const std::string& destination, entry_kind kind) {
    return kind == entry_kind::folder ? lies_within(destination, source) : system::is_same_file(source, destination);
}

// Every entry below the folder, each folder before what it holds. False when a folder cannot be
// read: its copy could not be complete.
bool list_below(const std::string& top, const std::string& relative, plan& entries) {
    std::error_code error;
    fs::directory_iterator found(under(top, relative), error);
    for (; !error && found != fs::directory_iterator(); found.increment(error)) {
        const std::string name = found->path().filename().string();
        const std::string inner = relative.empty() ? name : relative + "/" + name;
        const std::optional<entry_kind> kind = kind_at(under(top, inner), false);
        if (!kind) continue;  // gone since it was listed
        entries.push_back({inner, *kind});
        if (*kind == entry_kind::folder && !list_below(top, inner, entries)) return false;
    }
    return !error;
}

bool links_match(const std::string& first, const std::string& second) {
    std::error_code a;
    std::error_code b;
    const fs::path one = fs::read_symlink(first, a);
    const fs::path other = fs::read_symlink(second, b);
    return !a && !b && one == other;
}

bool sizes_match(const std::string& first, const std::string& second) {
    std::error_code a;
    std::error_code b;
    const uintmax_t one = fs::file_size(first, a);
    const uintmax_t other = fs::file_size(second, b);
    return !a && !b && one == other;
}

bool bytes_match(const std::string& first, const std::string& second) {
    if (!sizes_match(first, second)) return false;
    std::ifstream one(first, std::ios::binary);
    std::ifstream other(second, std::ios::binary);
    std::array<char, 1 << 16> a{};
    std::array<char, 1 << 16> b{};
    while (one && other) {
        one.read(a.data(), a.size());
        other.read(b.data(), b.size());
        if (one.gcount() != other.gcount() || !std::equal(a.begin(), a.begin() + one.gcount(), b.begin())) return false;
    }
    return one.eof() && other.eof();
}

// The copy has its source's kind, and a file its source's size.
bool copy_matches(const std::string& from, const std::string& to, entry_kind kind) {
    switch (kind) {
        case entry_kind::folder: return kind_at(to, false) == entry_kind::folder;
        case entry_kind::link: return links_match(from, to);
        case entry_kind::file: return kind_at(to, false) == entry_kind::file && sizes_match(from, to);
    }
    return false;
}

bool copy_entry(transfer_disk& disk, const std::string& from, const std::string& to, planned_entry& entry) {
    const std::optional<entry_kind> there = kind_at(to, false);
    entry.made = !there;
    // Nothing is written through a link of the destination, and no folder is replaced.
    switch (entry.kind) {
        case entry_kind::folder: return there ? there == entry_kind::folder : disk.make_folder(to);
        case entry_kind::link: return there != entry_kind::folder && disk.copy_link(from, to);
        case entry_kind::file: return there != entry_kind::folder && disk.copy_file(from, to);
    }
    return false;
}

// The source's tree copied entry by entry and checked; on a failure what the copy made is taken
// away again, newest first, and the source is as it was. Entries that were in the destination
// already and are replaced stay replaced: that is what a merge was asked to do.
bool copy_tree(transfer_disk& disk, const std::string& source, const std::string& destination, plan& entries) {
    if (entries.front().kind == entry_kind::folder && !list_below(source, "", entries)) return false;
    size_t copied = 0;
    while (copied < entries.size() && copy_entry(disk, under(source, entries[copied].relative),
                                                 under(destination, entries[copied].relative), entries[copied]))
        ++copied;
    const auto matches = [&](const planned_entry& entry) {
        return copy_matches(under(source, entry.relative), under(destination, entry.relative), entry.kind);
    };
    if (copied == entries.size() && std::ranges::all_of(entries, matches)) return true;
    for (size_t n = copied; n-- > 0;)
        if (entries[n].made) disk.remove(under(destination, entries[n].relative));
    return false;
}

// Newest first, so that a folder comes after what it holds. A file or a link goes only while its
// copy is the same, a folder only once it is empty; what cannot go stays, and so does its copy.
bool remove_copied_source(transfer_disk& disk, const std::string& source, const std::string& destination,
                          const plan& entries) {
    bool all = true;
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        const std::string from = under(source, entry->relative);
        const std::string to = under(destination, entry->relative);
        bool same = true;
        if (entry->kind == entry_kind::link) same = links_match(from, to);
        if (entry->kind == entry_kind::file) same = bytes_match(from, to) && !system::is_same_file(from, to);
        all = same && disk.remove(from) && all;
    }
    return all;
}

}  // namespace

outcome copy(const std::string& source, const std::string& destination) {
    const std::optional<entry_kind> kind = kind_at(source, true);
    if (!kind || is_onto_itself(source, destination, *kind)) return outcome::failed;
    plan entries{{"", *kind}};
    return copy_tree(transfer_disk::current(), source, destination, entries) ? outcome::done : outcome::failed;
}

outcome move(const std::string& source, const std::string& destination) {
    const std::optional<entry_kind> kind = kind_at(source, false);
    if (!kind || is_onto_itself(source, destination, *kind)) return outcome::failed;
    transfer_disk& disk = transfer_disk::current();
    const std::error_code error = disk.rename(source, destination);
    if (!error) return outcome::done;
    // Another file system, or a folder to merge into, takes a copy; any other refusal (a mount
    // point, an immutable entry, no right to write) leaves the source alone.
    if (error != std::errc::cross_device_link && error != std::errc::directory_not_empty &&
        error != std::errc::file_exists)
        return outcome::failed;
    plan entries{{"", *kind}};
    if (!copy_tree(disk, source, destination, entries)) return outcome::failed;
    return remove_copied_source(disk, source, destination, entries) ? outcome::done : outcome::source_kept;
}

bool rename(const std::string& source, const std::string& destination) {
    return kind_at(source, false) && !kind_at(destination, false) && !transfer_disk::current().rename(source, destination);
}

bool is_acceptable_name(const std::string& name, bool multiple_paths) {
    if (name.empty() || name == "." || name == "..") return false;
    const auto refused = [multiple_paths](unsigned char c) {
        return c == '/' || c == '\\' || c < 0x20 || c == 0x7f || (multiple_paths && c == '|');
    };
    return std::ranges::none_of(name, refused);
}

}  // namespace kelm::velg::file_transfer
