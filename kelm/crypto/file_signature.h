#pragma once
// Whether a file carries a valid signature, and by whom: the installer check. The signature is
// the one appended to the file (appended_signature.h); it must chain to a root of the configured
// CA file, and its signer's display name must be our own executable's company. Revocation is not
// checked: installations run offline. The checks answer true or false; why is given only to a
// caller that asks for it, never logged.

#include <string>

namespace kelm::crypto {

// The PEM file of the roots that signatures must chain to, never the system's; empty: no
// signature is valid. Until it is set, the configuration's (config_singleton). Any thread.
void set_signature_ca_file(const std::string& path);
std::string get_signature_ca_file();

// A valid signature by anyone the roots vouch for. `reason`, when given, is set on failure.
bool verify_file_signature(const std::string& path, std::string* reason = nullptr);

// The signer's simple display name (common name, else organisation) is `expected`, byte for
// byte. The signature itself is not checked here.
bool is_file_signed_by(const std::string& path, const std::string& expected, std::string* reason = nullptr);

// Both, on one reading of the file: a valid signature whose signer is the company named in our
// own executable's version texts.
bool verify_file_signer(const std::string& path, std::string* reason = nullptr);

}  // namespace kelm::crypto
