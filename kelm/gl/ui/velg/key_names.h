#pragma once
// Display names of Windows virtual-key codes, as menus show them next to their entries, and the
// text a key types, which tells a text field whether a key press is its own.

#include <string>

#include "kelm/key_modifier_state.h"

namespace kelm::velg {

// The key's name ("F5", "Page up", "Left arrow", "NUM 0", ...); empty for a key without one.
std::string get_key_name(int virtual_key);
// The text the key types on a US layout; only Shift is read. Empty for keys that type nothing.
std::string key_code_to_text(int virtual_key, const key_modifier_state& modifiers);

}  // namespace kelm::velg
