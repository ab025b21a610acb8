#pragma once
// The machine's network adapters with their IPv4 addresses, in the order the system lists them.
// The loopback interface is left out, as the Windows adapter list leaves it out; the socket
// layer adds its own "localhost" record.

#include <cstdint>
#include <string>
#include <vector>

namespace kelm::platform {

struct ipv4_interface_address {
    std::string address;  // dotted text
    std::string mask;     // dotted text
};

struct network_adapter {
    std::string name;                       // the system's name ("eth0")
    std::string description;                // what a user is shown; the name where none exists
    std::vector<uint8_t> hardware_address;  // MAC bytes; empty when the adapter has none
    int32_t index = -1;                     // interface index
    // "0.0.0.0" with mask "0.0.0.0" when the adapter has no IPv4 address.
    std::vector<ipv4_interface_address> addresses;
};

// False when the system's list cannot be read; there is no limit on the number of adapters.
bool list_network_adapters(std::vector<network_adapter>& adapters);

}  // namespace kelm::platform
