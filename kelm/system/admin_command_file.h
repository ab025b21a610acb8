#pragma once
// The command files that the program hands to an elevated copy of itself. They are kept in the
// user's private folder, owner-only, and an elevated copy runs only a file that its user owns and
// nobody else may write: otherwise any local user could slip commands into a run as
// administrator.

#include <string>

namespace kelm::system {

// Writes the text as the file `name` in the private folder and sets `path` to it. False, with an
// ERROR line, when the folder or the file cannot be written.
bool write_admin_command_file(const std::string& name, const std::string& text, std::string& path);

// Reads a command file for an elevated run. False for a file that cannot be read or is no file
// (nothing logged: the caller reports the failed load) and, with an ERROR line naming the reason,
// for one that may not be trusted (see read_private_file).
bool read_admin_command_file(const std::string& path, std::string& text);

}  // namespace kelm::system
