/*
 * Turns a product name or version record into a registry key, reads or writes text values under
 * it, and follows the install folder stored there to executables on disk. The same key builders
 * serve the readers and the setters, so both sides meet at the same path. The search for installed
 * versions goes from registry to disk: key names are parsed into records, records lead to install
 * folders, and file names found there become the results. A failed read travels as an empty
 * string, which the disk searches test before using it as a folder.
 */
#include "kelm/system/installed_products.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "kelm/log.h"
#include "kelm/string_utils.h"
#include "kelm/system/directory_listing.h"
#include "kelm/system/file_operations.h"
#include "kelm/system/registry.h"

namespace kelm::system {
namespace {

// These names are stored in registries already, so changing one makes existing values unreachable.
// The last two are only read here.
constexpr const char* current_project_value = "CurrentProject";
constexpr const char* projects_dir_value = "ProjectsDir";
constexpr const char* install_dir_value = "InstallDir";
constexpr const char* uninstall_path_value = "UninstallPath";

// Registry keys join with "\" whatever the file paths of the platform use.
std::string join_key(const std::string& key, const std::string& name) {
    // Without this case an empty key would give a path that starts with a backslash.
    if (key.empty()) return name;
    return remove_trailing_slashes(key) + "\\" + name;
}

// The value's text; an empty value counts as missing.
std::string read_value(const std::string& key, const char* value_name, const std::string& failure_text) {
    std::string text;
    // Callers get the same empty string for a missing value and a blank one, and the error is
    // logged here, so they need not log it again.
    if (!get_registry_value(key, value_name, text, hcku_else_hklm) || text.empty()) {
        log_error << failure_text;
        return {};
    }
    return text;
}

void write_value_for_both_roots(const std::string& key, const char* value_name, const std::string& text) {
    // Each root gets its key before its value. Nothing is checked in between, so the two roots can
    // end up holding different texts.
    for (const registry_root root : {hkcu, hklm}) {
        create_registry_key(key, root);
        set_registry_value(key, value_name, text, root);
    }
}

// The name as literal text inside an ECMAScript regular expression.
std::string escape_for_regex(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        // A name such as "a.b" becomes "a\.b"; unescaped, its dot would match any character.
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// The files below the folder, at any depth, named after the product: the key name, word
// characters, ".exe".
std::vector<std::string> product_executables(const std::string& folder, const std::string& product_key_name) {
    // For the key name "abc" the pattern is abc\w*\x2Eexe, where \x2E is the dot. It accepts
    // "abc_2.exe" but not "abc-2.exe", because \w covers letters, digits and the underscore.
    auto root = std::make_shared<file_structure>();
    // Folders are listed too so that their contents are reached; they are dropped below.
    list_directory_matching(root, folder, escape_for_regex(product_key_name) + "\\w*\\x2Eexe", -1,
                            file_kind::archive | file_kind::normal | file_kind::directory, true, false);
    std::vector<std::string> names;
    // Only the bare name is kept, so equal names from different folders can no longer be told
    // apart.
    for (const auto& entry : root->children)
        if (!entry->is_folder) names.push_back(entry->get_name());
    return names;
}

}  // namespace

std::string get_product_registry_key(const std::string& product_name) {
    const std::string lowered = string_utils::to_lower(product_name);
    std::string key_name = product_name;
    // The test uses the lowered copy, but a match keeps the caller's spelling: "Kestrix Pro" stays
    // as it is, while "Other Tool" becomes "other_tool".
    if (lowered.find("kestrix") == std::string::npos) {
        key_name = lowered;
        std::replace(key_name.begin(), key_name.end(), ' ', '_');
    }
    return join_key(products_registry_key, key_name);
}

std::string get_version_registry_key(const product_version_info& version) {
    return join_key(join_key(get_product_registry_key(version.get_product_name()), "versions"),
                    version.get_base_name());
}

std::string get_current_project(const std::string& product_name) {
    return read_value(get_product_registry_key(product_name), current_project_value,
                      "Failed to retrieve current project for " + product_name);
}

std::string get_projects_root(const std::string& product_name) {
    return read_value(get_product_registry_key(product_name), projects_dir_value,
                      "Failed to retrieve projects root for " + product_name);
}

std::string get_version_root(const product_version_info& version) {
    return read_value(get_version_registry_key(version), install_dir_value,
                      "Failed to retrieve version root for " + version.get_base_name());
}

std::string get_uninstaller_path(const product_version_info& version) {
    return read_value(get_version_registry_key(version), uninstall_path_value,
                      "Failed to retrieve uninstaller path for " + version.get_base_name());
}

// An empty project can be passed, but get_current_project treats an empty text as missing.
void set_current_project(const std::string& product_name, const std::string& project) {
    write_value_for_both_roots(get_product_registry_key(product_name), current_project_value, project);
}

void set_projects_root(const std::string& product_name, const std::string& folder) {
    write_value_for_both_roots(get_product_registry_key(product_name), projects_dir_value, folder);
}

std::set<std::string> get_installed_products() {
    std::set<std::string> names;
    get_registry_sub_keys(products_registry_key, names);
    return names;
}

std::vector<product_version_info> find_installed_versions(const std::string& product_key_name) {
    // Built directly because the argument is a key name already; get_product_registry_key could
    // change its case and blanks and so point to another key.
    const std::string versions_key = std::string(products_registry_key) + "\\" + product_key_name + "\\versions";
    std::set<std::string> version_names;
    get_registry_sub_keys(versions_key, version_names);

    std::vector<product_version_info> found;
    for (const std::string& version_name : version_names) {
        product_version_info version;
        // Must come before get_version_root, which builds its key from the product and base names
        // of the parsed record.
        if (!version.parse_file_name(version_name)) continue;
        // The key read is the one rebuilt from the parsed record, not the name listed.
        const std::string install_folder = get_version_root(version);
        // get_version_root has logged the error by now; one incomplete version does not end the
        // search.
        if (install_folder.empty()) continue;
        const std::string binaries = join_path(install_folder, "bin64", "");
        if (!directory_exists(binaries)) continue;
        for (const std::string& file_name : product_executables(binaries, product_key_name)) {
            product_version_info executable;
            // The record comes from the file name, not from the version key, so one key can add
            // several records or none.
            if (executable.parse_file_name(file_name)) found.push_back(executable);
        }
    }
    return found;
}

std::string find_version_executable(const product_version_info& version) {
    const std::string folder = get_version_root(version);
    // Stops here so that the search never starts from an empty folder name.
    if (folder.empty()) return {};
    return find_file_recursive(folder, version.get_executable_path(), file_kind::archive | file_kind::normal, true,
                               true);
}

}  // namespace kelm::system
