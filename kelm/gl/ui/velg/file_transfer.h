#pragma once
// file_transfer: the file dialog's copies and moves, made so that no source and no existing file
// is ever lost. A file is copied into a hidden temporary beside its destination, every read and
// write checked and the size compared, then renamed over the destination; a move renames first
// and deletes its source only after a good copy. Symbolic links inside a copied tree are copied
// as links and never followed.

#include <string>

namespace kelm::velg::file_transfer {

// True only when the destination now holds every byte of the source; a failed copy leaves the
// destination as it was.
bool copy_file(const std::string& source, const std::string& destination);
// Copies the folder's entries into the destination, made when missing and merged when there:
// files of the same name are replaced. True only when every entry arrived.
bool copy_tree(const std::string& source, const std::string& destination);
// A file or a folder: renamed when it can be, else copied and deleted after a good copy.
bool move(const std::string& source, const std::string& destination);
// A name typed for a new or renamed entry: not empty, no separator, not "." or "..", and, where
// several paths are joined with "|", no "|".
bool is_acceptable_name(const std::string& name, bool multiple_paths);

}  // namespace kelm::velg::file_transfer
