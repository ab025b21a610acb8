#pragma once
// The product, version and project combos of the controller's dialogs, filled from the products
// installed on this node and kept in step with a recent-choice list whose front is what they
// show; and the opener of the toolkit's file dialog through which the controller chooses folders
// and installers. The fillers take the items their caller found (null: missing, skipped) and the
// agent state their caller holds under the agent mutex; they send no event.

#include <cstdint>
#include <string>
#include <vector>

#include "kelm/gl/ui/velg/event.h"
#include "kelm/gl/ui/velg/file_dialog.h"
#include "kelm/gl/ui/velg/standard_boxes.h"
#include "kelm/product_version_info.h"
#include "kelm/socket/recent_products.h"
#include "kelm/socket/system_info.h"

namespace kelm::velg {
class combo;
class item;
}  // namespace kelm::velg

namespace kelm::socket {

// Which dialog the combos belong to: they differ where the list names no installed product.
// The System Configuration dialog then falls back on the node's own target product and leaves
// the version combo alone; the Remote Uninstallation dialog starts from the node's own target
// and otherwise takes the first product.
enum class product_choice_variant { configuration, uninstallation };

// The project combo's two fixed entries, before the product's projects (ids 1, 2, ...).
inline constexpr int32_t project_entry_new = -1;
inline constexpr int32_t project_entry_browse = -2;

// Refills the product combo with the installed products (ids 1, 2, ... in map order) and, for
// the list's product, the version combo with its installed versions (display names, ids in
// ascending version order); selects the list's front and makes the version shown the list's
// front. Nothing without a product combo.
void fill_product_combos(velg::combo* products, velg::combo* versions, recent_product_list& recent,
                         const installed_product_map& installed, const product_version_info& local_target,
                         product_choice_variant variant);

// Refills the project combo with "New...", "Browse..." and the list front's projects, selects the
// project named exactly `target_project` ("New..." when none is), and shows the new-project row
// exactly when "New..." is chosen. Nothing without a combo or with an empty list.
void fill_project_combo(velg::combo* projects, velg::item* new_project_row, const recent_product_list& recent,
                        const installed_product_map& installed, const std::string& target_project);

// The file dialog that the controller opens for folders and installers; the display windows
// open it too, so it lives with the toolkit's other boxes.
using velg::show_velg_file_dialog;

// The project folder dialog, starting in the current directory: the chosen folder comes back as
// an event with that id.
void show_select_project_dialog(int32_t event_id);

}  // namespace kelm::socket
