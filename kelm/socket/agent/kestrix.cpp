/*
 * Runs a node of the network: one thread repeats kestrix_step, which announces the node, takes in
 * datagrams and TCP commands, moves file transfers on and drops systems that have gone silent.
 * start() sets up the server, sockets and timers before that thread begins, and the destructor
 * ends the thread before it releases the systems. The node's own state, the settings and the
 * systems map are shared with timers and callers under mutex_. Methods lock it again while already
 * holding it, so it must stay recursive. address_changes_ counts possible address changes, so that
 * dependent work runs only when the count has moved.
 */
#include "kelm/socket/agent/kestrix.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "kelm/log.h"
#include "kelm/socket/agent/kestrix_command_type.h"
#include "kelm/socket/agent/startup_shortcut.h"
#include "kelm/socket/agent/target_settings.h"
#include "kelm/socket/installed_products_scan.h"
#include "kelm/socket/installer_file.h"
#include "kelm/socket/kestrix_command.h"
#include "kelm/socket/recent_products.h"
#include "kelm/socket/tcp_client_garbage_collector.h"
#include "kelm/string_utils.h"
#include "kelm/system/system_folders.h"
#include "kelm/timing/clock.h"

namespace kelm::socket {
namespace {

constexpr uint64_t step_period_ms = 10;
// The shortest pause after a step, so that neither a stream of commands nor slow steps keep the
// loop busy.
constexpr auto min_step_pause = std::chrono::milliseconds(1);
constexpr uint64_t announce_period_ms = 1000;
constexpr uint64_t expiry_period_ms = 1000;

// The environment's name takes precedence over the machine's. Lower case gives the node one
// spelling as a key in systems_ and selected_systems.
std::string node_name(const kestrix_environment& environment) {
    const std::string name = environment.computer_name ? environment.computer_name() : system::get_computer_name();
    return string_utils::to_lower(name);
}

}  // namespace

kestrix::kestrix(kestrix_environment environment)
    : thread("QAV Kestrix"), environment_(std::move(environment)) {
    self_.is_edid_mosaic_control_allowed = true;
    // The changed callback runs at once, and again below once the node has its name.
    install_display_callbacks();
    // Without a factory the list still gets its full number of entries, all null, so a user of an
    // overlay has to check it.
    for (size_t i = 0; i < ident_overlay_count; ++i)
        ident_overlays_.push_back(environment_.make_ident_overlay ? environment_.make_ident_overlay() : nullptr);
    {
        std::lock_guard lock(mutex_);
        installed_products_dirty_ = true;
    }
    // The scan has to come before the next call, which picks the target from the products it
    // finds.
    refresh_installed_products(true);
    take_first_installed_version_as_target();
    self_.name = node_name(environment_);
    copy_local_displays();
    settings_.selected_systems.insert(self_.name);
    software_update_ = std::make_unique<software_update>(
        software_update_host{mutex_, self_, settings_.update_prefs, gui_id_, environment_.dispatch_gui_event});
}

// The order matters: requests are ended first, then the node's thread, then the timers, and only
// then are the clients given away, when the step loop can no longer use them.
kestrix::~kestrix() {
    // Its requests in flight end now rather than at their time-outs.
    software_update_->stop();
    auto_run_launch_.stop();
    stop_requested_ = true;
    while (running_) std::this_thread::sleep_for(std::chrono::milliseconds(step_period_ms));
    wait();
    installed_products_timer_.stop_timer();
    update_timer_.stop_timer();
    std::lock_guard lock(mutex_);
    for (auto& [name, system] : systems_) retire_client(system);
    systems_.clear();
}

void kestrix::start() {
    {
        std::lock_guard lock(mutex_);
        // When the variable is set it replaces the configured list, even if it is empty.
        const char* listed = std::getenv("KESTRIX_PEERS");
        peers_ = peer_allow_list(listed ? listed : settings_.kx_peers);
    }
    if (has_startup_shortcut()) {
        const int64_t delay = self_.startup_delay;
        // The caller itself is held up here, and only when the startup shortcut exists: a delay of
        // 2500 is logged as 2.5s, and no socket is open until it has passed.
        if (delay > 0) {
            log_info << "Delaying start for " << static_cast<double>(delay) / 1000.0 << "s";
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        }
    }
    {
        std::lock_guard lock(mutex_);
        // The old server goes before the new one is made. A plain assignment would build the new
        // one first, while the old one still held the same command port.
        tcp_server_.reset();
        tcp_server_ = std::make_unique<tcp_server>(environment_.ports.command);
        tcp_server_->set_max_received_messages(100);
        // The shortest command, its delimiter included: a peer's keep-alive probe alone is shorter.
        const size_t shortest_command = kestrix_command::serialize(0, {}, {}).size() + std::strlen(default_delimiter);
        tcp_server_->set_known_peer_low_water(static_cast<int32_t>(shortest_command));
        // The new server knows no peers yet; moving the count makes the next step send it the
        // list.
        ++address_changes_;
        discovery_socket_.reset();
        discovery_socket_ = std::make_unique<socket_udp>(1);
        discovery_socket_->set_socket_shared(true);
        target_socket_ = std::make_unique<socket_udp>(1);
        target_socket_->set_socket_shared(true);
    }
    {
        timer& refresh = network_adapter_manager::instance().get_refresh_timer();
        // Stopped while its period changes from the 1000 ms it was built with to ten seconds.
        refresh.stop_timer();
        refresh.period_ = 10000;
        refresh.start_timer();
    }
    // Done before the thread starts, so that cleaning up is over before this run's first step can
    // handle a transfer.
    remove_partial_received_files();
    select_network(get_network_id());
    std::string target_name;
    {
        std::lock_guard lock(mutex_);
        target_name = get_product_display_name(self_.target_pvi);
    }
    set_target_product(target_name);
    // Both flags are set before the thread starts. Set afterwards, running_ could overwrite the
    // false that run() leaves at its end and the destructor would wait forever; a stop request
    // left standing would end the loop before its first step.
    running_ = true;
    stop_requested_ = false;
    thread::start(nullptr);
    installed_products_timer_.callback_ = [this] { refresh_installed_products(false); };
    installed_products_timer_.start_timer();
    update_timer_.callback_ = [this] {
        {
            std::lock_guard lock(mutex_);
            // Update checks are skipped while no GUI is attached. The lock covers just this test
            // and is released before the check begins.
            if (gui_id_ == invalid_id) return;
        }
        // Without the agent mutex: a check talks to the update server for seconds.
        if (environment_.update_step) environment_.update_step();
        else software_update_->timer_step();
    };
    update_timer_.start_timer();
}

void kestrix::refresh_installed_products(bool force) {
    kelm::socket::refresh_installed_products(force, mutex_, self_, installed_products_dirty_,
                                             installed_products_rescans_left_, gui_dirty_);
}

// Takes the front version of the first product in the map's order, and also notes it among the
// recent products. With no product, no version or an empty version record the target stays as it
// was.
void kestrix::take_first_installed_version_as_target() {
    std::lock_guard lock(mutex_);
    if (self_.installed_products.empty()) return;
    const auto& versions = self_.installed_products.begin()->second.versions;
    if (versions.empty() || !versions.front().has_version()) return;
    push_recent_product_version(settings_.recent_products, versions.front());
    self_.target_pvi = versions.front();
}

void kestrix::write_configuration(std::ostream& stream) {
    std::lock_guard lock(mutex_);
    kelm::socket::write_configuration(stream, self_, settings_);
}

void kestrix::read_configuration(std::istream& stream) {
    std::lock_guard lock(mutex_);
    kelm::socket::read_configuration(stream, self_, settings_);
    use_signature_ca_file(settings_.signature_ca_file);
    // The node's own entry in systems_ is a separate copy of self_, so it is written anew after
    // the settings have been read; a node without a name gets no entry.
    if (!self_.name.empty()) get_or_add_system(self_.name) = self_;
    if (environment_.refresh_panels) environment_.refresh_panels();
}

bool kestrix::get_auto_run_local_target() {
    std::lock_guard lock(mutex_);
    return self_.auto_run_target;
}

int64_t kestrix::get_auto_run_local_target_timeout() {
    std::lock_guard lock(mutex_);
    return self_.auto_run_target_timeout;
}

// Refuses a record without a version and keeps the earlier target.
bool kestrix::set_local_target_pvi(const product_version_info& version) {
    std::lock_guard lock(mutex_);
    if (!version.has_version()) return false;
    self_.target_pvi = version;
    return true;
}

uint32_t kestrix::get_network_id() {
    std::lock_guard lock(mutex_);
    return settings_.kx_network_id;
}

void kestrix::set_network_id(uint32_t id) {
    std::lock_guard lock(mutex_);
    settings_.kx_network_id = id;
}

std::string kestrix::get_multicast_address() {
    std::lock_guard lock(mutex_);
    return settings_.kx_multicast_address;
}

void kestrix::set_multicast_address(const std::string& address) {
    std::lock_guard lock(mutex_);
    settings_.kx_multicast_address = address;
}

// Returns the existing record or a new empty one. The reference outlives the lock taken here, so a
// caller that goes on using it needs to hold mutex_ itself; map insertions leave it valid, erasing
// that system does not.
system_info& kestrix::get_or_add_system(const std::string& name) {
    std::lock_guard lock(mutex_);
    // The caller may give the record its address.
    ++address_changes_;
    return systems_.try_emplace(name).first->second;
}

void kestrix::run(void*) {
    // Both periods count from the start of the thread, so the first announcement and the first
    // expiry check come just over a second later.
    last_announce_ = last_expiry_ = get_time_ms();
    while (!stop_requested_) {
        kestrix_step();
        pause_after_step();
    }
    // The last thing the thread does with the node's state: the destructor polls this flag before
    // it calls wait().
    running_.exchange(false);
}

void kestrix::pause_after_step() {
    // A command is taken as it comes, not up to a step later: each packet of a file transfer and
    // each acknowledgement would otherwise wait for a step on its way, and the window of packets
    // in flight would hold a push to a fraction of its link. Written packets are acknowledged
    // within a millisecond for the same reason.
    const auto step_end = std::chrono::steady_clock::now();
    const auto minimum_end = step_end + min_step_pause;
    // An idle writer allows a pause of up to 10 ms, which an arriving command cuts short; with
    // writes outstanding the pause is 1 ms.
    const auto end = received_file_writer_.is_idle() ? step_end + std::chrono::milliseconds(step_period_ms) : minimum_end;
    if (!tcp_server_) {
        std::this_thread::sleep_until(end);
        return;
    }
    // The server is made before the thread starts and kept until it has ended.
    tcp_server_->wait_for_received_messages(
        std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
    std::this_thread::sleep_until(minimum_end);
}

void kestrix::kestrix_step() {
    const uint64_t now = get_time_ms();
    if (now - last_announce_ > announce_period_ms) {
        check_network_adapter();
        send_to_target(command_target_status_request, {});
        send_system_info();
        last_announce_ = now;
    }
    // One call asks both sockets (bit 0 the discovery socket, bit 1 the target's status link):
    // most steps of an idle node find neither holding a datagram.
    uint32_t ready = 0;
    {
        std::lock_guard lock(mutex_);
        ready = datagrams_.ready_to_receive({discovery_socket_.get(), target_socket_.get()});
    }
    // Discovery datagrams are read before the peer list is shared and commands are dispatched, so
    // an address learned in this step reaches the server before this step's commands are handled.
    if (ready & 1) receive_system_info();
    share_known_systems_with_server();
    dispatch_tcp_commands();
    if (ready & 2) receive_target_status();
    run_pending_actions();
    file_transfer_step();
    if (now - last_expiry_ > expiry_period_ms) {
        expire_systems();
        last_expiry_ = now;
    }
}

void kestrix::share_known_systems_with_server() {
    std::lock_guard lock(mutex_);
    if (!tcp_server_ || address_changes_told_server_ == address_changes_) return;
    // The count is noted under the same lock that guards the copying of addresses, so a change
    // made later moves it on and is sent in the next step. The node's own address goes first in
    // the list.
    address_changes_told_server_ = address_changes_;
    std::vector<std::string> addresses{self_.ip};
    for (const auto& [name, system] : systems_) addresses.push_back(system.ip);
    tcp_server_->set_known_peers(std::move(addresses));
}

void kestrix::expire_systems() {
    std::lock_guard lock(mutex_);
    const uint64_t now = get_time_ms();
    for (auto it = systems_.begin(); it != systems_.end();) {
        system_info& system = it->second;
        tcp_client* client = system.client;
        // Only a client that is connected and not busy can count as failed. One that is still
        // connecting or at work is left to the silence limit.
        const bool link_failed =
            client && client->is_connected() && !client->is_busy() && !client->is_connection_valid();
        const bool silent = now - static_cast<uint64_t>(system.last_seen) > silence_limit_ms;
        if (!link_failed && !silent) {
            ++it;
            continue;
        }
        retire_client(system);
        // erase returns the entry after the removed one, so the loop must not advance again. The
        // client was retired first because the record holds its only pointer here.
        it = systems_.erase(it);
        mark_systems_changed();
        ++address_changes_;
    }
    // Also reached when nothing expired: addresses may have changed elsewhere since the last
    // check. The removals above move the count too, so they are dealt with in this same pass.
    if (address_changes_seen_by_kept_announcements_ == address_changes_) return;
    address_changes_seen_by_kept_announcements_ = address_changes_;
    forget_stored_announcements_of_gone_systems();
}

void kestrix::mark_systems_changed() {
    systems_changed_ = true;
    if (environment_.systems_changed) environment_.systems_changed();
}

void kestrix::retire_client(system_info& system) {
    // The collector deletes it on its own thread, after it has sent what it still holds.
    if (system.client) tcp_client_garbage_collector::instance().add(std::unique_ptr<tcp_client>(system.client));
    // Cleared so that a second call cannot hand the same client over again.
    system.client = nullptr;
}

// Updates self_ and, if the node is already listed, its copy in systems_. It adds no entry, so it
// can run before the node has a name.
void kestrix::copy_local_displays() {
    std::lock_guard lock(mutex_);
    self_.displays = mosaic_control_.get_display_data();
    self_.current_mosaic = mosaic_control_.get_mosaic_data();
    const auto own = systems_.find(self_.name);
    if (own == systems_.end()) return;
    own->second.displays = self_.displays;
    own->second.current_mosaic = self_.current_mosaic;
}

}  // namespace kelm::socket
