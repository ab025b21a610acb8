#pragma once
// The agent's picture of the maker's products installed on this machine: each product with its
// installed versions and project names, taken from the registry and the install and project
// folders, and the refresh that keeps the node's own system_info up to date with it.

#include <mutex>
#include <string>

#include "kelm/product_version_info.h"
#include "kelm/socket/system_info.h"

namespace kelm::socket {

// The agent's own product, never listed.
inline constexpr const char* agent_product_name = "QAV Kestrix";

// The scans that the 500 ms timer makes after a change of the installed software, until one sees
// it: an uninstaller may return before it has finished. About two minutes.
inline constexpr int32_t installed_products_rescan_limit = 240;

// Every registered product with at least one installed version, except the agent's own, each with
// its versions and its project folders (sorted). Reads the registry and the disk; takes no lock.
installed_product_map scan_installed_products();

// The product's current project when the target has a version and one is registered; "default"
// otherwise.
std::string find_target_workspace(const product_version_info& target_pvi);

// Whether found is news against held: a product more or less, one missing, or one with another
// number of versions. The versions themselves and the projects are not compared.
bool installed_products_differ(const installed_product_map& held, const installed_product_map& found);

// The agent's refresh over its state, all of which agent_mutex guards. Every call clears
// installed_products_dirty; one that is not forced and finds it set owes
// installed_products_rescan_limit rescans from then on (so a change made meanwhile starts the
// count again), and scans only while rescans are owed, using one. The scan runs without the lock and sets the target workspace;
// when forced or when the scan differs from the held map, the new map is stored and gui_dirty
// set. A scan that differs ends the rescans. True when a new map was stored.
bool refresh_installed_products(bool force, std::recursive_mutex& agent_mutex, system_info& self,
                                bool& installed_products_dirty, int32_t& rescans_left, bool& gui_dirty);

}  // namespace kelm::socket
