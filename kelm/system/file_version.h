#pragma once
// Version texts of a program file ("CompanyName", "FileDescription", "LegalCopyright", ...).
// A Windows program (PE) carries them in its version resource; our own Linux executables carry
// the same keys in an ELF note that this library embeds ("QAV Software" is our CompanyName).
// Files are outside input (downloaded installers): nothing is read outside their bytes.

#include <string>

namespace kelm::system {

// One text of the file's version texts; empty when the file has none or lacks the key. For a
// PE file, the text of the first language of its translation table only.
std::string get_file_version_string(const std::string& file, const std::string& key);

std::string get_file_company_name(const std::string& file);
std::string get_file_legal_copyright(const std::string& file);
std::string get_file_description(const std::string& file);

}  // namespace kelm::system
