// Command dispatch and sending: the table of command handlers, the commands that peers deliver
// through the TCP server, and the commands this node sends to one system or to the selection.
// Nothing is answered on the connection that carried a command.

#include <array>
#include <cctype>
#include <charconv>
#include <utility>

#include "kelm/log.h"
#include "kelm/socket/agent/kestrix.h"
#include "kelm/socket/agent/kestrix_command_type.h"
#include "kelm/socket/kestrix_command.h"
#include "kelm/socket/tcp_client.h"

namespace kelm::socket {
namespace {

// The leading decimal number of the text (after blanks); 0 when there is none. A sign makes an
// unsigned value not parse rather than wrap.
template <typename number_type>
number_type read_number(const std::string& text) {
    // from_chars takes no leading blanks and no plus sign, so blanks are skipped by hand first.
    // Text after the digits is ignored: " 42 x" gives 42.
    const char* first = text.data();
    const char* last = first + text.size();
    while (first != last && std::isspace(static_cast<unsigned char>(*first))) ++first;
    number_type number{};
    // A number too large for the type counts as an error too: "99999999999" read as int32_t gives
    // 0, the same as text without digits, so callers cannot tell a bad value from a sent zero.
    if (std::from_chars(first, last, number).ec != std::errc()) return number_type{};
    return number;
}

bool is_loopback(uint32_t address) { return (address >> 24) == 127; }

}  // namespace

// What the dispatch does for one command type. A null handler marks a type that the table does not
// serve.
struct kestrix::command_entry {
    void (kestrix::*handler)(const std::string& value) = nullptr;
    // Followed by one emission of configuration_changed_.
    bool saves_settings = false;
};

// Types without a handler here do nothing.
const kestrix::command_entry& kestrix::find_command(int32_t type) {
    static const command_entry nothing;
    // Built once, on the first call, and indexed by command type. The braces value-initialise the
    // array, so a type not assigned below keeps a null handler.
    static const auto table = [] {
        std::array<command_entry, command_type_count> entries{};
        entries[command_set_target_arguments] = {&kestrix::set_target_arguments, true};
        entries[command_set_multicast_enabled] = {&kestrix::set_multicast_enabled, true};
        entries[command_set_multicast_address] = {&kestrix::set_multicast_address, true};
        entries[command_set_network_id] = {&kestrix::set_network_from_command, true};
        entries[command_edid] = {&kestrix::handle_edid_command, false};
        entries[command_set_mosaic] = {&kestrix::handle_set_mosaic_command, false};
        entries[command_unset_mosaic] = {&kestrix::handle_unset_mosaic_command, false};
        entries[command_identify_displays] = {&kestrix::handle_identify_command, false};
        entries[command_resurrect_displays] = {&kestrix::handle_resurrect_command, false};
        entries[command_set_target_product] = {&kestrix::set_target_product, true};
        entries[command_uninstall_product] = {&kestrix::uninstall_product_version, false};
        entries[command_shutdown_machine] = {&kestrix::shutdown_machine_command, false};
        entries[command_reboot_machine] = {&kestrix::reboot_machine_command, false};
        entries[command_quit_target] = {&kestrix::quit_target_command, false};
        entries[command_kill_target] = {&kestrix::kill_target_command, false};
        entries[command_restart_target] = {&kestrix::restart_target_command, false};
        entries[command_set_start_options] = {&kestrix::apply_start_options, true};
        entries[command_set_target_project] = {&kestrix::set_target_project, true};
        entries[command_hide_taskbar] = {&kestrix::hide_taskbar_command, false};
        entries[command_show_taskbar] = {&kestrix::show_taskbar_command, false};
        return entries;
    }();
    // The type may come straight from a peer's message. It is checked before the cast, which would
    // turn -1 into a huge index.
    if (type < 0 || type >= command_type_count) return nothing;
    return table[static_cast<size_t>(type)];
}

void kestrix::execute_command(int32_t type, const std::string& value, const std::string& bin) {
    std::lock_guard lock(mutex_);
    // File-transfer commands are tried first and are the only ones given the binary part; table
    // handlers receive the text value alone.
    if (execute_transfer_command(type, value, bin)) return;
    const command_entry& entry = find_command(type);
    if (!entry.handler) return;
    (this->*entry.handler)(value);
    // Handlers return nothing, so the emission follows even when the value changed nothing. It
    // happens with the mutex held.
    if (entry.saves_settings) configuration_changed_.emit();
}

void kestrix::dispatch_tcp_commands() {
    // Held for the whole batch while execute_command locks it again on the same thread, so mutex_
    // has to be recursive.
    std::lock_guard lock(mutex_);
    if (!tcp_server_) return;
    for (const auto& message : tcp_server_->take_received_messages()) {
        // The address is checked before the message is parsed. The transfer check comes last
        // because it needs the parsed type and value, and it may itself answer the sender.
        if (!is_allowed_command_sender(message.sender)) continue;
        int32_t type = -1;
        std::string value;
        std::string bin;
        if (kestrix_command::parse(message.text, type, value, bin) &&
            is_allowed_transfer_sender(type, value, message.sender))
            execute_command(type, value, bin);
    }
}

bool kestrix::is_allowed_command_sender(const std::string& address) {
    const uint32_t sender = ipv4_from_string(address);
    if (peers_.allows(address)) {
        // Any local process can reach loopback: its commands count only where the installation
        // itself runs on loopback.
        if (is_loopback(sender) && adapter_selected_ && is_loopback(adapter_.network_id)) return true;
        const bool on_network =
            adapter_selected_ && (sender & ipv4_from_string(adapter_.subnet_mask)) == adapter_.network_id;
        // Being on the network is not enough: the address must also belong to an entry of the
        // systems table.
        if (on_network)
            for (const auto& [name, system] : systems_)
                if (system.ip == address) return true;
    }
    // One throttle serves all addresses, so the log does not name each refused sender.
    static log_throttle refused(5000);
    if (refused.pass())
        log_warning.repeated() << "Refused the commands of " << address
                               << ", which is no known system of the selected network";
    return false;
}

// A link takes precedence. The node's own record is given none, so its commands run here directly,
// without the sender checks of the TCP path. A peer without a link gets nothing, and the caller is
// not told.
void kestrix::send_command_to_system(const system_info& system, int32_t type, const std::string& value,
                                     const std::string& bin) {
    std::lock_guard lock(mutex_);
    if (system.client)
        system.client->send(kestrix_command::serialize(type, value, bin));
    else if (system.name == self_.name)
        execute_command(type, value, bin);
}

void kestrix::send_command_to_selected_systems(int32_t type, const std::string& value) {
    std::lock_guard lock(mutex_);
    for (const auto& name : settings_.selected_systems) {
        // A selected name may have no entry in the table at the moment; it is skipped and the
        // others still get the command.
        const auto system = systems_.find(name);
        if (system != systems_.end()) send_command_to_system(system->second, type, value, {});
    }
}

void kestrix::execute_serialized_command(const system_info& system, std::string text) {
    std::lock_guard lock(mutex_);
    if (system.client) {
        // Already in wire form, so it goes out without being parsed.
        system.client->send(std::move(text));
        return;
    }
    int32_t type = -1;
    std::string value;
    std::string bin;
    // Text that does not parse is dropped without a log line.
    if (kestrix_command::parse(text, type, value, bin)) execute_command(type, value, bin);
}

// Replaces the whole argument text; an empty value clears it.
void kestrix::set_target_arguments(const std::string& value) { self_.target_args = value; }

void kestrix::set_multicast_enabled(const std::string& value) {
    // Any non-zero number selects multicast; "0", empty text or a word such as "true" reads as 0
    // and selects broadcast. The adapter's mode is changed in place.
    configure_discovery_socket(read_number<int32_t>(value) != 0, adapter_);
}

// The dispatch emits the one configuration change.
void kestrix::set_network_from_command(const std::string& value) { choose_network(read_number<uint32_t>(value)); }

}  // namespace kelm::socket
