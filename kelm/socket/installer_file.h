#pragma once
// The installer test: whether a file may be offered or run as one of the maker's installers.

#include <string>

namespace kelm::socket {

// The maker's name as installers write it in their copyright text, in lower case.
inline constexpr const char* installer_maker_name = "qav";

// With check_signature false: the file's description names an installer and its copyright the
// maker (both case-blind substring tests of its version texts). With true: the file carries a
// valid signature of our own executable's company instead; the version texts are not read.
// False for an empty path or a file that cannot be read.
bool is_valid_installer_file(const std::string& path, bool check_signature);

}  // namespace kelm::socket
