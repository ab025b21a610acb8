#pragma once
// The maker's installed products as their installers record them in the registry: one key per
// product below "Software\QAV\software" (under the current user, the local machine, or both),
// with its projects folder and current project, and below it one key per installed version,
// named by the version's base name, with its install folder and uninstaller. A version's
// executables lie in "bin64" inside its install folder.
//
// Reads take the current user's value first, then the local machine's. Every call opens and
// closes what it uses, so any thread may call.

#include <set>
#include <string>
#include <vector>

#include "kelm/product_version_info.h"

namespace kelm::system {

inline constexpr const char* products_registry_key = "Software\\QAV\\software";

// The base key, "\" and the product key name: the name lower-cased with blanks as "_"; a name
// that contains "kestrix" (in any case) is used as it is.
std::string get_product_registry_key(const std::string& product_name);
// The product's key, "\versions\" and the version's base name.
std::string get_version_registry_key(const product_version_info& version);

// Each gives the value's text, or the empty text (also for an empty value) with an ERROR line.
std::string get_current_project(const std::string& product_name);
std::string get_projects_root(const std::string& product_name);
std::string get_version_root(const product_version_info& version);
std::string get_uninstaller_path(const product_version_info& version);

// Write for the current user and then for the local machine (which needs administrator rights);
// failures are not reported beyond the registry's own lines.
void set_current_project(const std::string& product_name, const std::string& project);
void set_projects_root(const std::string& product_name, const std::string& folder);

// The product key names below the base key, under both roots, each once, in byte order.
std::set<std::string> get_installed_products();

// The installed versions of a product (a name from get_installed_products, taken as it is): for
// each version key whose name follows the naming rule and whose install folder has a "bin64"
// folder, one record per executable below it named after the product ("<key name>...exe") whose
// name parses. In the byte order of the key names; neither sorted nor de-duplicated further.
std::vector<product_version_info> find_installed_versions(const std::string& product_key_name);

// The full path of the version's executable, searched in its install folder and every folder
// below it without regard to letter case; empty when it is not there.
std::string find_version_executable(const product_version_info& version);

}  // namespace kelm::system
