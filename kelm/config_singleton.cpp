#include "kelm/config_singleton.h"

#include <array>
#include <string_view>

#include "kelm/log.h"
#include "kelm/system/system_folders.h"

namespace kelm {
namespace {

struct feature_switch {
    int64_t id = 0;
    std::string_view label;
    bool default_state = false;
};

constexpr size_t feature_switch_count = menu_cs_end_static - menu_cs_begin_static - 1;

// Ids 21 to 70. Only three are read by this program; the others stay off and unlabelled.
constexpr std::array<feature_switch, feature_switch_count> make_feature_switches() {
    std::array<feature_switch, feature_switch_count> table{};
    for (size_t i = 0; i < table.size(); ++i) table[i].id = menu_cs_begin_static + 1 + static_cast<int64_t>(i);
    auto set = [&table](int64_t id, std::string_view label, bool default_state) {
        table[static_cast<size_t>(id - menu_cs_begin_static - 1)] = {id, label, default_state};
    };
    set(31, "Tex Cache Recycler", true);
    set(44, "Dev Mode Debug", false);
    set(48, "Table id in cells", false);
    return table;
}

constexpr auto feature_switches = make_feature_switches();

constexpr const char* built_in_update_server_url = "https://update.qav-software.com";

// Read at each call: tests point a running process at servers of their own.
std::string environment_or(const char* name, const char* built_in) {
    const std::string value = system::get_environment_variable(name);
    return value.empty() ? built_in : value;
}

}  // namespace

config_singleton& config_singleton::instance() {
    // Never destroyed: log lines written while the process exits still read the retention.
    static config_singleton* const singleton = new config_singleton();
    return *singleton;
}

bool config_singleton::check_menu_id(int64_t id) const {
    if (!KELM_ASSERT(id > menu_cs_begin_static && id < menu_cs_end_static)) return false;
    return feature_switches[static_cast<size_t>(id - menu_cs_begin_static - 1)].default_state;
}

int64_t config_singleton::get_log_retention_days() const {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    return log_retention_days_;
}


std::string config_singleton::get_update_server_url() const {
    return environment_or("KESTRIX_UPDATE_SERVER_URL", built_in_update_server_url);
}

std::string config_singleton::get_https_ca_file() const { return environment_or("KESTRIX_HTTPS_CA_FILE", ""); }

std::string config_singleton::get_signature_ca_file() const {
    return environment_or("KESTRIX_SIGNATURE_CA_FILE", "");
}

}  // namespace kelm
