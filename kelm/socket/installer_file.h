#pragma once
// The installer test: whether a file may be offered or run as one of the maker's installers, and
// the roots that installer signatures are checked against.

#include <string>

namespace kelm::socket {

// The maker's name as installers write it in their copyright text, in lower case.
inline constexpr const char* installer_maker_name = "qav";

// With check_signature false: the file's description names an installer and its copyright the
// maker (both case-blind substring tests of its version texts). With true: the file carries a
// valid signature of our own executable's company instead; the version texts are not read.
// False for an empty path or a file that cannot be read. Without a signature CA file, no file
// passes the signature test, and the first such test logs why.
bool is_valid_installer_file(const std::string& path, bool check_signature);

// Both tests: what the update client downloads or finds in its downloads folder must pass before
// it is offered.
bool is_signed_installer_file(const std::string& path);

// Makes the roots of installer signatures those of KESTRIX_SIGNATURE_CA_FILE when it is set, else
// those of the configuration's CA file (empty: none, so that no installer runs).
void use_signature_ca_file(const std::string& configured);

}  // namespace kelm::socket
