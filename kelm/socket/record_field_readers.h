#pragma once
// Field readers of the agent's records (the announcement, the configuration file) that never
// fail the stream. The element's text is read whole and converted; a value that does not convert,
// or an element that holds elements where a value belongs, leaves the field as it was, is
// skipped and is reported by a throttled WARNING naming the record and the tag. The fields after
// it are read as usual, so one damaged element never costs the rest of a peer's record.

#include <concepts>
#include <string>
#include <string_view>

#include "kelm/product_version_info.h"
#include "kelm/xml_tag_reader.h"

namespace kelm::socket {

// Text from a peer (a tag, a system name) as a log line shows it: no more than this many bytes,
// and no byte that could start a line of its own or pass for another text (each becomes '?').
inline constexpr size_t shown_text_length = 64;
std::string printable_text(std::string_view text);

// Decimal, white space around it allowed, nothing else; false, value unchanged, otherwise
// (also for a number outside the type's range, or a sign on an unsigned type).
bool parse_decimal(std::string_view text, int64_t& value);
bool parse_decimal(std::string_view text, uint32_t& value);
bool parse_decimal(std::string_view text, int32_t& value);

// A JSON object converted with product_version_info::from_json into a default record. False,
// version unchanged, for text that is no JSON object.
bool parse_product_version_json(std::string_view text, product_version_info& version);

// The element's decoded text. False when child elements stood in it (they are skipped) or the
// stream ended inside it.
bool read_field_text(xml_tag_reader& reader, std::string& text);

// Whether the next tag in the stream is the given one; the stream is left where it was.
bool is_next_tag(std::istream& stream, std::string_view tag);

// The throttled WARNING of a damaged or unknown element.
void report_damaged_element(std::string_view record, std::string_view tag);
void report_unknown_element(std::string_view record, std::string_view tag);

// Binders over the readers above; record names the record in the WARNING and must outlive the
// reader (a literal).
void bind_text(xml_tag_reader& reader, std::string_view record, const std::string& tag, std::string& field);
// True when the integer read is greater than 0.
void bind_flag(xml_tag_reader& reader, std::string_view record, const std::string& tag, bool& field);
// The version replaces the field.
void bind_version(xml_tag_reader& reader, std::string_view record, const std::string& tag,
                  product_version_info& field);

template <typename type>
    requires std::same_as<type, int64_t> || std::same_as<type, uint32_t> || std::same_as<type, int32_t>
void bind_number(xml_tag_reader& reader, std::string_view record, const std::string& tag, type& field) {
    reader.bind(tag, [&reader, record, tag, &field] {
        std::string text;
        if (!read_field_text(reader, text) || !parse_decimal(text, field)) report_damaged_element(record, tag);
    });
}

}  // namespace kelm::socket
