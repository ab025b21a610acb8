// The agent's network: choosing the adapter it announces on, checking it once per announcement
// period, and waiting at start-up until the configured network is up.

#include <chrono>
#include <thread>

#include "kelm/log.h"
#include "kelm/socket/agent/kestrix.h"
#include "kelm/string_utils.h"

namespace kelm::socket {
namespace {

bool find_adapter(uint32_t network_id, Socket::Adapter& out) {
    for (const auto& adapter : network_adapter_manager::instance().get_adapters()) {
        if (adapter.network_id != network_id) continue;
        out = adapter;
        return true;
    }
    return false;
}

}  // namespace

uint32_t kestrix::select_network(uint32_t network_id) {
    std::lock_guard lock(mutex_);
    if (choose_network(network_id)) configuration_changed_.emit();
    return adapter_.network_id;
}

bool kestrix::choose_network(uint32_t network_id) {
    // A configured network stays configured while the default stands in for it; replacing it
    // by the fallback's id would strand the node on that network (loopback at worst) for good.
    settings_.kx_network_id = network_id;
    Socket::Adapter candidate;
    const bool found = network_id != 0 && find_adapter(network_id, candidate);
    if (!found && !network_adapter_manager::instance().get_default_adapter(candidate)) return false;
    // With none configured, the default adapter's network becomes the configured one.
    const bool adopted = network_id == 0 && candidate.network_id != 0;
    if (adopted) settings_.kx_network_id = candidate.network_id;
    if (!adapter_selected_ || candidate.network_id != adapter_.network_id) {
        configure_discovery_socket(settings_.kx_use_multicast_ui_state, candidate);
        gui_dirty_ = true;
        adapter_ = candidate;
        adapter_selected_ = true;
        self_.ip = candidate.ip_address;
        ++address_changes_;
    }
    return adopted;
}

void kestrix::check_network_adapter() {
    std::lock_guard lock(mutex_);
    const uint32_t network_id = settings_.kx_network_id;
    if (network_id == 0 || network_id != adapter_.network_id) {
        // The default adapter, or the configured network once it is up.
        select_network(network_id);
        return;
    }
    Socket::Adapter present;
    if (!find_adapter(network_id, present))
        adapter_selected_ = false;
    else if (!adapter_selected_)
        select_network(network_id);
}

bool wait_for_network_adapter(kestrix& agent, int32_t tries, int32_t period_ms,
                              const threading::stoppable_task::pause_function& pause) {
    const uint32_t network_id = agent.get_network_id();
    for (; tries > 0; --tries) {
        Socket::Adapters(network_adapter_manager::instance());
        if (agent.select_network(network_id) == network_id) return true;
        std::string adapter_name;
        {
            std::lock_guard lock(agent.mutex_);
            if (network_id == 0 && is_valid_ipv4(agent.adapter_.ip_address)) return true;
            adapter_name = agent.adapter_.name;
        }
        log_info_text("Polling Network Adapters : First Adapter (" + adapter_name +
                      ") is not ready. Try count left = " + std::to_string(tries - 1));
        if (!pause) {
            std::this_thread::sleep_for(std::chrono::milliseconds(period_ms));
        } else if (!pause(std::chrono::milliseconds(period_ms))) {
            return false;
        }
    }
    return false;
}

}  // namespace kelm::socket
