#pragma once
// Registry keys and values, for the installed-product records, the display enumeration and the
// taskbar setting. Every call opens its key, does one thing and lets it go; nothing is kept
// between calls, so any thread may call at any time. Key paths use "\" between levels and are
// relative to the root; texts are UTF-8.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace kelm::system {

enum registry_root : int32_t {
    hklm = 0,            // the local machine
    hkcu = 1,            // the current user
    hcku_else_hklm = 2,  // reads: the current user, then the local machine when that fails; writes refuse it
};
// Any other value acts as hklm.

// Creates the key with every missing level (an existing one is left as it is). False when the
// store refuses, or for hcku_else_hklm (an assertion).
bool create_registry_key(const std::string& sub_key, registry_root root);

// Writes a string value (its data is the text and one NUL) or a DWORD value into an existing key;
// a missing key is not created and gives false. A refused root or a failed write is an assertion.
bool set_registry_value(const std::string& sub_key, const std::string& value_name, const std::string& text,
                        registry_root root);
bool set_registry_value(const std::string& sub_key, const std::string& value_name, uint32_t number,
                        registry_root root);

// One value as text: a string without its NUL, any other type's raw bytes. The name compares
// case-sensitively, and the value counts only when its name is below 260 bytes and its data (a
// string's NUL included) at most 260 bytes. The output is written only on success.
bool get_registry_value(const std::string& sub_key, const std::string& value_name, std::string& text,
                        registry_root root);

// One binary value; false for a missing value or one of another type. The bytes are written only
// on success.
bool get_registry_binary_value(const std::string& sub_key, const std::string& value_name,
                               std::vector<uint8_t>& bytes, registry_root root);

// Adds the names of the key's direct sub-keys under the current user and then the local machine
// to names (not cleared first). True when the key exists under at least one of them.
bool get_registry_sub_keys(const std::string& sub_key, std::set<std::string>& names);

}  // namespace kelm::system
