#pragma once
// The state of one file transfer, as the master keeps its outgoing transfer and a participant
// its incoming one. The commands themselves are in kestrix_file_transfer.cpp.

#include <cstdint>
#include <map>
#include <string>

namespace kelm::socket {

// A participant's state on the master: offered, no answer yet.
inline constexpr int32_t participant_offered = -1;
// Accepted, nothing acknowledged yet; from there on the index of the last acknowledged packet,
// and the master's packet count once the participant has answered the end.
inline constexpr int32_t participant_accepted = 0;
// A participant that has not answered for this long, or a master not heard for this long, has
// left the transfer.
inline constexpr uint64_t transfer_silence_limit_ms = 10000;
// A participant's outcome once it has answered the end. The answer carries no result: a refused
// installer is answered as one that ran.
inline constexpr const char* received_outcome = "received (its own log says whether it installed)";

struct file_transfer_record {
    std::string master_name;  // incoming: from the offer
    std::string file_name;    // incoming: from the offer
    int32_t transfer_id = 0;  // 0: no transfer
    int32_t packet_count = 0; // outgoing: packets sent, the index of the next one
    int64_t byte_count = 0;   // incoming: bytes received
    std::map<std::string, int32_t> participants;  // outgoing: system name to its state
    std::map<std::string, uint64_t> answered_at;   // outgoing: when each participant answered last (ms)
    std::string status_text;  // outgoing: the progress the GUI shows

    void reset() { *this = file_transfer_record(); }
};

}  // namespace kelm::socket
