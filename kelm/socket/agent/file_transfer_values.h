#pragma once
// The values of the file-transfer commands (types 11 to 17): field blocks in the tagged text
// form, each the opening tag, a line feed, the field's text, a line feed, the closing tag and a
// line feed. Reading is lenient, as peers expect: unknown words are skipped and a field that is
// missing keeps its starting value. Also the check of a file name a peer offers, which must
// name one file inside the folder it is stored in.

#include <cstdint>
#include <string>

namespace kelm::socket {

// Every field a transfer value can carry, with the starting values of reading.
struct transfer_fields {
    int32_t transfer_id = 0;
    std::string master;
    std::string filename;
    std::string system_name;
    int32_t packet_idx = -1;
    int64_t file_size = 0;

    bool operator==(const transfer_fields&) const = default;
};

// Reads the fields the value holds. A number not followed by its closing tag, or a text without
// its closing line, is reported as a KELM_ASSERT failure and reading goes on.
transfer_fields read_transfer_fields(const std::string& value);

// One field block: "<" tag ">\n" text "\n</" tag ">\n".
std::string transfer_field_block(const std::string& tag, const std::string& text);
std::string transfer_field_block(const std::string& tag, int64_t number);
// The blocks "transfer_id" and "system_name": how a participant names itself in its answers.
std::string participant_answer_value(int32_t transfer_id, const std::string& system_name);

// Whether a name from a peer can be stored as it stands: not empty, not "." or "..", and without
// separators, control characters or ":" (a drive or a stream name elsewhere).
bool is_safe_received_file_name(const std::string& name);

}  // namespace kelm::socket
