// Discovery: the node's announcement once per second, the reception of its peers' announcements
// into the table of systems, and the discovery socket's broadcast or multicast configuration.

#include <algorithm>
#include <sstream>

#include "kelm/log.h"
#include "kelm/socket/agent/kestrix.h"
#include "kelm/socket/agent/kestrix_command_type.h"
#include "kelm/socket/agent/startup_shortcut.h"
#include "kelm/socket/kestrix_command.h"
#include "kelm/socket/record_field_readers.h"
#include "kelm/socket/tcp_client_garbage_collector.h"
#include "kelm/string_utils.h"
#include "kelm/system/installed_products.h"
#include "kelm/timing/clock.h"

namespace kelm::socket {
namespace {

constexpr int32_t max_announcements_per_step = 100;

bool is_installed(const system_info& self) {
    for (const auto& [name, product] : self.installed_products)
        for (const auto& version : product.versions)
            if (version == self.target_pvi) return true;
    return false;
}

// True as well when the target's product is not installed at all.
bool runs_latest_installed(const system_info& self) {
    const auto product = self.installed_products.find(self.target_pvi.get_product_name());
    if (product == self.installed_products.end()) return true;
    for (const auto& version : product->second.versions)
        if (version.is_newer_than(self.target_pvi)) return false;
    return true;
}

}  // namespace

void kestrix::send_system_info() {
    std::lock_guard lock(mutex_);
    self_.exe.clear();
    std::string identity;
    platform::process_handle target;
    if (is_target_running(identity, target)) self_.exe = get_file_name(identity);
    self_.project = "default";
    if (self_.target_pvi.has_version()) self_.project = system::get_current_project(self_.target_pvi.get_product_name());
    self_.auto_run = has_startup_shortcut();
    self_.target_valid = is_installed(self_);
    self_.target_runs_latest_installed = runs_latest_installed(self_);
    if (self_.name.empty() || self_.ip.empty() || !discovery_socket_) return;
    // The record seldom changes from one second to the next: it is written again only when it has.
    if (announced_.datagram.empty() || announced_.record != self_) {
        std::ostringstream text;
        write_system_info(text, self_);
        announced_ = {kestrix_command::serialize(command_announce, text.str(), {}), self_};
    }
    discovery_socket_->send_string(announced_.datagram, environment_.ports.discovery,
                                   adapter_.get_destination_address());
}

void kestrix::receive_system_info() {
    std::lock_guard lock(mutex_);
    if (!discovery_socket_) return;
    // The rest stays in the socket for the next step.
    for (int32_t handled = 0; handled < max_announcements_per_step; ++handled)
        if (!receive_one_announcement()) return;
}

bool kestrix::receive_one_announcement() {
    std::string datagram;
    const int32_t received = discovery_socket_->receive(datagram, environment_.ports.discovery, {}, 0, {});
    // 0 is an empty or oversized datagram, or a socket that could not bind.
    if (received < 0 || (received == 0 && discovery_socket_->get_bound_port() < 0)) return false;
    const std::string sender = discovery_socket_->get_sender_address();
    system_info record;
    const auto stored = stored_announcements_.find(sender);
    const bool repeated = stored != stored_announcements_.end() && stored->second.datagram == datagram;
    if (repeated && renew_unchanged_entry(stored->second.record, sender)) return true;
    if (repeated)
        record = stored->second.record;
    else if (!read_announcement(datagram, record))
        return true;
    if (record.ip != sender) {
        // A node speaks for itself only: a record naming another address would redirect that
        // system's link (and its commands) to whoever sent it.
        static log_throttle forged(5000);
        if (forged.pass())
            log_warning.repeated() << "Dropped an announcement of " << printable_text(record.name) << " for "
                                   << printable_text(record.ip) << " sent from " << sender;
        return true;
    }
    if (!peers_.allows(sender) && sender != self_.ip) {
        static log_throttle stranger(5000);
        if (stranger.pass())
            log_warning.repeated() << "Ignored the announcement of " << printable_text(record.name) << " from "
                                   << sender << ", which the peer list does not admit";
        return true;
    }
    if (!may_take_entry(record)) return true;
    if (!repeated) stored_announcements_[sender] = {std::move(datagram), record};
    store_announcement(std::move(record));
    return true;
}

bool kestrix::read_announcement(const std::string& datagram, system_info& record) {
    int32_t type = -1;
    std::string value;
    std::string bin;
    if (!kestrix_command::parse(datagram, type, value, bin) || type != command_announce) return false;
    std::istringstream stream(value);
    return read_system_info_element(stream, record) && !record.name.empty() && !record.ip.empty();
}

void kestrix::forget_stored_announcements_of_gone_systems() {
    std::erase_if(stored_announcements_, [this](const auto& entry) {
        const std::string& address = entry.first;
        return address != self_.ip && std::none_of(systems_.begin(), systems_.end(),
                                                   [&](const auto& system) { return system.second.ip == address; });
    });
}

bool kestrix::may_take_entry(const system_info& received) {
    std::string holder;  // where the name is
    if (received.name == self_.name) {
        if (received.ip == self_.ip) return true;
        holder = self_.ip + ", this node";
    } else {
        const auto known = systems_.find(received.name);
        if (known == systems_.end() || known->second.ip == received.ip) return true;
        if (get_time_ms() - static_cast<uint64_t>(known->second.last_seen) > silence_limit_ms) return true;
        holder = known->second.ip;
    }
    static log_throttle moved(5000);
    if (moved.pass())
        log_warning.repeated() << "Ignored an announcement of " << printable_text(received.name) << " from "
                               << received.ip << ": that name is at " << holder;
    return false;
}

bool kestrix::renew_unchanged_entry(system_info& repeated, const std::string& sender) {
    const auto known = systems_.find(repeated.name);
    // Only where the checks of the full path would all pass: a stored record came from its own
    // address, and the entry is at the sender's.
    if (known == systems_.end() || known->second.ip != sender) return false;
    const bool own = repeated.name == self_.name;
    if (own ? sender != self_.ip : !peers_.allows(sender)) return false;
    system_info& entry = known->second;
    // The link and the time are the entry's own, never announced; the kept record holds no link,
    // which the full path would otherwise hand to a new entry after this one has gone.
    repeated.client = entry.client;
    repeated.last_seen = entry.last_seen;
    const bool same = repeated == entry;
    repeated.client = nullptr;
    if (!same) return false;
    entry.last_seen = static_cast<decltype(entry.last_seen)>(get_time_ms());
    return true;
}

void kestrix::store_announcement(system_info received) {
    const auto known = systems_.find(received.name);
    if (known == systems_.end()) {
        if (received.name != self_.name) received.client = open_link(received.ip);
        received.last_seen = static_cast<decltype(received.last_seen)>(get_time_ms());
        get_or_add_system(received.name) = received;
        mark_systems_changed();
        return;
    }
    system_info& stored = known->second;
    received.client = stored.client;
    received.last_seen = stored.last_seen;
    // Peers repeat their record every second: only a change is worth redrawing the panels for.
    if (received != stored) gui_dirty_ = true;
    if (received.ip != stored.ip) {
        ++address_changes_;
        if (stored.client) {
            retire_client(stored);
            received.client = open_link(received.ip);
        }
    }
    stored = received;
    stored.last_seen = static_cast<decltype(stored.last_seen)>(get_time_ms());
}

tcp_client* kestrix::open_link(const std::string& ip) {
    if (!peers_.allows(ip)) return nullptr;
    // Owned by the record; it leaves it only through the garbage collector.
    return std::make_unique<tcp_client>(ip, environment_.ports.command, default_delimiter, "").release();
}

bool kestrix::configure_discovery_socket(bool multicast, Socket::Adapter& adapter) {
    std::lock_guard lock(mutex_);
    // The group joined last, taken before the adapter (which may be adapter_ itself) changes.
    const Socket::Adapter joined = adapter_;
    adapter.mode = multicast ? Socket::Adapter::mode_multicast : Socket::Adapter::mode_broadcast;
    if (multicast) adapter.multicast_group = settings_.kx_multicast_address;
    if (!discovery_socket_) return multicast;  // not started: the sockets follow at start
    // Only a group that was joined can be left; anything else fails with an error line.
    if (joined.mode == Socket::Adapter::mode_multicast)
        discovery_socket_->leave_multicast_group(joined.multicast_group, joined.ip_address);
    if (multicast) {
        discovery_socket_->bind(environment_.ports.discovery, {});
        discovery_socket_->join_multicast_group(settings_.kx_multicast_address, adapter.ip_address);
        discovery_socket_->set_multicast_interface(adapter.ip_address);
    }
    return multicast;
}

// Waiting for the next change of adapter would leave the node on its old group while the peers
// it configured move to the new one, and they would drop each other.
void kestrix::apply_discovery_settings() {
    std::lock_guard lock(mutex_);
    if (adapter_selected_) configure_discovery_socket(settings_.kx_use_multicast_ui_state, adapter_);
}

}  // namespace kelm::socket
