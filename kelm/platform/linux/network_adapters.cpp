/*
 * Builds the list of network adapters from getifaddrs, which reports an interface once per
 * address, so entries are merged by interface name. Packet entries give the hardware address, IPv4
 * entries the address and mask, and loopback interfaces and other families are skipped.
 */
#include "kelm/platform/network_adapters.h"

#include <algorithm>
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>

namespace kelm::platform {
namespace {

std::string dotted(const sockaddr* address) {
    // Also covers an entry without a netmask, whose pointer is null.
    if (!address || address->sa_family != AF_INET) return "0.0.0.0";
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof(text));
    return text;
}

// The reference holds only until the next call, because emplace_back may move the elements.
network_adapter& adapter_named(std::vector<network_adapter>& adapters, const char* name) {
    auto found = std::find_if(adapters.begin(), adapters.end(), [&](const auto& entry) { return entry.name == name; });
    if (found != adapters.end()) return *found;
    network_adapter& added = adapters.emplace_back();
    added.name = name;
    added.description = name;
    added.index = static_cast<int32_t>(if_nametoindex(name));
    return added;
}

}  // namespace

bool list_network_adapters(std::vector<network_adapter>& adapters) {
    adapters.clear();
    ifaddrs* first = nullptr;
    if (getifaddrs(&first) != 0) return false;
    for (const ifaddrs* entry = first; entry; entry = entry->ifa_next) {
        if (!entry->ifa_name || (entry->ifa_flags & IFF_LOOPBACK) || !entry->ifa_addr) continue;
        const int family = entry->ifa_addr->sa_family;
        if (family == AF_PACKET) {
            const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
            network_adapter& adapter = adapter_named(adapters, entry->ifa_name);
            // sll_addr has room for 8 bytes, so a longer reported length is cut.
            adapter.hardware_address.assign(link->sll_addr, link->sll_addr + std::min<size_t>(link->sll_halen, 8));
        } else if (family == AF_INET) {
            adapter_named(adapters, entry->ifa_name).addresses.push_back({dotted(entry->ifa_addr), dotted(entry->ifa_netmask)});
        }
    }
    freeifaddrs(first);
    // An interface without IPv4 still gets one entry, so callers find at least one address per
    // adapter.
    for (network_adapter& adapter : adapters)
        if (adapter.addresses.empty()) adapter.addresses.push_back({"0.0.0.0", "0.0.0.0"});
    return true;
}

}  // namespace kelm::platform
