// Registry hive files over arbitrary bytes, as installers and other programs leave them: the
// store walks every key and value, writes a value into each key it lists, and the installed
// products are read from it. A hive that is not in the store's form is never overwritten; in
// one that is, a value written into a key reads back as written.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "kelm/platform/registry_store.h"
#include "kelm/system/installed_products.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/test_files.h"

namespace {

using namespace kelm;
using platform::registry_hive;
using platform::registry_store;

// Hives of real machines are a few KB; the walk stops at these so each run stays short.
constexpr size_t max_hive = 1 << 16;
constexpr size_t max_keys = 64;
constexpr size_t max_depth = 16;
// Each write replaces the whole hive file: a few keys show the writing path.
constexpr size_t max_written_keys = 4;

struct hive_walk {
    const registry_store& store;
    std::vector<std::string> keys;

    void visit(const std::string& key, size_t depth) {
        if (keys.size() >= max_keys || depth > max_depth) return;
        keys.push_back(key);
        std::vector<platform::registry_value> values;
        store.read_values(registry_hive::local_machine, key, values);
        std::vector<std::string> names;
        if (store.read_sub_keys(registry_hive::local_machine, key, names)) return;
        for (const std::string& name : names) visit(key.empty() ? name : key + "\\" + name, depth + 1);
    }
};

void require_value_written(const registry_store& store, const std::string& key) {
    const platform::registry_value written = platform::make_dword_value("fuzz written", 43434);
    if (store.set_value(registry_hive::local_machine, key, written)) return;
    platform::registry_value read;
    fuzz::require(!store.read_value(registry_hive::local_machine, key, written.name, read) && read == written,
                  "a registry value that does not read back as written");
}

void read_installed_products() {
    for (const std::string& product : system::get_installed_products()) {
        system::get_current_project(product);
        system::get_projects_root(product);
        for (const auto& version : system::find_installed_versions(product)) system::get_version_root(version);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > max_hive) return 0;
    fuzz::quiet_log();
    const std::string folder = fuzz::scratch_folder() + "/registry";
    std::filesystem::create_directories(folder);
    const registry_store store(folder);
    const std::string hive = fuzz::write_scratch_file("registry/HKEY_LOCAL_MACHINE.json", data, size);
    setenv("KESTRIX_REGISTRY_DIR", folder.c_str(), 1);

    hive_walk walk{store, {}};
    walk.visit("", 0);
    read_installed_products();

    std::vector<std::string> root_keys;
    const bool readable = store.read_sub_keys(registry_hive::local_machine, "", root_keys) != std::errc::bad_message;
    for (size_t k = 0; k < walk.keys.size() && k < max_written_keys; ++k) require_value_written(store, walk.keys[k]);
    if (!readable)
        fuzz::require(test::read_file(hive) == fuzz::as_text(data, size), "a hive not in the store's form was overwritten");
    return 0;
}
