#pragma once
// The registry: a store of keys and typed values kept in files. Each hive is one JSON file in
// the registry folder, changed under a file lock and replaced atomically (shared_file.h), so
// several processes can share it.
//
// A hive file maps key paths to their values, the values in the order they were created:
//
//   { "Software\\QAV\\software\\demo": { "ProjectsDir": "/srv/projects",
//                                       "Runs": 3,
//                                       "EDID": { "binary": "00ffffffffffff00" } } }
//
// A JSON text is a string value, an unsigned number below 2^32 a DWORD value and an object with
// the one member "binary" (hexadecimal bytes) a binary value. Key paths use "\" between levels;
// key paths and value names compare without regard to letter case (ASCII) and keep the case in
// which they were first written. A key exists when it is listed or a key below it is.

#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

namespace kelm::platform {

enum class registry_hive { local_machine, current_user };

enum class registry_value_type { string, dword, binary };

struct registry_value {
    std::string name;
    registry_value_type type = registry_value_type::string;
    // A string's text (no terminating NUL), a DWORD's 4 bytes little-endian, or the binary bytes.
    std::string data;

    bool operator==(const registry_value&) const = default;
};

registry_value make_dword_value(std::string name, uint32_t number);

// Errors: std::errc::no_such_file_or_directory for a missing key or value, bad_message for a hive
// file that is not in the form above (it is never overwritten then), illegal_byte_sequence for a
// name or text that is not UTF-8; otherwise the file system's error.
class registry_store {
public:
    explicit registry_store(std::string folder);

    // The folder named by KESTRIX_REGISTRY_DIR, else $XDG_DATA_HOME/kestrix/registry (with
    // $HOME/.local/share when XDG_DATA_HOME is not set). Read at every call.
    static registry_store from_environment();

    const std::string& folder() const { return folder_; }
    // The file of a hive: HKEY_LOCAL_MACHINE.json or HKEY_CURRENT_USER.json in the folder.
    std::string hive_path(registry_hive hive) const;

    // Creates the key with every missing level; an existing key is left as it is.
    std::error_code create_key(registry_hive hive, const std::string& key) const;
    // Writes a value into an existing key, replacing one of the same name in its place.
    std::error_code set_value(registry_hive hive, const std::string& key, const registry_value& value) const;

    // The key's values in creation order.
    std::error_code read_values(registry_hive hive, const std::string& key,
                                std::vector<registry_value>& values) const;
    std::error_code read_value(registry_hive hive, const std::string& key, const std::string& name,
                               registry_value& value) const;
    // The names of the key's direct sub-keys, each once, in the order the hive lists them.
    std::error_code read_sub_keys(registry_hive hive, const std::string& key, std::vector<std::string>& names) const;

private:
    std::string folder_;
};

}  // namespace kelm::platform
