#pragma once
// file_transfer: the file dialog's copies and moves, made so that the only complete copy of a
// file is never deleted, and the check of the names it is typed. A move renames when it can; else
// (another file system, a folder that is there already) it copies the whole source and checks
// the copy, then deletes the source file by file, each only while its copy holds the same bytes.
// Every change goes through transfer_disk, one entry at a time.

#include <string>

namespace kelm::velg::file_transfer {

// What a copy or a move did.
enum class outcome {
    done,         // everything arrived; a move left nothing behind
    failed,       // the source is as it was; what the copy had made is taken away again
    source_kept,  // a move copied everything, but part of the source could not be deleted, or
                  // changed while it was copied: that part is still where it was as well
};

// A file, a link or a folder with everything below it, copied to the destination: a folder is
// made there, or merged into when there already (entries of the same name replaced). A source
// given as a link is copied as what it leads to; links below it are copied as links. Never into
// itself.
outcome copy(const std::string& source, const std::string& destination);
// Renamed when it can be; else copied and deleted as above. A link is moved as a link. Never into
// itself or onto itself.
outcome move(const std::string& source, const std::string& destination);
// A new name on the same file system: a rename and nothing else, refused when anything is there.
bool rename(const std::string& source, const std::string& destination);
// A name typed for a new or renamed entry: not empty, no separator, no control character, not
// "." or "..", and, where several paths are joined with "|", no "|".
bool is_acceptable_name(const std::string& name, bool multiple_paths);

}  // namespace kelm::velg::file_transfer
