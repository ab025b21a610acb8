// File transfer, the participant's side: a node takes one incoming file at a time, writes it
// through the received-file writer (never on the agent's thread) and answers each packet once it
// is written, so the master's window also bounds what waits in memory. A complete file is renamed
// to its final name in "Imported Files" and run when it is an installer signed by the maker. An
// offer of a second master while a transfer runs, a file that cannot be stored, and packets of a
// transfer this node does not know are refused with command 17 naming this node; a master not
// heard for 10 s leaves its partial file removed.

#include <algorithm>
#include <filesystem>
#include <map>

#include "kelm/log.h"
#include "kelm/main_thread_queue.h"
#include "kelm/socket/agent/file_transfer_paths.h"
#include "kelm/socket/agent/file_transfer_values.h"
#include "kelm/socket/agent/kestrix.h"
#include "kelm/socket/agent/kestrix_command_type.h"
#include "kelm/socket/installer_file.h"
#include "kelm/system/file_operations.h"
#include "kelm/system/process_runner.h"
#include "kelm/timing/clock.h"

namespace kelm::socket {
namespace {

constexpr uint64_t unknown_transfer_answer_period_ms = 1000;

// A received file carries no permission to run; an installer needs one here.
void make_runnable(const std::string& path) {
    std::error_code error;
    std::filesystem::permissions(path, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add, error);
}

// The system that has the address, when it is a known one.
const system_info* find_system_by_address(const kestrix::system_table& systems, const std::string& address) {
    for (const auto& [name, system] : systems)
        if (system.ip == address) return &system;
    return nullptr;
}

}  // namespace

void kestrix::remove_partial_received_files() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(imported_files_directory(), error)) {
        if (!is_partial_file_name(entry.path().filename().string())) continue;
        log_info << "Removing " << entry.path().string() << ", left by a transfer that did not end.";
        system::delete_file(entry.path().string());
    }
}

bool kestrix::is_receiving_idle() {
    std::lock_guard lock(mutex_);
    return incoming_transfer_.transfer_id == 0 && received_file_writer_.is_idle();
}

bool kestrix::is_allowed_transfer_sender(int32_t type, const std::string& value, const std::string& address) {
    std::string sender;
    const transfer_fields fields = read_transfer_fields(value);
    switch (type) {
    case command_transfer_offer: sender = fields.master; break;
    case command_transfer_packet:
    case command_transfer_end:
        if (incoming_transfer_.transfer_id == 0 || fields.transfer_id != incoming_transfer_.transfer_id) {
            answer_unknown_transfer(type, value, address);
            return false;
        }
        sender = incoming_transfer_.master_name;
        break;
    case command_transfer_abort:
        sender = fields.system_name.empty() ? incoming_transfer_.master_name : fields.system_name;
        break;
    case command_transfer_accept:
    case command_transfer_packet_ack:
    case command_transfer_end_ack: sender = fields.system_name; break;
    default: return true;
    }
    const auto system = systems_.find(sender);
    if (!sender.empty() && system != systems_.end() && system->second.ip == address) return true;
    // One throttle per kind: the refusals of one kind must not hide those of another.
    static std::map<int32_t, log_throttle> refused;
    if (refused.try_emplace(type, 5000).first->second.pass())
        log_warning.repeated() << "Refused the file-transfer command " << type << " of " << address
                               << ", which is not the system it speaks for";
    return false;
}

// A packet or an end of a transfer that this node does not receive, from a known system: the
// genuine master's repeated end of a transfer finished here is answered again, quietly; any other
// tells its master that this node is not in that transfer (it restarted, or dropped it), at most
// once per second.
void kestrix::answer_unknown_transfer(int32_t type, const std::string& value, const std::string& address) {
    const system_info* master = find_system_by_address(systems_, address);
    if (!master) return;
    const int32_t transfer_id = read_transfer_fields(value).transfer_id;
    if (type == command_transfer_end && transfer_id != 0 && transfer_id == finished_transfer_id_ &&
        master->name == finished_master_) {
        send_command_to_system(*master, command_transfer_end_ack, participant_answer_value(transfer_id, self_.name), {});
        return;
    }
    const uint64_t now = get_time_ms();
    if (now - unknown_transfer_answered_at_ < unknown_transfer_answer_period_ms) return;
    unknown_transfer_answered_at_ = now;
    refuse_transfer(master->name, transfer_id);
}

void kestrix::refuse_transfer(const std::string& master, int32_t transfer_id) {
    const auto system = systems_.find(master);
    if (system != systems_.end())
        send_command_to_system(system->second, command_transfer_abort, participant_answer_value(transfer_id, self_.name),
                               {});
}

void kestrix::handle_transfer_offer(const std::string& value) {
    std::lock_guard lock(mutex_);
    const transfer_fields offer = read_transfer_fields(value);
    if (offer.transfer_id == 0 || offer.master.empty() || !systems_.count(offer.master)) return;
    const std::string name = get_file_name(offer.filename);
    if (!is_safe_received_file_name(name)) {
        log_warning << "Refused a file offered by " << offer.master << ": its name is no plain file name.";
        refuse_transfer(offer.master, offer.transfer_id);
        return;
    }
    if (incoming_transfer_.transfer_id != 0 && incoming_transfer_.master_name != offer.master) {
        // Two masters at once would mix their packets into one file.
        log_warning << "Refused the file " << name << " offered by " << offer.master << ": the file "
                    << incoming_transfer_.file_name << " of " << incoming_transfer_.master_name << " is being received.";
        refuse_transfer(offer.master, offer.transfer_id);
        return;
    }
    // A new offer of the same master starts over, without the unfinished file.
    if (incoming_transfer_.transfer_id != 0) received_file_writer_.abort(incoming_transfer_.transfer_id);
    incoming_transfer_.reset();
    incoming_transfer_.transfer_id = offer.transfer_id;
    incoming_transfer_.master_name = offer.master;
    incoming_transfer_.file_name = offer.filename;
    incoming_phase_ = incoming_phase::opening;
    incoming_heard_at_ = get_time_ms();
    incoming_acked_ = -1;
    // Opening the master's own source file for writing would empty it before it is read.
    incoming_is_source_ =
        offer.master == self_.name && system::is_same_file(received_file_path(offer.filename), transfer_file_path_);
    if (incoming_is_source_) {
        on_received_file_event({offer.transfer_id, received_file_event::opened, -1, 0});
        return;
    }
    received_file_writer_.open(offer.transfer_id, partial_file_path(offer.transfer_id, offer.filename));
}

void kestrix::handle_transfer_packet(const std::string& value, const std::string& bin) {
    std::lock_guard lock(mutex_);
    const transfer_fields packet = read_transfer_fields(value);
    if (incoming_transfer_.transfer_id == 0 || packet.transfer_id != incoming_transfer_.transfer_id ||
        packet.packet_idx < 0 || bin.empty() || incoming_phase_ != incoming_phase::receiving)
        return;
    incoming_heard_at_ = get_time_ms();
    // The count goes on whatever the write does, so that the end is still answered.
    incoming_transfer_.byte_count += static_cast<int64_t>(bin.size());
    if (incoming_is_source_) on_received_file_event({packet.transfer_id, received_file_event::written, packet.packet_idx, 0});
    else received_file_writer_.write(packet.transfer_id, packet.packet_idx, bin);
}

void kestrix::handle_transfer_end(const std::string& value) {
    std::lock_guard lock(mutex_);
    const transfer_fields end = read_transfer_fields(value);
    if (incoming_transfer_.transfer_id == 0 || end.transfer_id != incoming_transfer_.transfer_id) return;
    incoming_heard_at_ = get_time_ms();
    if (incoming_phase_ == incoming_phase::finishing) {
        // Still writing out or running the file: the last acknowledgement again says it is alive.
        send_to_incoming_master(command_transfer_packet_ack,
                                participant_answer_value(end.transfer_id, self_.name) +
                                    transfer_field_block("packet_idx", incoming_acked_));
        return;
    }
    if (incoming_phase_ != incoming_phase::receiving) return;
    if (end.file_size != incoming_transfer_.byte_count) {
        abandon_incoming_transfer("it arrived with " + std::to_string(incoming_transfer_.byte_count) + " of " +
                                  std::to_string(end.file_size) + " bytes");
        return;
    }
    incoming_phase_ = incoming_phase::finishing;
    const std::string path = received_file_path(incoming_transfer_.file_name);
    if (incoming_is_source_) {
        on_received_file_event({end.transfer_id, received_file_event::finished, -1, install_received_file(path)});
        return;
    }
    received_file_writer_.finish(end.transfer_id, path, static_cast<uint64_t>(incoming_transfer_.byte_count),
                                 [this](const std::string& file) { return install_received_file(file); });
}

int32_t kestrix::install_received_file(const std::string& path) {
    if (!is_valid_installer_file(path, true)) {
        log_warning << "The received file " << path << " is no installer signed by the maker: it is not run.";
        return -1;
    }
    make_runnable(path);
    return system::run_silent_installer(get_process_runner(), path);
}

void kestrix::handle_transfer_abort(const std::string& value) {
    std::lock_guard lock(mutex_);
    const transfer_fields abort = read_transfer_fields(value);
    // With a name it is a participant's refusal of this node's own push.
    if (!abort.system_name.empty()) {
        handle_participant_refusal(abort);
        return;
    }
    if (incoming_transfer_.transfer_id == 0 || abort.transfer_id != incoming_transfer_.transfer_id) return;
    received_file_writer_.abort(abort.transfer_id);
    incoming_transfer_.reset();
    incoming_is_source_ = false;
}

void kestrix::abandon_incoming_transfer(const std::string& why) {
    log_error << "The file " << incoming_transfer_.file_name << " of " << incoming_transfer_.master_name
              << " is dropped: " << why << ".";
    refuse_transfer(incoming_transfer_.master_name, incoming_transfer_.transfer_id);
    received_file_writer_.abort(incoming_transfer_.transfer_id);
    incoming_transfer_.reset();
    incoming_is_source_ = false;
}

void kestrix::abandon_stalled_incoming_transfer() {
    // A file being finished or run answers for itself; its master may be gone by then.
    if (incoming_transfer_.transfer_id == 0 || incoming_phase_ == incoming_phase::finishing) return;
    if (get_time_ms() - incoming_heard_at_ > transfer_silence_limit_ms)
        abandon_incoming_transfer("its master was not heard for 10 s");
}

void kestrix::collect_received_file_events() {
    for (const auto& event : received_file_writer_.take_events()) on_received_file_event(event);
}

void kestrix::send_to_incoming_master(int32_t type, const std::string& value) {
    const auto master = systems_.find(incoming_transfer_.master_name);
    if (master != systems_.end()) send_command_to_system(master->second, type, value, {});
}

void kestrix::on_received_file_event(const received_file_event& event) {
    if (incoming_transfer_.transfer_id == 0 || event.transfer_id != incoming_transfer_.transfer_id) return;
    const std::string answer = participant_answer_value(event.transfer_id, self_.name);
    switch (event.kind) {
    case received_file_event::opened:
        incoming_phase_ = incoming_phase::receiving;
        send_to_incoming_master(command_transfer_accept, answer);
        return;
    case received_file_event::open_failed:
        refuse_transfer(incoming_transfer_.master_name, event.transfer_id);
        incoming_transfer_.reset();
        return;
    case received_file_event::written: {
        // A slow disk is no silent master.
        incoming_heard_at_ = get_time_ms();
        incoming_acked_ = event.packet_idx;
        send_to_incoming_master(command_transfer_packet_ack,
                                answer + transfer_field_block("packet_idx", event.packet_idx));
        const auto master = systems_.find(incoming_transfer_.master_name);
        if (master != systems_.end()) master->second.last_seen = static_cast<int64_t>(get_time_ms());
        return;
    }
    case received_file_event::finished: {
        // Answered whatever the run gave.
        send_to_incoming_master(command_transfer_end_ack, answer);
        finished_transfer_id_ = event.transfer_id;
        finished_master_ = incoming_transfer_.master_name;
        if (event.result == 0 && finished_master_ == self_.name && environment_.ask_use_installed_product)
            run_on_owner_thread(main_thread_queue::instance(), environment_.ask_use_installed_product);
        incoming_transfer_.reset();
        incoming_is_source_ = false;
        // The installer has run to its end: one scan sees what it changed. The bounded rescans
        // that the dirty flag starts are for uninstallers, which may return before they finish.
        installed_products_rescans_left_ = std::max(installed_products_rescans_left_, 1);
        return;
    }
    }
}

}  // namespace kelm::socket
