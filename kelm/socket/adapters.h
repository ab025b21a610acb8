#pragma once
// The machine's IPv4 addresses with their adapters (one Socket::Adapter per address), the
// process-wide list kept by network_adapter_manager, the announcement destination of an adapter
// and the dotted-IPv4 text functions. The list always ends with a loopback record when no
// adapter has 127.0.0.1.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "kelm/platform/network_adapters.h"
#include "kelm/timing/timer.h"

namespace kelm::socket {

class network_adapter_manager;

namespace Socket {

struct Adapter {
    static constexpr int32_t mode_own_address = 0;
    static constexpr int32_t mode_multicast = 1;
    static constexpr int32_t mode_broadcast = 2;

    // No adapter.
    Adapter() = default;
    // One address of a system adapter.
    Adapter(const platform::network_adapter& adapter, const platform::ipv4_interface_address& address);
    // From texts; the loopback record is made this way.
    Adapter(const std::string& address, const std::string& mask, const std::string& adapter_description,
            const std::string& hardware_address);

    // Where announcements go: the own address (mode 0), the multicast group (1; the own address,
    // with an ERROR, when the group is no multicast address) or the broadcast address (2).
    const std::string& get_destination_address() const;

    std::string name;
    std::string adapter_name;
    std::string mac_address;  // "00:1b:21:0a:bb:cc\n"
    std::string ip_address;
    std::string subnet_mask;
    std::string broadcast_address;
    std::string multicast_group;
    int32_t host_number = -1;
    uint32_t network_id = 0;  // address AND mask
    int32_t index = -1;
    int32_t mode = mode_own_address;

    bool operator==(const Adapter&) const = default;
};

// Re-enumerates the machine's addresses into the manager's list.
void Adapters(network_adapter_manager& manager);

}  // namespace Socket

class network_adapter_manager {
public:
    // Built on first use with a first enumeration; its refresh timer (1000 ms, re-enumerating)
    // is set up but not started.
    static network_adapter_manager& instance();

    network_adapter_manager(const network_adapter_manager&) = delete;
    network_adapter_manager& operator=(const network_adapter_manager&) = delete;

    // The first record with a valid address other than 127.0.0.1, else the loopback record;
    // false, with out unchanged, when there is neither.
    bool get_default_adapter(Socket::Adapter& out) const;

    // A copy of the current list, in the system's order.
    std::vector<Socket::Adapter> get_adapters() const;

    // The owner sets its period and starts it.
    timer& get_refresh_timer() { return refresh_timer_; }

private:
    friend void Socket::Adapters(network_adapter_manager& manager);
    network_adapter_manager();

    mutable std::recursive_mutex mutex_;
    std::vector<Socket::Adapter> adapters_;
    timer refresh_timer_{1000};
};

// Dotted IPv4 text and 32-bit values (first octet most significant). 0 for an invalid text.
uint32_t ipv4_from_string(const std::string& text);
std::string ipv4_to_string(uint32_t value);
// A valid address in 224.0.0.0 to 239.255.255.255.
bool is_valid_multicast_address(const std::string& text);

}  // namespace kelm::socket
