/*
 * Fills typed fields from XML element text. Each binder registers a handler with the tag reader;
 * the handler takes the text through read_field_text, converts it where the field needs that, and
 * assigns only on success, otherwise it logs the damage. Handlers hold references to the reader
 * and the field, so both must still exist whenever one runs.
 */
#include "kelm/socket/record_field_readers.h"

#include <charconv>
#include <optional>

#include "kelm/log.h"
#include "kelm/platform/json.h"
#include "kelm/string_utils.h"

namespace kelm::socket {
namespace {

template <typename type>
bool parse_integer(std::string_view text, type& value) {
    const std::string trimmed = string_utils::trim(text);
    if (trimmed.empty()) return false;
    type parsed{};
    const char* end = trimmed.data() + trimmed.size();
    const auto [stop, error] = std::from_chars(trimmed.data(), end, parsed);
    // from_chars does not treat trailing characters as an error: for "12a" it reads 12 and leaves
    // stop one short of end, so only the second test rejects it. A number too large for the type
    // sets error.
    if (error != std::errc() || stop != end) return false;
    value = parsed;
    return true;
}

std::optional<std::streampos> position_of(std::istream& stream) {
    if (!stream.good()) return std::nullopt;
    const std::streampos position = stream.tellg();
    if (position == std::streampos(-1)) return std::nullopt;
    return position;
}

}  // namespace

std::string printable_text(std::string_view text) {
    std::string shown(text.substr(0, shown_text_length));
    // Where char is signed, bytes from 0x80 up are negative and meet the first test; where it is
    // unsigned, the second catches them.
    for (char& c : shown)
        if (c < 0x20 || c > 0x7e) c = '?';
    return shown;
}

bool parse_decimal(std::string_view text, int64_t& value) {
    return parse_integer(text, value);
}

bool parse_decimal(std::string_view text, uint32_t& value) {
    return parse_integer(text, value);
}

bool parse_decimal(std::string_view text, int32_t& value) {
    return parse_integer(text, value);
}

bool parse_product_version_json(std::string_view text, product_version_info& version) {
    // The last argument turns parse exceptions off, so malformed text yields a discarded value;
    // well-formed text such as [1] still fails the object test.
    const nlohmann::json value = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded() || !value.is_object()) return false;
    product_version_info parsed;
    parsed.from_json(value);
    version = parsed;
    return true;
}

bool read_field_text(xml_tag_reader& reader, std::string& text) {
    std::istream& stream = reader.stream();
    xml_read_text(stream, text);
    const std::optional<std::streampos> before = position_of(stream);
    if (!before) return false;
    // Walks over whatever elements stand before the closing tag and stops in front of it.
    reader.parse();
    // Skipped child elements move the position past before, and a stream that is no longer good
    // gives nullopt; either way the comparison is false.
    return position_of(stream) == before;
}

bool is_next_tag(std::istream& stream, std::string_view tag) {
    const std::optional<std::streampos> start = position_of(stream);
    if (!start) return false;
    xml_tag_reader reader(stream);
    const bool found = reader.read_token() == tag;
    // Reading the tag may have run into the end of the stream, and seekg fails while failbit is
    // set, so the flags go first.
    stream.clear();
    stream.seekg(*start);
    return found;
}

void report_damaged_element(std::string_view record, std::string_view tag) {
    KELM_LOG_EVERY_MS(5000, log_warning) << record << " : skipped the damaged element <" << printable_text(tag) << ">";
}

void report_unknown_element(std::string_view record, std::string_view tag) {
    KELM_LOG_EVERY_MS(5000, log_warning) << record << " : skipped the unknown element <" << printable_text(tag) << ">";
}

void bind_text(xml_tag_reader& reader, std::string_view record, const std::string& tag, std::string& field) {
    reader.bind(tag, [&reader, record, tag, &field] {
        std::string text;
        if (read_field_text(reader, text))
            field = std::move(text);
        else
            report_damaged_element(record, tag);
    });
}

void bind_flag(xml_tag_reader& reader, std::string_view record, const std::string& tag, bool& field) {
    reader.bind(tag, [&reader, record, tag, &field] {
        std::string text;
        int64_t number = 0;
        // Text that is no integer, such as "true", counts as damage and keeps the old value; 0 and
        // -1 both clear the flag.
        if (read_field_text(reader, text) && parse_decimal(text, number))
            field = number > 0;
        else
            report_damaged_element(record, tag);
    });
}

void bind_version(xml_tag_reader& reader, std::string_view record, const std::string& tag,
                  product_version_info& field) {
    reader.bind(tag, [&reader, record, tag, &field] {
        std::string text;
        if (!read_field_text(reader, text) || !parse_product_version_json(text, field))
            report_damaged_element(record, tag);
    });
}

}  // namespace kelm::socket
