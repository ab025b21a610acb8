#include "kelm/socket/agent/file_transfer_values.h"

#include <charconv>
#include <sstream>

#include "kelm/log.h"
#include "kelm/socket/kestrix_command.h"
#include "kelm/xml_tag_reader.h"

namespace kelm::socket {
namespace {

constexpr const char* assertion_source = "kelm/socket/kestrix_impl";

// Whether the word is a decimal number; it is taken into the field only when the field can
// hold it.
template <typename number_type>
bool read_number_word(const std::string& word, number_type& number) {
    number_type parsed{};
    const char* last = word.data() + word.size();
    const auto [end, error] = std::from_chars(word.data(), last, parsed);
    if (end != last || (error != std::errc() && error != std::errc::result_out_of_range)) return false;
    if (error == std::errc()) number = parsed;
    return true;
}

// The number after the opening tag, then its closing tag. A word that is no number is taken as
// the closing tag, so that an empty field does not swallow the word after it.
template <typename number_type>
void read_number_field(std::istream& stream, const char* tag, const char* condition, number_type& number) {
    std::string word;
    stream >> word;
    if (read_number_word(word, number)) stream >> word;
    assert_handler(word == get_close_tag(tag), condition, assertion_source, __LINE__, nullptr);
}

}  // namespace

transfer_fields read_transfer_fields(const std::string& value) {
    transfer_fields fields;
    std::istringstream stream(value);
    std::string word;
    while (stream >> word) {
        if (word == "<transfer_id>")
            read_number_field(stream, "transfer_id", "token == \"</transfer_id>\"", fields.transfer_id);
        else if (word == "<packet_idx>")
            read_number_field(stream, "packet_idx", "token == \"</packet_idx>\"", fields.packet_idx);
        else if (word == "<file_size>")
            read_number_field(stream, "file_size", "token == \"</file_size>\"", fields.file_size);
        else if (word == "<master>")
            fields.master = string_utils::read_until_close_tag(stream, "</master>");
        else if (word == "<filename>")
            fields.filename = string_utils::read_until_close_tag(stream, "</filename>");
        else if (word == "<system_name>")
            fields.system_name = string_utils::read_until_close_tag(stream, "</system_name>");
    }
    return fields;
}

std::string transfer_field_block(const std::string& tag, const std::string& text) {
    return "<" + tag + ">\n" + text + "\n" + get_close_tag(tag) + "\n";
}

std::string transfer_field_block(const std::string& tag, int64_t number) {
    return transfer_field_block(tag, std::to_string(number));
}

std::string participant_answer_value(int32_t transfer_id, const std::string& system_name) {
    return transfer_field_block("transfer_id", transfer_id) + transfer_field_block("system_name", system_name);
}

bool is_safe_received_file_name(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || c == '/' || c == '\\') return false;
    }
    return true;
}

}  // namespace kelm::socket
