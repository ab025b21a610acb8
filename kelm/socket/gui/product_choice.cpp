/*
 * Refills the combos from scratch on each call; the choice itself lives in the recent list, not in
 * the combos. The product is settled first, from the list's front or a fallback. If it is
 * installed, its sorted versions are filled in and the version shown is pushed back to the list.
 * The project combo reads that same front, so it should be filled after the product combos.
 */
#include "kelm/socket/gui/product_choice.h"

#include <algorithm>

#include "kelm/gl/ui/velg/combo.h"
#include "kelm/socket/agent/target_settings.h"
#include "kelm/string_utils.h"
#include "kelm/system/system_folders.h"

namespace kelm::socket {
namespace {

// Records lower-case their product names; the registry's key names need not be.
bool is_product(const std::string& key_name, const std::string& product_name) {
    return string_utils::to_lower(key_name) == string_utils::to_lower(product_name);
}

// An empty result means no product is preferred. In the configuration variant an empty list always
// gives that, which is why the version combo is then left as it was.
std::string current_product_name(const recent_product_list& recent, const product_version_info& local_target,
                                 product_choice_variant variant) {
    if (!recent.empty()) return recent.front().get_product_name();
    if (variant == product_choice_variant::uninstallation && local_target.has_version())
        return local_target.get_product_name();
    return {};
}

product_version_info current_version(const recent_product_list& recent, const product_version_info& local_target) {
    if (!recent.empty()) return recent.front();
    if (local_target.has_version()) return local_target;
    return {};
}

void fill_version_combo(velg::combo& versions, const installed_product& product, recent_product_list& recent,
                        const product_version_info& local_target) {
    // Sorted in a copy, since the installed products are only lent to this function.
    std::vector<product_version_info> sorted = product.versions;
    std::sort(sorted.begin(), sorted.end());
    versions.clear();
    const product_version_info current = current_version(recent, local_target);
    // Id 1, the lowest version, is taken when no installed version equals the current one. With
    // 1.0, 1.2 and 2.0 installed and 1.2 current, id 2 is selected.
    int chosen = 1;
    for (size_t k = 0; k < sorted.size(); ++k) {
        const int id = static_cast<int>(k) + 1;
        versions.insert_item({get_product_display_name(sorted[k]), id});
        if (sorted[k] == current) chosen = id;
    }
    versions.select_id(chosen);
    // The list's front becomes what the combo shows: a product chosen just now has no version
    // yet, and a version no longer installed gives way to the one selected instead.
    push_recent_version_text(recent, versions.get_current_text());
}

}  // namespace

void fill_product_combos(velg::combo* products, velg::combo* versions, recent_product_list& recent,
                         const installed_product_map& installed, const product_version_info& local_target,
                         product_choice_variant variant) {
    if (!products) return;
    products->clear();
    const std::string current = current_product_name(recent, local_target, variant);
    // 0 stands for no match, as the ids start at 1. With Alpha and Beta installed and "beta" at
    // the list's front, Beta gets id 2 and is selected.
    int chosen = 0;
    int id = 0;
    for (const auto& [name, product] : installed) {
        products->insert_item({name, ++id});
        if (current.empty() || !is_product(name, current)) continue;
        chosen = id;
        if (versions) fill_version_combo(*versions, product, recent, local_target);
    }
    if (chosen != 0) {
        products->select_id(chosen);
    } else if (variant == product_choice_variant::configuration && local_target.has_version()) {
        // Only the product is selected here; a target product that is not in the combo gives way
        // to the first entry.
        if (!products->select_text(local_target.get_product_name())) products->select_id(1);
    } else {
        products->select_id(1);
    }
}

void fill_project_combo(velg::combo* projects, velg::item* new_project_row, const recent_product_list& recent,
                        const installed_product_map& installed, const std::string& target_project) {
    if (!projects || recent.empty()) return;
    projects->clear();
    int chosen = project_entry_new;
    const auto product = std::ranges::find_if(
        installed, [&recent](const auto& entry) { return is_product(entry.first, recent.front().get_product_name()); });
    if (product != installed.end()) {
        projects->insert_item({"New...", project_entry_new});
        projects->insert_item({"Browse...", project_entry_browse});
        // Counting up from 1 keeps project ids clear of the two negative fixed entries.
        int id = 0;
        for (const std::string& name : product->second.projects) {
            projects->insert_item({name, ++id});
            if (name == target_project) chosen = id;
        }
        projects->select_id(chosen);
    }
    // Decided by the chosen id, so picking an existing project hides the row for naming a new one.
    if (new_project_row) new_project_row->set_visible(chosen == project_entry_new);
}

void show_select_project_dialog(int32_t event_id) {
    velg::event chosen(velg::type_id::button, event_id);
    chosen.event_type = velg::event_kind::action;  // a box sends only an event whose kind is set
    show_velg_file_dialog(chosen, {}, system::get_current_directory(), velg::mode_select_folder,
                          "Select Project Path", "Select Project", false);
}

}  // namespace kelm::socket
