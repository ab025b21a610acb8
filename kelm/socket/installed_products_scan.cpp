/*
 * Builds a map of the installed products from the registry and the project folders, and replaces
 * the agent's held map when a scan brings news. A refresh has three stages: under the lock it
 * settles whether a scan is due and copies the target, then it scans without the lock, then it
 * locks again to compare and store. The dirty flag and the count of owed rescans carry over from
 * one call to the next.
 */
#include "kelm/socket/installed_products_scan.h"

#include <algorithm>
#include <memory>

#include "kelm/string_utils.h"
#include "kelm/system/directory_listing.h"
#include "kelm/system/installed_products.h"

namespace kelm::socket {
namespace {

bool is_agent_product(const std::string& name) {
    // Registry key names compare without regard to case.
    return string_utils::to_lower(name) == string_utils::to_lower(agent_product_name);
}

// The folder names one level below the product's projects folder, sorted.
std::vector<std::string> list_projects(const std::string& product_name) {
    const std::string root = system::get_projects_root(product_name);
    // An empty folder text would list the current folder.
    if (root.empty()) return {};
    auto listing = std::make_shared<system::file_structure>();
    system::list_directory(listing, root, 1, system::file_kind::directory, false, false);
    std::vector<std::string> projects;
    for (const auto& entry : listing->children) projects.push_back(entry->get_name());
    std::sort(projects.begin(), projects.end());
    return projects;
}

}  // namespace

installed_product_map scan_installed_products() {
    installed_product_map products;
    for (const std::string& name : system::get_installed_products()) {
        if (is_agent_product(name)) continue;
        std::vector<product_version_info> versions = system::find_installed_versions(name);
        // A registered name without an installed version is passed over before products[name]
        // would create its entry.
        if (versions.empty()) continue;
        installed_product& product = products[name];
        product.name = name;
        product.display_name = name;
        product.versions = std::move(versions);
        product.projects = list_projects(name);
    }
    return products;
}

std::string find_target_workspace(const product_version_info& target_pvi) {
    if (!target_pvi.has_version()) return "default";
    const std::string project = system::get_current_project(target_pvi.get_product_name());
    return project.empty() ? "default" : project;
}

bool installed_products_differ(const installed_product_map& held, const installed_product_map& found) {
    if (held.size() != found.size()) return true;
    // With equal sizes, finding each new name in held also proves that held has no extra one: {A,
    // B} against {A, C} differs at C.
    for (const auto& [name, product] : found) {
        const auto match = held.find(name);
        if (match == held.end() || match->second.versions.size() != product.versions.size()) return true;
    }
    return false;
}

bool refresh_installed_products(bool force, std::recursive_mutex& agent_mutex, system_info& self,
                                bool& installed_products_dirty, int32_t& rescans_left, bool& gui_dirty) {
    product_version_info target;
    {
        // agent_mutex is recursive, so a caller that already holds it would keep it locked through
        // the scan.
        const std::lock_guard lock(agent_mutex);
        // A forced refresh takes the flag without starting rescans: at the agent's construction
        // the flag is set for it, and rescans there would replace a map the start-up keeps.
        if (installed_products_dirty && !force) rescans_left = installed_products_rescan_limit;
        // Cleared before the scan, so that a change flagged while the scan runs stays set for the
        // next call.
        installed_products_dirty = false;
        if (!force) {
            // The call that finds the flag set uses the first of its 240 rescans itself and leaves
            // 239.
            if (rescans_left <= 0) return false;
            --rescans_left;
        }
        target = self.target_pvi;
    }
    installed_product_map found = scan_installed_products();
    const std::string workspace = find_target_workspace(target);

    const std::lock_guard lock(agent_mutex);
    // Stored ahead of the early return, since the current project can change while the products
    // stay the same.
    self.target_workspace = workspace;
    const bool changed = installed_products_differ(self.installed_products, found);
    if (changed) rescans_left = 0;
    if (!force && !changed) return false;
    self.installed_products = std::move(found);
    gui_dirty = true;
    return true;
}

}  // namespace kelm::socket
