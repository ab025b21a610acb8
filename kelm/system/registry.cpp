/*
 * Reads and writes values in the current-user and local-machine hives through a registry_store
 * that each call makes from the environment. The public functions turn a registry_root into a hive
 * and hand the work to the helpers: a write goes to a single hive, while a value read passes
 * through read_with_fallback, which may try a second one. Store error codes end here as a plain
 * bool, and those other than a missing key or value are logged on the way.
 */
#include "kelm/system/registry.h"

#include "kelm/log.h"
#include "kelm/platform/registry_store.h"

namespace kelm::system {
namespace {

using platform::registry_hive;
using platform::registry_store;
using platform::registry_value;
using platform::registry_value_type;

// The sizes of the name and data buffers that a value must fit.
constexpr size_t name_buffer_size = 260;
// The two limits are tested differently: a name must stay below 260 bytes, so 259 is the longest,
// while data may fill all 260.
constexpr size_t data_buffer_size = 260;

// hcku_else_hklm would come out as the local machine here, so callers must deal with it before
// asking for a hive.
registry_hive hive_of(registry_root root) {
    return root == hkcu ? registry_hive::current_user : registry_hive::local_machine;
}

bool is_missing(const std::error_code& error) { return error == std::errc::no_such_file_or_directory; }

// A missing key or value is an ordinary answer; anything else means the hive file is unusable.
void log_store_error(const registry_store& store, registry_hive hive, const std::error_code& error) {
    if (error && !is_missing(error))
        log_error << "Registry hive " << store.hive_path(hive) << " cannot be used : " << error.message();
}

// Serves both set_registry_value overloads. A missing key returns before the assertion, so only
// other store failures assert and reach the log.
bool set_value(const std::string& sub_key, const registry_value& value, registry_root root) {
    if (root == hcku_else_hklm) {
        KELM_ASSERT(false, "set_registry_value() doesn't support hcku_else_hklm");
        return false;
    }
    const registry_store store = registry_store::from_environment();
    const std::error_code error = store.set_value(hive_of(root), sub_key, value);
    if (is_missing(error)) return false;  // the key is not created here
    const long status = error ? error.value() : 0L;
    if (!KELM_ASSERT(status == 0L)) log_store_error(store, hive_of(root), error);
    return !error;
}

// Strings are held without their NUL, yet it counts: 259 bytes of text make 260 and fit, 260 make
// 261 and do not.
size_t data_size(const registry_value& value) {
    return value.type == registry_value_type::string ? value.data.size() + 1 : value.data.size();
}

// Goes through all the key's values and takes the first that fits and has the name. A value with
// the right name but too much data therefore reads as absent, and with hcku_else_hklm the local
// machine is asked next.
bool read_text(const registry_store& store, registry_hive hive, const std::string& sub_key,
               const std::string& value_name, std::string& text) {
    std::vector<registry_value> values;
    const std::error_code error = store.read_values(hive, sub_key, values);
    if (error) {
        log_store_error(store, hive, error);
        return false;
    }
    for (const auto& value : values) {
        // A value too large for the buffers is passed over; the ones after it are still found.
        if (value.name.size() >= name_buffer_size || data_size(value) > data_buffer_size) continue;
        if (value.name != value_name) continue;
        text = value.data;
        return true;
    }
    return false;
}

bool read_binary(const registry_store& store, registry_hive hive, const std::string& sub_key,
                 const std::string& value_name, std::vector<uint8_t>& bytes) {
    registry_value value;
    const std::error_code error = store.read_value(hive, sub_key, value_name, value);
    if (error) {
        log_store_error(store, hive, error);
        return false;
    }
    // Another type counts as a failed read, so a fallback read goes on to the local machine. The
    // size limits of read_text do not apply here.
    if (value.type != registry_value_type::binary) return false;
    bytes.assign(value.data.begin(), value.data.end());
    return true;
}

// The read on the root, or on the current user and then the local machine.
template <typename read_function>
bool read_with_fallback(registry_root root, const read_function& read) {
    const registry_store store = registry_store::from_environment();
    // The second read runs only when the first fails. Both readers fill their output just before
    // returning true, so a failed first read leaves nothing behind in it.
    if (root == hcku_else_hklm)
        return read(store, registry_hive::current_user) || read(store, registry_hive::local_machine);
    return read(store, hive_of(root));
}

}  // namespace

bool create_registry_key(const std::string& sub_key, registry_root root) {
    if (root == hcku_else_hklm) {
        KELM_ASSERT(false, "create_registry_key() doesn't support hcku_else_hklm");
        return false;
    }
    const registry_store store = registry_store::from_environment();
    const std::error_code error = store.create_key(hive_of(root), sub_key);
    // Reached on success too; log_store_error stays silent when there is no error.
    log_store_error(store, hive_of(root), error);
    return !error;
}

bool set_registry_value(const std::string& sub_key, const std::string& value_name, const std::string& text,
                        registry_root root) {
    return set_value(sub_key, {value_name, registry_value_type::string, text}, root);
}

bool set_registry_value(const std::string& sub_key, const std::string& value_name, uint32_t number,
                        registry_root root) {
    return set_value(sub_key, platform::make_dword_value(value_name, number), root);
}

bool get_registry_value(const std::string& sub_key, const std::string& value_name, std::string& text,
                        registry_root root) {
    return read_with_fallback(root, [&](const registry_store& store, registry_hive hive) {
        return read_text(store, hive, sub_key, value_name, text);
    });
}

bool get_registry_binary_value(const std::string& sub_key, const std::string& value_name,
                               std::vector<uint8_t>& bytes, registry_root root) {
    return read_with_fallback(root, [&](const registry_store& store, registry_hive hive) {
        return read_binary(store, hive, sub_key, value_name, bytes);
    });
}

bool get_registry_sub_keys(const std::string& sub_key, std::set<std::string>& names) {
    const registry_store store = registry_store::from_environment();
    bool found = false;
    // Both hives are read even when the first succeeds, and the set merges equal names: a and b in
    // one, b and c in the other add a, b and c. A key without sub-keys still counts as found.
    for (const registry_hive hive : {registry_hive::current_user, registry_hive::local_machine}) {
        std::vector<std::string> hive_names;
        const std::error_code error = store.read_sub_keys(hive, sub_key, hive_names);
        log_store_error(store, hive, error);
        if (error) continue;
        found = true;
        names.insert(hive_names.begin(), hive_names.end());
    }
    return found;
}

}  // namespace kelm::system
