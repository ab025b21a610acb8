#pragma once
// Files that only their user can change: the commands that an elevated copy of the program runs.
// Whoever could write such a file could run anything with administrator rights, so it is written
// owner-only into a folder that only its user can enter, and the elevated copy reads it only
// while it still belongs to that user and nobody else may write it.

#include <string>
#include <system_error>

namespace kelm::platform {

// The user's folder for private files, made (0700) when missing: "kestrix" in $XDG_RUNTIME_DIR,
// else "kestrix/private" in the data home. An error when it cannot be made, or when it is not a
// folder of this user that others cannot enter (a folder of ours that others can is closed).
std::error_code private_folder(std::string& path);

// Creates or replaces the file with the text, readable and writable by its owner only (0600).
// A link at the path is replaced, not followed.
std::error_code write_private_file(const std::string& path, const std::string& text);

// Why a file was not taken as a private file.
enum class private_file_fault {
    none,
    unreadable,          // see the error
    not_a_file,          // a folder, a device, a pipe
    foreign_owner,       // owned by someone other than the user
    writable_by_others,  // its group or others may write it
};

// Reads the file when it is a regular file owned by this process's user, by root or, in a copy
// that pkexec elevated, by the user who asked for it, that neither its group nor others may
// write. The checks are made on the opened file, so it cannot be swapped between them and the
// read.
private_file_fault read_private_file(const std::string& path, std::string& text, std::error_code& error);

}  // namespace kelm::platform
