// File transfer: the master offers a file to the selected systems, sends it in packets paced by
// its slowest participant and ends it; each participant stores it in "Imported Files" and runs it
// when it is an installer signed by the maker. Commands 11 to 17; every answer travels over the
// answering node's own link to the master, and a node that is its own participant runs each
// command at once inside the sending call.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <random>

#include "kelm/log.h"
#include "kelm/main_thread_queue.h"
#include "kelm/socket/agent/file_transfer_packets.h"
#include "kelm/socket/agent/file_transfer_values.h"
#include "kelm/socket/agent/kestrix.h"
#include "kelm/socket/agent/kestrix_command_type.h"
#include "kelm/socket/installer_file.h"
#include "kelm/socket/kestrix_command.h"
#include "kelm/string_utils.h"
#include "kelm/system/file_operations.h"
#include "kelm/system/process_runner.h"
#include "kelm/system/system_folders.h"
#include "kelm/timing/clock.h"

namespace kelm::socket {
namespace {

constexpr const char* imported_files_folder = "Imported Files";
constexpr uint64_t receive_buffer_size = 6348800;
constexpr uint64_t end_repeat_period_ms = 1000;

// At random rather than counted from 1: a command left over from an earlier run of the master
// must not match a new transfer.
int32_t new_transfer_id() {
    std::random_device source;
    return std::uniform_int_distribution<int32_t>(1, std::numeric_limits<int32_t>::max())(source);
}

std::string imported_files_directory() { return system::get_current_directory() + "/" + imported_files_folder; }

std::string received_file_path(const std::string& file_name) {
    return imported_files_directory() + "/" + get_file_name(file_name);
}

std::string progress_text(uint64_t position, uint64_t size) {
    char percent[32];
    std::snprintf(percent, sizeof percent, "%.0f", static_cast<double>(position) / static_cast<double>(size) * 100.0);
    return std::string("Transfer in progress : ") + percent + "%";
}

std::string transfer_id_block(int32_t transfer_id) { return transfer_field_block("transfer_id", transfer_id); }

// The participant that the answer names, when it answers the running transfer.
int32_t* find_participant(file_transfer_record& outgoing, const transfer_fields& answer) {
    if (outgoing.transfer_id == 0 || answer.transfer_id != outgoing.transfer_id) return nullptr;
    const auto participant = outgoing.participants.find(answer.system_name);
    return participant == outgoing.participants.end() ? nullptr : &participant->second;
}

void send_to_participants(kestrix& agent, int32_t type, const std::string& value) {
    for (const auto& [name, state] : agent.outgoing_transfer_.participants) {
        const auto system = agent.systems_.find(name);
        if (system != agent.systems_.end()) agent.send_command_to_system(system->second, type, value, {});
    }
}

void drop_disconnected_participants(file_transfer_record& outgoing, const kestrix::system_table& systems) {
    for (auto participant = outgoing.participants.begin(); participant != outgoing.participants.end();) {
        if (systems.count(participant->first)) {
            ++participant;
            continue;
        }
        log_error << "A client has been disconnected during file transfer.";
        participant = outgoing.participants.erase(participant);
    }
}

// A received file carries no permission to run; an installer needs one here.
void make_runnable(const std::string& path) {
    std::error_code error;
    std::filesystem::permissions(path, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add, error);
}

}  // namespace

void kestrix::start_file_transfer() {
    std::lock_guard lock(mutex_);
    transfer_input_.clear();
    transfer_input_.close();
    transfer_input_.open(transfer_file_path_);
    if (!transfer_input_.is_open()) return;
    if (transfer_input_.size() == 0) {
        // Nothing would ever be sent, and the progress would be a division by zero.
        log_warning << "The file " << transfer_file_path_ << " is empty: it is not transferred.";
        transfer_input_.close();
        return;
    }
    transfer_running_ = true;
    transfer_end_sent_at_.reset();
    outgoing_transfer_.reset();
    outgoing_transfer_.transfer_id = new_transfer_id();
    const std::string value = transfer_id_block(outgoing_transfer_.transfer_id) +
                              transfer_field_block("master", self_.name) +
                              transfer_field_block("filename", get_file_name(transfer_file_path_));
    for (const auto& name : settings_.selected_systems) {
        const auto system = systems_.find(name);
        if (system == systems_.end()) continue;
        outgoing_transfer_.participants[name] = participant_offered;
        send_command_to_system(system->second, command_transfer_offer, value, {});
    }
}

void kestrix::cancel_file_transfer() {
    std::lock_guard lock(mutex_);
    if (!transfer_running_) return;
    send_to_participants(*this, command_transfer_abort, transfer_id_block(outgoing_transfer_.transfer_id));
    end_outgoing_transfer();
    gui_dirty_ = true;
}

void kestrix::end_outgoing_transfer() {
    transfer_input_.close();
    transfer_input_.clear();
    outgoing_transfer_.reset();
    transfer_running_ = false;
}

void kestrix::file_transfer_worker() {
    std::lock_guard lock(mutex_);
    drop_disconnected_participants(outgoing_transfer_, systems_);
    int32_t lowest = outgoing_transfer_.packet_count;
    for (const auto& [name, state] : outgoing_transfer_.participants) lowest = std::min(lowest, state);
    if (!transfer_input_.is_open() || transfer_input_.eof()) {
        if (lowest == outgoing_transfer_.packet_count) {
            end_outgoing_transfer();
            return;
        }
        outgoing_transfer_.status_text = "Installing.";
        send_transfer_end();
    } else if (lowest < 0) {
        outgoing_transfer_.status_text = "Initializing transfer.";
    } else {
        send_transfer_packets(lowest);
    }
}

void kestrix::send_transfer_packets(int32_t lowest_state) {
    while (outgoing_transfer_.packet_count - lowest_state <= transfer_window && !transfer_input_.eof()) {
        const std::optional<std::string_view> packet = read_transfer_packet();
        if (!packet) {
            // The same read would fail at every step.
            log_error << "Reading " << transfer_file_path_ << " failed: the file transfer is cancelled.";
            cancel_file_transfer();
            return;
        }
        outgoing_transfer_.status_text = progress_text(transfer_input_.tellg(), transfer_input_.size());
        if (packet->empty()) return;
        const std::string value = transfer_id_block(outgoing_transfer_.transfer_id) +
                                  transfer_field_block("packet_idx", outgoing_transfer_.packet_count++);
        // Encoded once, the same text for every link.
        const std::string text = kestrix_command::serialize(command_transfer_packet, value, std::string(*packet));
        for (const auto& [name, state] : outgoing_transfer_.participants) {
            const auto system = systems_.find(name);
            if (system != systems_.end()) execute_serialized_command(system->second, text);
        }
    }
}

std::optional<std::string_view> kestrix::read_transfer_packet() {
    if (transfer_read_buffer_.empty()) transfer_read_buffer_.resize(transfer_packet_size);
    const uint64_t start = transfer_input_.tellg();
    const uint64_t left = transfer_input_.size() - std::min(start, transfer_input_.size());
    transfer_input_.read_file(transfer_read_buffer_.data(), transfer_packet_size);
    // Fewer bytes than the file had left: a read error, or a file cut short since it was opened.
    if (transfer_input_.gcount() < std::min<uint64_t>(transfer_packet_size, left)) return std::nullopt;
    const std::string_view bytes(transfer_read_buffer_.data(), static_cast<size_t>(transfer_input_.gcount()));
    const size_t length = packet_length_before_delimiter(bytes, default_delimiter);
    if (length < bytes.size()) {
        // The rest begins the next packet.
        transfer_input_.clear();
        transfer_input_.seekg(start + length);
    }
    return bytes.substr(0, length);
}

void kestrix::send_transfer_end() {
    // Once per second: at every step it would flood the link of a participant still busy writing.
    const uint64_t now = get_time_ms();
    if (transfer_end_sent_at_ && now - *transfer_end_sent_at_ < end_repeat_period_ms) return;
    transfer_end_sent_at_ = now;
    send_to_participants(*this, command_transfer_end,
                         transfer_id_block(outgoing_transfer_.transfer_id) +
                             transfer_field_block("file_size", static_cast<int64_t>(transfer_input_.size())));
}

bool kestrix::execute_transfer_command(int32_t type, const std::string& value, const std::string& bin) {
    switch (type) {
    case command_transfer_offer: handle_transfer_offer(value); return true;
    case command_transfer_accept: handle_transfer_accept(value); return true;
    case command_transfer_packet: handle_transfer_packet(value, bin); return true;
    case command_transfer_packet_ack: handle_transfer_packet_ack(value); return true;
    case command_transfer_end: handle_transfer_end(value); return true;
    case command_transfer_end_ack: handle_transfer_end_ack(value); return true;
    case command_transfer_abort: handle_transfer_abort(value); return true;
    default: return false;
    }
}

bool kestrix::is_allowed_transfer_sender(int32_t type, const std::string& value, const std::string& address) {
    std::string sender;
    switch (type) {
    case command_transfer_offer: sender = read_transfer_fields(value).master; break;
    case command_transfer_packet:
    case command_transfer_end:
    case command_transfer_abort: sender = incoming_transfer_.master_name; break;
    case command_transfer_accept:
    case command_transfer_packet_ack:
    case command_transfer_end_ack: sender = read_transfer_fields(value).system_name; break;
    default: return true;
    }
    const auto system = systems_.find(sender);
    if (!sender.empty() && system != systems_.end() && system->second.ip == address) return true;
    static log_throttle refused(5000);
    if (refused.pass())
        log_warning.repeated() << "Refused the file-transfer command " << type << " of " << address
                               << ", which is not the system it speaks for";
    return false;
}

void kestrix::handle_transfer_offer(const std::string& value) {
    std::lock_guard lock(mutex_);
    incoming_transfer_.reset();
    incoming_is_source_ = false;
    const transfer_fields offer = read_transfer_fields(value);
    if (offer.transfer_id == 0 || offer.master.empty() || !systems_.count(offer.master)) return;
    const std::string name = get_file_name(offer.filename);
    if (!is_safe_received_file_name(name)) {
        log_warning << "Refused a file offered by " << offer.master << ": its name is no plain file name.";
        return;
    }
    incoming_transfer_.transfer_id = offer.transfer_id;
    incoming_transfer_.master_name = offer.master;
    incoming_transfer_.file_name = offer.filename;
    transfer_output_.clear();
    transfer_output_.close();  // the file of an earlier transfer stays as far as it was written
    system::make_directories(imported_files_directory());
    const std::string path = received_file_path(offer.filename);
    // Opening the master's own source file for writing would empty it before it is read.
    incoming_is_source_ = offer.master == self_.name && system::is_same_file(path, transfer_file_path_);
    if (!incoming_is_source_) {
        transfer_output_.open(path, 0, system::file_flag_no_buffering);
        if (!transfer_output_.is_open()) return;
        transfer_output_.set_buffer_size(receive_buffer_size);
    }
    send_command_to_system(systems_.find(offer.master)->second, command_transfer_accept,
                           transfer_id_block(offer.transfer_id) + transfer_field_block("system_name", self_.name), {});
}

void kestrix::handle_transfer_packet(const std::string& value, const std::string& bin) {
    std::lock_guard lock(mutex_);
    const transfer_fields packet = read_transfer_fields(value);
    if (incoming_transfer_.transfer_id == 0 || packet.transfer_id != incoming_transfer_.transfer_id ||
        packet.packet_idx < 0 || bin.empty() || !(incoming_is_source_ || transfer_output_.is_open()))
        return;
    // A failed write leaves the stream failed; the end finds it so. The count goes on, so that
    // the end is still answered.
    if (!incoming_is_source_) transfer_output_.write_file(bin.data(), bin.size());
    incoming_transfer_.byte_count += static_cast<int64_t>(bin.size());
    const auto master = systems_.find(incoming_transfer_.master_name);
    if (master == systems_.end()) return;
    send_command_to_system(master->second, command_transfer_packet_ack,
                           transfer_id_block(packet.transfer_id) + transfer_field_block("system_name", self_.name) +
                               transfer_field_block("packet_idx", packet.packet_idx),
                           {});
    master->second.last_seen = static_cast<int64_t>(get_time_ms());
}

void kestrix::handle_transfer_end(const std::string& value) {
    std::lock_guard lock(mutex_);
    const transfer_fields end = read_transfer_fields(value);
    if (incoming_transfer_.transfer_id == 0 || end.transfer_id != incoming_transfer_.transfer_id ||
        end.file_size != incoming_transfer_.byte_count)
        return;
    const int32_t result = install_received_file(received_file_path(incoming_transfer_.file_name));
    const std::string master_name = incoming_transfer_.master_name;
    const auto master = systems_.find(master_name);
    if (master != systems_.end())
        send_command_to_system(master->second, command_transfer_end_ack,
                               transfer_id_block(end.transfer_id) + transfer_field_block("system_name", self_.name),
                               {});
    if (result == 0 && master_name == self_.name && environment_.ask_use_installed_product)
        run_on_owner_thread(main_thread_queue::instance(), environment_.ask_use_installed_product);
    incoming_transfer_.reset();
    incoming_is_source_ = false;
    installed_products_dirty_ = true;
}

int32_t kestrix::install_received_file(const std::string& path) {
    if (!incoming_is_source_) {
        transfer_output_.set_file_size(static_cast<uint64_t>(incoming_transfer_.byte_count));
        transfer_output_.close();
        const bool written = transfer_output_.good();
        transfer_output_.clear();
        if (!written) {
            log_error << "The received file " << path << " could not be written whole: it is deleted, not run.";
            system::delete_file(path);
            return -1;
        }
    }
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
    if (incoming_transfer_.transfer_id == 0 || abort.transfer_id != incoming_transfer_.transfer_id) return;
    transfer_output_.close();
    transfer_output_.clear();
    if (!incoming_is_source_) system::delete_file(received_file_path(incoming_transfer_.file_name));
    incoming_transfer_.reset();
    incoming_is_source_ = false;
}

void kestrix::handle_transfer_accept(const std::string& value) {
    std::lock_guard lock(mutex_);
    if (int32_t* state = find_participant(outgoing_transfer_, read_transfer_fields(value)))
        *state = participant_accepted;
}

void kestrix::handle_transfer_packet_ack(const std::string& value) {
    std::lock_guard lock(mutex_);
    const transfer_fields ack = read_transfer_fields(value);
    int32_t* state = find_participant(outgoing_transfer_, ack);
    if (!state || ack.packet_idx < 0) return;
    *state = ack.packet_idx;
    const auto system = systems_.find(ack.system_name);
    if (system != systems_.end()) system->second.last_seen = static_cast<int64_t>(get_time_ms());
}

void kestrix::handle_transfer_end_ack(const std::string& value) {
    std::lock_guard lock(mutex_);
    if (int32_t* state = find_participant(outgoing_transfer_, read_transfer_fields(value)))
        *state = outgoing_transfer_.packet_count;
}

}  // namespace kelm::socket
