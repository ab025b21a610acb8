// File transfer, the master's side: the master offers a file to the selected systems, sends it in
// packets paced by its slowest participant and ends it. Every requested system is named in
// transfer_outcomes_; a participant that leaves, loses its link, gives the transfer up or stops
// answering for 10 s is dropped with a log line that names it, so that a push always ends.
// Commands 11 to 17; every answer travels over the answering node's own link to the master, and a
// node that is its own participant runs each command at once inside the sending call. The
// participant's side is in kestrix_file_receive.cpp.

#include <algorithm>
#include <cstdio>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "kelm/log.h"
#include "kelm/platform/memory.h"
#include "kelm/socket/agent/file_transfer_packets.h"
#include "kelm/socket/agent/file_transfer_values.h"
#include "kelm/socket/agent/kestrix.h"
#include "kelm/socket/agent/kestrix_command_type.h"
#include "kelm/socket/kestrix_command.h"
#include "kelm/socket/record_field_readers.h"
#include "kelm/socket/tcp_client.h"
#include "kelm/string_utils.h"
#include "kelm/timing/clock.h"

namespace kelm::socket {
namespace {

constexpr uint64_t end_repeat_period_ms = 1000;

// At random rather than counted from 1: a command left over from an earlier run of the master
// must not match a new transfer.
int32_t new_transfer_id() {
    std::random_device source;
    return std::uniform_int_distribution<int32_t>(1, std::numeric_limits<int32_t>::max())(source);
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
    if (participant == outgoing.participants.end()) return nullptr;
    outgoing.answered_at[answer.system_name] = get_time_ms();
    return &participant->second;
}

void send_to_participants(kestrix& agent, int32_t type, const std::string& value) {
    for (const auto& [name, state] : agent.outgoing_transfer_.participants) {
        const auto system = agent.systems_.find(name);
        if (system != agent.systems_.end()) agent.send_command_to_system(system->second, type, value, {});
    }
}

// A peer's link that is down: what is queued on it meanwhile is lost. The node's own record has
// no link.
bool is_link_down(const system_info& system) { return system.client && !system.client->is_connected(); }

std::string outcomes_text(const std::map<std::string, std::string>& outcomes) {
    std::string text;
    for (const auto& [name, outcome] : outcomes) text += (text.empty() ? "" : ", ") + name + " " + outcome;
    return text;
}

}  // namespace

void kestrix::start_file_transfer() {
    std::lock_guard lock(mutex_);
    transfer_input_.clear();
    transfer_input_.close();
    const std::string file_name = get_file_name(transfer_file_path_);
    if (!is_safe_received_file_name(file_name)) {
        // Every participant would refuse it: say so here rather than push to no one.
        log_error << "The file " << printable_text(transfer_file_path_)
                  << " is not transferred: its name holds a control character or is no file name.";
        return;
    }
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
    transfer_outcomes_.clear();
    const std::string value = transfer_id_block(outgoing_transfer_.transfer_id) +
                              transfer_field_block("master", self_.name) +
                              transfer_field_block("filename", file_name);
    for (const auto& name : settings_.selected_systems) {
        const auto system = systems_.find(name);
        if (system == systems_.end() || is_link_down(system->second)) {
            log_error << "The file transfer cannot reach " << name
                      << ": it has no working link now.";
            transfer_outcomes_[name] = "not reached";
            continue;
        }
        transfer_outcomes_[name] = "offered";
        outgoing_transfer_.participants[name] = participant_offered;
        outgoing_transfer_.answered_at[name] = get_time_ms();
        send_command_to_system(system->second, command_transfer_offer, value, {});
    }
}

void kestrix::cancel_file_transfer() {
    std::lock_guard lock(mutex_);
    if (!transfer_running_) return;
    send_to_participants(*this, command_transfer_abort, transfer_id_block(outgoing_transfer_.transfer_id));
    for (const auto& [name, state] : outgoing_transfer_.participants) transfer_outcomes_[name] = "cancelled";
    end_outgoing_transfer();
    gui_dirty_ = true;
}

void kestrix::end_outgoing_transfer() {
    if (!transfer_outcomes_.empty())
        log_info << "The file transfer of " << transfer_file_path_ << " has ended: " << outcomes_text(transfer_outcomes_);
    transfer_input_.close();
    transfer_input_.clear();
    outgoing_transfer_.reset();
    transfer_running_ = false;
    // The file's packets passed through the heap; the next push may be days off.
    platform::return_freed_memory();
}

void kestrix::file_transfer_step() {
    std::lock_guard lock(mutex_);
    collect_received_file_events();
    abandon_stalled_incoming_transfer();
    if (!transfer_running_) return;
    file_transfer_worker();
    gui_dirty_ = true;
}

void kestrix::file_transfer_worker() {
    std::lock_guard lock(mutex_);
    drop_stalled_participants();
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

void kestrix::drop_stalled_participants() {
    const uint64_t now = get_time_ms();
    std::vector<std::pair<std::string, std::string>> leaving;
    for (const auto& [name, state] : outgoing_transfer_.participants) {
        if (state >= outgoing_transfer_.packet_count) continue;  // finished, or waits for the master
        const auto system = systems_.find(name);
        if (system == systems_.end())
            leaving.emplace_back(name, "it is no longer known");
        else if (is_link_down(system->second))
            leaving.emplace_back(name, "its link dropped");
        else if (now - outgoing_transfer_.answered_at[name] > transfer_silence_limit_ms)
            leaving.emplace_back(name, "it made no progress for 10 s");
    }
    for (const auto& [name, why] : leaving) drop_participant(name, why);
}

void kestrix::drop_participant(const std::string& name, const std::string& why) {
    log_error << "A client has been disconnected during file transfer. " << name << ": "
              << why << ".";
    transfer_outcomes_[name] = "dropped: " + why;
    const auto system = systems_.find(name);
    // So that it removes its partial file, when it can still hear it.
    if (system != systems_.end())
        send_command_to_system(system->second, command_transfer_abort, transfer_id_block(outgoing_transfer_.transfer_id),
                               {});
    outgoing_transfer_.participants.erase(name);
    outgoing_transfer_.answered_at.erase(name);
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
        // Encoded once, the same text for every link; the last link takes it over.
        std::string text = kestrix_command::serialize(command_transfer_packet, value, *packet);
        std::vector<const system_info*> links;
        for (const auto& [name, state] : outgoing_transfer_.participants) {
            const auto system = systems_.find(name);
            if (system != systems_.end()) links.push_back(&system->second);
        }
        for (size_t link = 0; link < links.size(); ++link)
            execute_serialized_command(*links[link], link + 1 == links.size() ? std::move(text) : text);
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

void kestrix::handle_transfer_accept(const std::string& value) {
    std::lock_guard lock(mutex_);
    const transfer_fields accept = read_transfer_fields(value);
    if (int32_t* state = find_participant(outgoing_transfer_, accept)) {
        *state = std::max(*state, participant_accepted);
        transfer_outcomes_[accept.system_name] = "receiving";
    }
}

void kestrix::handle_transfer_packet_ack(const std::string& value) {
    std::lock_guard lock(mutex_);
    const transfer_fields ack = read_transfer_fields(value);
    int32_t* state = find_participant(outgoing_transfer_, ack);
    if (!state || ack.packet_idx < 0) return;
    // Never back: a participant that is still running the file acknowledges its last packet again.
    *state = std::max(*state, ack.packet_idx);
    const auto system = systems_.find(ack.system_name);
    if (system != systems_.end()) system->second.last_seen = static_cast<int64_t>(get_time_ms());
}

void kestrix::handle_transfer_end_ack(const std::string& value) {
    std::lock_guard lock(mutex_);
    const transfer_fields end = read_transfer_fields(value);
    if (int32_t* state = find_participant(outgoing_transfer_, end)) {
        *state = outgoing_transfer_.packet_count;
        // The answer comes whether the file ran or was refused there: it says no more than that.
        transfer_outcomes_[end.system_name] = received_outcome;
    }
}

void kestrix::handle_participant_refusal(const transfer_fields& refusal) {
    const int32_t* state = find_participant(outgoing_transfer_, refusal);
    if (!state) return;
    const std::string name = refusal.system_name;
    if (*state == participant_offered) {
        log_error << "The file transfer was refused by " << name
                  << ": it receives another file, or cannot store this one.";
        transfer_outcomes_[name] = "refused";
        outgoing_transfer_.participants.erase(name);
        outgoing_transfer_.answered_at.erase(name);
        return;
    }
    drop_participant(name, "it gave the transfer up");
}

}  // namespace kelm::socket
