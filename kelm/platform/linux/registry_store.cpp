/*
 * Keeps registry-like keys and values in one JSON file per hive: an object of key paths, each
 * holding an object of named values. Reads parse the whole file without taking its lock, while
 * changes go through change_hive, which parses, edits and writes back under the lock. The model is
 * a flat list of full paths, so a parent key exists as soon as some stored path begins with it,
 * even without an entry of its own. Names are matched with same_name, and the spelling stored
 * first is kept.
 */
#include "kelm/platform/registry_store.h"

#include <cstdlib>

#include "kelm/platform/json.h"
#include "kelm/platform/known_folders.h"
#include "kelm/platform/shared_file.h"
#include "kelm/platform/linux/hex_text.h"
#include "kelm/platform/linux/windows_names.h"

namespace kelm::platform {
namespace {

using levels_t = std::vector<std::string>;

// One stored path, split at its backslashes, with its own values; levels is empty for the hive's
// root.
struct key_entry {
    levels_t levels;
    std::vector<registry_value> values;
};

struct hive_model {
    std::vector<key_entry> keys;
};

std::error_code make_error(std::errc code) { return std::make_error_code(code); }

levels_t split_key(const std::string& key) {
    levels_t levels;
    std::string level;
    for (const char c : key) {
        if (c != '\\') {
            level += c;
        } else if (!level.empty()) {
            levels.push_back(std::move(level));
            // A moved-from string has an unspecified value, so it is cleared before the next level
            // is gathered.
            level.clear();
        }
    }
    if (!level.empty()) levels.push_back(std::move(level));
    return levels;
}

std::string join_key(const levels_t& levels) {
    std::string key;
    for (const auto& level : levels) key += (key.empty() ? "" : "\\") + level;
    return key;
}

// True when the first prefix.size() levels of levels equal prefix.
bool starts_with_levels(const levels_t& levels, const levels_t& prefix) {
    if (levels.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (!same_name(levels[i], prefix[i])) return false;
    return true;
}

// Finds only an entry for exactly these levels. For a key that exists merely as the parent of a
// stored one it returns null, although key_exists says true.
key_entry* find_stored(hive_model& hive, const levels_t& levels) {
    for (auto& entry : hive.keys)
        if (entry.levels.size() == levels.size() && starts_with_levels(entry.levels, levels)) return &entry;
    return nullptr;
}

bool key_exists(const hive_model& hive, const levels_t& levels) {
    if (levels.empty()) return true;  // the hive's root
    for (const auto& entry : hive.keys)
        if (starts_with_levels(entry.levels, levels)) return true;
    return false;
}

// The levels as the hive already spells them, as far as it has them.
levels_t spell_as_stored(const hive_model& hive, levels_t levels) {
    for (size_t i = 0; i < levels.size(); ++i) {
        // The prefix grows by one level per round, and the first entry that shares it supplies the
        // spelling. With Software\Kelm stored, software\kelm\New becomes Software\Kelm\New: the
        // last level matches no entry and stays as given.
        const levels_t prefix(levels.begin(), levels.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        for (const auto& entry : hive.keys) {
            if (starts_with_levels(entry.levels, prefix)) {
                levels[i] = entry.levels[i];
                break;
            }
        }
    }
    return levels;
}

// The returned reference points into hive.keys, so it is valid only until the next call that adds
// an entry.
key_entry& stored_entry(hive_model& hive, const levels_t& levels) {
    if (key_entry* entry = find_stored(hive, levels)) return *entry;
    hive.keys.push_back({spell_as_stored(hive, levels), {}});
    return hive.keys.back();
}

// Reads the little-endian bytes that make_dword_value writes: 78 56 34 12 gives 0x12345678.
// Missing bytes count as zero, and the cast to unsigned char keeps a byte above 0x7F from being
// sign-extended over the higher ones.
uint32_t dword_number(const std::string& bytes) {
    uint32_t number = 0;
    for (size_t i = 0; i < 4 && i < bytes.size(); ++i)
        number |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return number;
}

// The JSON type decides the registry type: text is a string, an integer from 0 to 4294967295 a
// dword, and an object whose one member is "binary" holds hex text. Anything else, such as -1,
// 1.5, true or null, returns false, and parse_hive then rejects the whole file.
bool value_from_json(const std::string& name, const nlohmann::ordered_json& json, registry_value& value) {
    value.name = name;
    if (json.is_string()) {
        value.type = registry_value_type::string;
        value.data = json.get<std::string>();
        return true;
    }
    if (json.is_number_unsigned() && json.get<uint64_t>() <= 0xFFFFFFFFu) {
        value = make_dword_value(name, static_cast<uint32_t>(json.get<uint64_t>()));
        return true;
    }
    if (json.is_object() && json.size() == 1 && json.contains("binary") && json["binary"].is_string()) {
        value.type = registry_value_type::binary;
        return from_hex(json["binary"].get<std::string>(), value.data);
    }
    return false;
}

// The inverse of value_from_json. Binary data is wrapped in an object so that its hex text is not
// read back as a string value.
nlohmann::ordered_json value_to_json(const registry_value& value) {
    switch (value.type) {
        case registry_value_type::dword: return dword_number(value.data);
        case registry_value_type::binary: return nlohmann::ordered_json{{"binary", to_hex(value.data)}};
        case registry_value_type::string: break;
    }
    return value.data;
}

std::error_code parse_hive(const std::string& content, hive_model& hive) {
    hive.keys.clear();
    // A missing file arrives here as empty text, so it and a blank one both count as a hive
    // without keys.
    if (content.find_first_not_of(" \t\r\n") == std::string::npos) return {};
    // With exceptions turned off, a syntax error yields a discarded value, which is not an object
    // and so fails the next test.
    const auto json = nlohmann::ordered_json::parse(content, nullptr, false);
    if (!json.is_object()) return make_error(std::errc::bad_message);
    for (const auto& [path, values] : json.items()) {
        if (!values.is_object()) return make_error(std::errc::bad_message);
        // Paths that differ only in case or doubled separators name one key.
        key_entry& entry = stored_entry(hive, split_key(path));
        for (const auto& [name, stored] : values.items()) {
            registry_value value;
            if (!value_from_json(name, stored, value)) return make_error(std::errc::bad_message);
            entry.values.push_back(std::move(value));
        }
    }
    return {};
}

// content is assigned only when the dump succeeds; on failure it keeps what it held.
std::error_code dump_hive(const hive_model& hive, std::string& content) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (const auto& entry : hive.keys) {
        nlohmann::ordered_json values = nlohmann::ordered_json::object();
        for (const auto& value : entry.values) values[value.name] = value_to_json(value);
        json[join_key(entry.levels)] = std::move(values);
    }
    try {
        content = json.dump(2) + "\n";
    } catch (const nlohmann::json::type_error&) {
        return make_error(std::errc::illegal_byte_sequence);  // text that is not UTF-8
    }
    return {};
}

// A missing file is no error here: it gives an empty hive, in which only the root exists.
std::error_code load_hive(const std::string& path, hive_model& hive) {
    std::string content;
    bool exists = false;
    if (const std::error_code error = read_shared_file(path, content, exists)) return error;
    return parse_hive(content, hive);
}

// Read-modify-write of one hive under its lock.
std::error_code change_hive(const std::string& path, const std::function<std::error_code(hive_model&)>& change) {
    return update_shared_file(path, [&](std::string& content) {
        hive_model hive;
        std::string before, after;
        if (std::error_code error = parse_hive(content, hive)) return error;
        // Dumping the model before the change gives a text to compare with the one after it.
        // Comparing with the file's own text would take a mere difference in indentation for a
        // change.
        if (std::error_code error = dump_hive(hive, before)) return error;
        if (std::error_code error = change(hive)) return error;
        // Text that is not UTF-8 fails here, before content is touched, so the file stays as it
        // was.
        if (std::error_code error = dump_hive(hive, after)) return error;
        // A hive that did not change keeps its file as it was written, seeded by hand or not.
        if (after != before) content = std::move(after);
        return std::error_code();
    });
}

}  // namespace

// Stores the number as four bytes, lowest first, whatever the machine's byte order: 258 becomes 02
// 01 00 00.
registry_value make_dword_value(std::string name, uint32_t number) {
    registry_value value{std::move(name), registry_value_type::dword, std::string(4, '\0')};
    for (size_t i = 0; i < 4; ++i) value.data[i] = static_cast<char>((number >> (8 * i)) & 0xFF);
    return value;
}

registry_store::registry_store(std::string folder) : folder_(std::move(folder)) {}

registry_store registry_store::from_environment() {
    const char* folder = std::getenv("KESTRIX_REGISTRY_DIR");
    // A variable that is set but empty counts as unset and leads to the folder under the data
    // home.
    if (folder && folder[0]) return registry_store(folder);
    return registry_store(data_home_folder() + "/kestrix/registry");
}

std::string registry_store::hive_path(registry_hive hive) const {
    return folder_ + (hive == registry_hive::current_user ? "/HKEY_CURRENT_USER.json" : "/HKEY_LOCAL_MACHINE.json");
}

std::error_code registry_store::create_key(registry_hive hive, const std::string& key) const {
    const levels_t levels = split_key(key);
    return change_hive(hive_path(hive), [&](hive_model& model) {
        // A key that exists only as a parent is left without an entry. Creating A\B\C needs no
        // entries for A or A\B, since key_exists finds them through the longer path.
        if (!key_exists(model, levels)) stored_entry(model, levels);
        return std::error_code();
    });
}

std::error_code registry_store::set_value(registry_hive hive, const std::string& key, const registry_value& value) const {
    const levels_t levels = split_key(key);
    return change_hive(hive_path(hive), [&](hive_model& model) {
        // Setting a value does not create the key; it must already exist, be it only as a parent.
        // In that case stored_entry gives it an entry of its own to hold the value.
        if (!key_exists(model, levels)) return make_error(std::errc::no_such_file_or_directory);
        auto& values = stored_entry(model, levels).values;
        for (auto& existing : values) {
            if (same_name(existing.name, value.name)) {
                // Type and data are both replaced, so a value may change its type, while the name
                // keeps its stored spelling.
                existing.type = value.type;
                existing.data = value.data;
                return std::error_code();
            }
        }
        values.push_back(value);
        return std::error_code();
    });
}

std::error_code registry_store::read_values(registry_hive hive, const std::string& key,
                                            std::vector<registry_value>& values) const {
    hive_model model;
    if (const std::error_code error = load_hive(hive_path(hive), model)) return error;
    const levels_t levels = split_key(key);
    if (!key_exists(model, levels)) return make_error(std::errc::no_such_file_or_directory);
    // A key known only through its sub-keys has no entry, and reads as a key without values. On an
    // error above, values is left untouched.
    const key_entry* entry = find_stored(model, levels);
    values = entry ? entry->values : std::vector<registry_value>();
    return {};
}

std::error_code registry_store::read_value(registry_hive hive, const std::string& key, const std::string& name,
                                           registry_value& value) const {
    std::vector<registry_value> values;
    if (const std::error_code error = read_values(hive, key, values)) return error;
    for (auto& candidate : values) {
        if (same_name(candidate.name, name)) {
            value = std::move(candidate);
            return {};
        }
    }
    return make_error(std::errc::no_such_file_or_directory);
}

std::error_code registry_store::read_sub_keys(registry_hive hive, const std::string& key,
                                              std::vector<std::string>& names) const {
    hive_model model;
    if (const std::error_code error = load_hive(hive_path(hive), model)) return error;
    const levels_t levels = split_key(key);
    if (!key_exists(model, levels)) return make_error(std::errc::no_such_file_or_directory);
    names.clear();
    for (const auto& entry : model.keys) {
        // Only paths longer than the key can name a sub-key, and the level just after the key is
        // that name. For key A, the entries A\B\C and A\B\D both yield B, which is listed once, in
        // the order of the file.
        if (entry.levels.size() <= levels.size() || !starts_with_levels(entry.levels, levels)) continue;
        const std::string& name = entry.levels[levels.size()];
        bool listed = false;
        for (const auto& seen : names) listed = listed || same_name(seen, name);
        if (!listed) names.push_back(name);
    }
    return {};
}

}  // namespace kelm::platform
