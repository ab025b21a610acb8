#pragma once
// File and folder operations: exists, copy, move, delete, create with every missing level, and
// the small path helpers they use. Paths are UTF-8 with "/" between levels; the helpers that
// take a path apart accept "\" as well. No operation throws; results say what happened.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kelm::system {

// The outcome of creating folders: code 0 created (or every level there already), 1 the folder
// exists already, 2 failed; message empty on success.
struct directory_result {
    int32_t code = 0;
    std::string message;

    bool operator==(const directory_result&) const = default;
};

// A file (not a folder) is at the path; links are followed.
bool file_exists(const std::string& path);
bool directory_exists(const std::string& path);

// Makes the path the process's current folder.
bool change_directory(const std::string& path);

// fopen with its mode text ("rb", "wb" ...); null on failure. The caller closes it.
std::FILE* open_file(const std::string& path, const std::string& mode);

// Removes a file or a link; never a folder.
bool delete_file(const std::string& path);

// Both paths lead to one existing file (links followed); false when either is missing or empty.
bool is_same_file(const std::string& first, const std::string& second);

// Creates the destination's parent folder (one level) when missing, then copies the bytes into
// a hidden temporary beside the destination, every read and write checked and the size compared,
// and renames it over the destination. True only when the destination holds every byte; a failed
// copy leaves the destination as it was. A file is never copied onto itself; only files (links
// to files included) are copied.
bool copy_file(const std::string& source, const std::string& destination);

// Renames; when that fails (another file system), copies and removes the source only when the
// copy succeeded. The result is that of the rename or of the copy.
bool move_file(const std::string& source, const std::string& destination);

// Copies every entry of the source folder into the destination folder, made (one level) when
// missing and merged into when there: files of the same name are replaced as by copy_file, other
// entries of the destination stay. True only when every entry arrived; the copy goes on after a
// failure. Links are copied as links and never followed, so the copy takes nothing from outside
// the source's tree; a destination inside the source is passed over.
bool copy_directory(const std::string& source, const std::string& destination);

// Not recursive: removes an empty folder. Recursive: removes everything below the folder and
// then the folder; a link is removed as a link and never followed. A missing folder gives true;
// a folder that cannot be read, or a path that is no folder, gives false.
bool delete_directory(const std::string& path, bool recursive);

// One level. Messages: "make_directory : empty path"; "make directory for path <path> failed "
// followed by "path already exists" (code 1), "path not found" (code 2) or
// "with error (<error text>)" (code 2).
directory_result make_directory(const std::string& path);

// Every missing level (in order, stopping at the first code 2); with every_level false, one.
// The code and message are those of the last level that had to be made (0 when none had to).
directory_result make_directories(const std::string& path, bool every_level = true);

// The two backslashes that begin a server path.
std::string get_unc_prefix();

// The text before the last "/" or "\"; the whole path when it has none.
std::string get_directory_part(const std::string& path);

// Every "/" turned into "\" (true), or every "\" into "/" (false).
std::string convert_path_separators(const std::string& path, bool to_backslashes);

// The levels of the path, empty pieces kept ("a//b/" gives a, "", b, ""); an absolute path
// begins with the level "/". An empty path gives no level.
std::vector<std::string> split_path(const std::string& path);

}  // namespace kelm::system
