#pragma once
// Display names of Windows virtual-key codes, as menus show them next to their entries.

#include <string>

namespace kelm::velg {

// The key's name ("F5", "Page up", "Left arrow", "NUM 0", ...); empty for a key without one.
std::string get_key_name(int virtual_key);

}  // namespace kelm::velg
