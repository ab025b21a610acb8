#pragma once
// Names derived from the file name of an installer that the operator chose.

#include <string>

namespace kelm::socket {

// The executable's base name: the file name without folder and extension, with "installer" and
// the character after it replaced by a trailing "_x64" (brell_installer_v_5_3_1_show.exe gives
// brell_v_5_3_1_show_x64); empty when the name holds no "installer".
std::string get_installer_version_name(const std::string& installer_path);

// The file name's part before its first "_" (brell_installer_v_5_3_1_show.exe gives brell);
// empty when it has none.
std::string get_installer_product_name(const std::string& installer_path);

}  // namespace kelm::socket
