/*
 * Builds one record per IPv4 address from the platform's adapter list and derives the broadcast
 * address, network id and host number from the address and mask. Socket::Adapters collects a
 * complete new list and then puts it in place of the manager's old one; it runs once from the
 * manager's constructor and afterwards from the refresh timer. Readers get copies taken under the
 * manager's mutex, so a refresh never changes a record they hold.
 */
#include "kelm/socket/adapters.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "kelm/log.h"
#include "kelm/log_manager.h"
#include "kelm/string_utils.h"

namespace kelm::socket {
namespace {

std::string mac_text(const std::vector<uint8_t>& bytes) {
    // Always six bytes, as the Windows adapter record holds them.
    std::string text;
    for (size_t i = 0; i < 6; ++i) {
        char pair[4];
        // Bytes the adapter does not have are written as 00. The buffer fits the longest pair
        // exactly: a colon, two digits and the terminator.
        std::snprintf(pair, sizeof(pair), i == 0 ? "%02x" : ":%02x", i < bytes.size() ? bytes[i] : 0);
        text += pair;
    }
    return text + "\n";
}

int32_t host_number_of(const std::string& address) {
    const size_t last_dot = address.rfind('.');
    if (last_dot == std::string::npos) return -1;
    int32_t number = 0;
    for (size_t i = last_dot + 1; i < address.size() && std::isdigit(static_cast<unsigned char>(address[i])); ++i)
        number = number * 10 + (address[i] - '0');
    return number;
}

Socket::Adapter loopback_record() { return Socket::Adapter("127.0.0.1", "255.255.255.255", "localhost", ""); }

}  // namespace

uint32_t ipv4_from_string(const std::string& text) {
    if (!is_valid_ipv4(text)) return 0;
    uint32_t value = 0;
    for (const auto& part : string_utils::split(text, '.')) value = value * 256 + static_cast<uint32_t>(std::stoul(part));
    return value;
}

std::string ipv4_to_string(uint32_t value) {
    return std::to_string(value >> 24) + "." + std::to_string((value >> 16) & 0xFF) + "." +
           std::to_string((value >> 8) & 0xFF) + "." + std::to_string(value & 0xFF);
}

bool is_valid_multicast_address(const std::string& text) {
    const uint32_t first = ipv4_from_string(text) >> 24;
    return is_valid_ipv4(text) && first >= 224 && first <= 239;
}

namespace Socket {

Adapter::Adapter(const std::string& address, const std::string& mask, const std::string& adapter_description,
                 const std::string& hardware_address)
    : name(adapter_description),
      mac_address(hardware_address),
      ip_address(address),
      subnet_mask(mask),
      broadcast_address(ipv4_to_string(~ipv4_from_string(mask) | ipv4_from_string(address))),
      host_number(host_number_of(address)),
      network_id(ipv4_from_string(address) & ipv4_from_string(mask)) {}

// A delegating constructor can take no further member initialisers, so the adapter's system name
// and index are assigned in the body.
Adapter::Adapter(const platform::network_adapter& adapter, const platform::ipv4_interface_address& address)
    : Adapter(address.address, address.mask, adapter.description, mac_text(adapter.hardware_address)) {
    adapter_name = adapter.name;
    index = adapter.index;
    log_debug << "Socket::Adapter : " << adapter_name << "\nName: " << name << "\nMAC: " << mac_address
              << "\nIP: " << ip_address << "\nMask: " << subnet_mask << "\nBroadcast: " << broadcast_address;
}

// The result refers to a member of this record, so it holds only while the record lives and that
// member is unchanged.
const std::string& Adapter::get_destination_address() const {
    switch (mode) {
        case mode_own_address: return ip_address;
        case mode_multicast:
            if (is_valid_multicast_address(multicast_group)) return multicast_group;
            log_error_text(multicast_group + " is not a valid multicast address");
            return ip_address;
        case mode_broadcast: return broadcast_address;
        default:
            assert_handler(false, "false", "kelm/socket/adapters_impl", __LINE__, "Invalid mode for adapter");
            return ip_address;
    }
}

void Adapters(network_adapter_manager& manager) {
    std::vector<platform::network_adapter> found;
    std::vector<Adapter> records;
    if (!platform::list_network_adapters(found)) {
        log_error_text("Socket::Adapters Error - GetAdaptersInfo() Failed - Could not get Network Inferfaces Informations");
    } else {
        for (const auto& adapter : found)
            for (const auto& address : adapter.addresses) records.emplace_back(adapter, address);
    }
    const bool has_loopback = std::any_of(records.begin(), records.end(), [](const Adapter& record) {
        return record.ip_address.find("127.0.0.1") != std::string::npos;
    });
    // Added after a failed enumeration too, so the new list is never empty.
    if (!has_loopback) records.push_back(loopback_record());
    // The lock is taken only for the exchange: on a timer refresh the slow enumeration runs
    // without it and does not hold up readers.
    std::lock_guard lock(manager.mutex_);
    manager.adapters_ = std::move(records);
}

}  // namespace Socket

network_adapter_manager& network_adapter_manager::instance() {
    // The log is built first, so it outlives the manager's timer at exit.
    log_manager::instance();
    static network_adapter_manager manager;
    return manager;
}

network_adapter_manager::network_adapter_manager() {
    // Socket::Adapters locks the same mutex again on this thread, which is why the mutex has to be
    // recursive.
    std::lock_guard lock(mutex_);
    Socket::Adapters(*this);
    refresh_timer_.callback_ = [this] { Socket::Adapters(*this); };
}

bool network_adapter_manager::get_default_adapter(Socket::Adapter& out) const {
    std::lock_guard lock(mutex_);
    const Socket::Adapter* loopback = nullptr;
    for (const auto& record : adapters_) {
        if (!is_valid_ipv4(record.ip_address)) continue;
        if (record.ip_address != "127.0.0.1") {
            out = record;
            return true;
        }
        // Only remembered for now, since a later record may still have an address other than
        // 127.0.0.1.
        if (!loopback) loopback = &record;
    }
    if (!loopback) return false;
    out = *loopback;
    return true;
}

std::vector<Socket::Adapter> network_adapter_manager::get_adapters() const {
    std::lock_guard lock(mutex_);
    return adapters_;
}

}  // namespace kelm::socket
