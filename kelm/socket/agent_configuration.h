#pragma once
// The agent's configuration file, qav_kestrix.config: the root element nm holding the node's
// persisted settings, written in a fixed key order and read with the keys of earlier versions of
// the file. The settings live partly in the node's own system_info and partly in agent_settings;
// the agent owns both and holds its mutex around these calls.

#include <cstdint>
#include <istream>
#include <ostream>
#include <set>
#include <string>

#include "kelm/socket/recent_products.h"
#include "kelm/socket/software_update_preferences.h"
#include "kelm/socket/system_info.h"
#include "kelm/xml_tag_reader.h"

namespace kelm::socket {

inline constexpr const char* configuration_file_name = "qav_kestrix.config";

// The persisted settings of the agent beside those of its own system_info.
struct agent_settings {
    software_update_preferences update_prefs;
    recent_product_list recent_products;  // only the front entry is stored
    std::string target_arguments;
    std::set<std::string> selected_systems;  // byte order
    bool auto_run_kx_ui_state = true;
    bool auto_run_target_ui_state = true;
    uint32_t kx_network_id = 0;  // 0: no adapter chosen
    bool kx_use_multicast_ui_state = true;
    std::string kx_multicast_address = "236.10.10.10";
    // The roots of installer signatures (PEM); KESTRIX_SIGNATURE_CA_FILE stands in for it.
    std::string signature_ca_file;
    // The admitted peers (peer_allow_list); empty: every address. Written only when set.
    std::string kx_peers;

    bool operator==(const agent_settings&) const = default;
};

// The key elements, in the file's order.
std::ostream& write_agent_configuration(std::ostream& stream, const system_info& self, const agent_settings& settings);

// Binds the readers of every key, legacy keys included, to the reader of the nm element.
void register_agent_configuration_fields(xml_tag_reader& reader, system_info& self, agent_settings& settings);

// Reads the nm element when it comes next (false, stream left where it was, otherwise). Absent
// keys leave their settings as they are; unknown keys are skipped; a damaged value is skipped with
// a throttled WARNING. Selected systems are added to those already there.
bool read_agent_configuration(std::istream& stream, system_info& self, agent_settings& settings);

// The whole file content: nm around the key elements.
std::ostream& write_configuration(std::ostream& stream, const system_info& self, const agent_settings& settings);

// read_agent_configuration, except that an upgrade path already held is kept over the file's.
bool read_configuration(std::istream& stream, system_info& self, agent_settings& settings);

// Replaces the file at path with the content through a temporary file in its folder, so that a
// crash or a full disk never leaves a half-written configuration. On failure the old file stays,
// an ERROR line names the path and the result is false.
bool save_configuration_file(const std::string& path, const std::string& content);

}  // namespace kelm::socket
