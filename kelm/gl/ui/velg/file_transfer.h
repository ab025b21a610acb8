#pragma once
// file_transfer: the file dialog's moves, made so that no source is ever lost, and the check of
// the names it is typed. A move renames first; across file systems it copies (system::copy_file
// and system::copy_directory, which check every byte and copy links as links) and deletes its
// source only after a good copy.

#include <string>

namespace kelm::velg::file_transfer {

// A file or a folder: renamed when it can be, else copied and deleted after a good copy. A
// folder is never moved into itself. False, the source whole, when the move did not happen.
bool move(const std::string& source, const std::string& destination);
// A name typed for a new or renamed entry: not empty, no separator, not "." or "..", and, where
// several paths are joined with "|", no "|".
bool is_acceptable_name(const std::string& name, bool multiple_paths);

}  // namespace kelm::velg::file_transfer
