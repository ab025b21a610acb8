#pragma once
// Folder listings into file_structure trees, the recursive file search, and one entry's details.
// Entries: a folder is "File folder" with size 0; a file carries its size and a type name made
// from its extension ("TXT File"; "File" without one). Kinds (file_kind): a regular file is an
// archive, a folder a directory, a name starting with "." hidden; devices, sockets and pipes are
// system entries, which are never listed. Links are followed, but never into a folder that the
// walk is already inside.

#include <cstdint>
#include <memory>
#include <string>

#include "kelm/system/file_structure.h"

namespace kelm::system {

// Adds the entries of the folder to root, and those of the folders below it down to depth levels
// (1: the folder only; negative: every level). Entries are kept when they have a kind in kinds,
// are not system entries, and are not hidden unless include_hidden is set (which counts for the
// first level only). A folder's entries go into its own entry, or with flatten into root, before
// the folder's entry. A folder that cannot be read adds nothing and, when root is then still
// empty, prints "No files found" on standard output. Nothing happens for an empty root or depth 0.
void list_directory(const std::shared_ptr<file_structure>& root, const std::string& folder, int32_t depth,
                    uint32_t kinds, bool flatten, bool include_hidden);

// list_directory, then keeps among root's children those whose whole name matches the regular
// expression (ECMAScript). A pattern that is not a valid expression is logged and lists nothing.
void list_directory_matching(const std::shared_ptr<file_structure>& root, const std::string& folder,
                             const std::string& pattern, int32_t depth, uint32_t kinds, bool flatten,
                             bool include_hidden);

// Whether the path names a server whose shared folders can be listed. This system has no share
// browser, so it never can.
bool can_list_network_shares(const std::string& path);

// The full path of the first entry of the walk (depth first, the file system's order) whose name
// equals file_name, letter case ignored on request. A folder is a candidate when kinds has archive
// or directory, anything else when it has archive or normal. Folders that cannot be read are
// passed over; links to folders are entered only with follow_links. Empty when nothing matches
// or the folder does not exist.
std::string find_file_recursive(const std::string& folder, const std::string& file_name, uint32_t kinds,
                                bool follow_links, bool ignore_case);

// Replaces entry with one built from the file or folder at the path (a file's location is its
// parent folder, its type "file"). False, entry unchanged, when nothing is there or the path is a
// hidden folder.
bool get_file_info(const std::string& path, file_structure& entry);

// The last write of the file or folder as a file time; 0 when it cannot be read.
uint64_t get_last_write_time(const std::string& path);

}  // namespace kelm::system
