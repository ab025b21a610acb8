#pragma once
// The node's self-description: the record that every node announces once per second and keeps
// for each system it knows, with its tagged text form (the value of an announcement). Sending,
// receiving and the table of systems belong to the agent.

#include <cstdint>
#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "kelm/product_version_info.h"
#include "kelm/system/display/display_records.h"
#include "kelm/xml_tag_reader.h"

namespace kelm::socket {

class tcp_client;

// One of the maker's products installed on this machine.
struct installed_product {
    std::string name;  // as the registry names it
    std::vector<product_version_info> versions;
    std::vector<std::string> projects;  // byte order
    std::string display_name;           // the scan sets it to name

    bool operator==(const installed_product&) const = default;
};

// By product name, byte order.
using installed_product_map = std::map<std::string, installed_product>;
// From an installed version to the newest version the update server knows for it.
using upgrade_path_map = std::map<product_version_info, product_version_info>;

struct system_info {
    std::string name;  // the computer name, lower case
    std::string ip;    // IPv4 address of the selected adapter
    std::string exe;   // file name of the running target's executable; empty while none runs
    std::string project = "default";
    product_version_info target_pvi;
    std::string target_workspace;
    std::string target_args;
    bool target_valid = false;                  // the target version is installed here
    bool target_runs_latest_installed = false;  // no installed version of its product is newer
    bool auto_run = true;                       // the agent starts with the system
    bool auto_run_target = false;
    int64_t auto_run_target_timeout = 10000;  // ms
    int64_t quit_target_timeout = 10000;      // ms
    int64_t startup_delay = 0;                // ms; not announced
    installed_product_map installed_products;  // not announced
    upgrade_path_map upgrade_path;
    tcp_client* client = nullptr;  // the link to this system; not owned, not announced
    int64_t last_seen = 0;         // ms of get_time_ms; not announced
    std::vector<system::basic_display_data> displays;
    system::basic_mosaic_data current_mosaic;
    bool is_edid_mosaic_control_allowed = false;

    // Whether the upgrade path leads to a newer version of the same product.
    bool has_upgrade_target(const product_version_info& version) const;
    // The first such version in the path's order; the version itself when there is none.
    product_version_info find_upgrade_target(const product_version_info& version) const;

    bool operator==(const system_info&) const = default;
};

// The record's element, ending with its closing line: the announced fields only, and the four
// target fields only when target_pvi has a version.
std::ostream& write_system_info(std::ostream& stream, const system_info& record);

// Reads the record's element when it comes next; any other tag: false, the stream left where it
// was. Give it a fresh record: fields absent from the element keep their values, lists append.
// Older peers' target_name and target_version set target_pvi when it has no version yet. Unknown
// and damaged elements are skipped with a throttled WARNING; the rest is kept.
bool read_system_info_element(std::istream& stream, system_info& record);

// The upgrade path's elements, one per entry in key order; nothing for an empty path.
std::ostream& write_upgrade_path(std::ostream& stream, const upgrade_path_map& path);
// One entry from the stream, which stands after an outer upgrade_path opening tag. It is added
// unless an entry with an equal from is there already; an entry that cannot be read is reported
// as damaged in the named record (a literal).
void read_upgrade_path_entry(xml_tag_reader& reader, const char* record, upgrade_path_map& path);

}  // namespace kelm::socket
