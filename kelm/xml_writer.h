#pragma once
// Writers of the tagged text form: one element is "<tag>\n", the value, "\n", "</tag>\n".
// Text values are escaped so that they never hold "<" or a newline, which keeps every element
// at exactly three lines. Readers are in xml_tag_reader.h.

#include <concepts>
#include <cstdint>
#include <ostream>
#include <string_view>
#include <type_traits>
#include <vector>

namespace kelm {

// The integer types that the form writes and reads in decimal (not bool, not the char types).
template <typename type>
concept xml_integer = std::integral<type> && !std::same_as<type, bool> && sizeof(type) >= 2 &&
                      !std::same_as<type, wchar_t> && !std::same_as<type, char16_t> &&
                      !std::same_as<type, char32_t>;

// A nested record's writer: called with the stream, writes the record's whole text, ending with
// its own newline.
template <typename callable>
concept xml_record_writer = std::invocable<callable&, std::ostream&>;

// "<" as "&lt;", "&" as "&amp;", a newline as "&#xA;"; every other byte unchanged.
std::ostream& write_xml_escaped(std::ostream& stream, std::string_view text);

// The lines around a value: "<tag>\n" before it, "\n</tag>\n" after it.
std::ostream& write_xml_open_tag(std::ostream& stream, std::string_view tag);
std::ostream& write_xml_close_tag(std::ostream& stream, std::string_view tag);

// Decimal, "-" before negative numbers.
template <xml_integer type>
std::ostream& write_xml_tag(std::ostream& stream, std::string_view tag, type value) {
    write_xml_open_tag(stream, tag) << value;
    return write_xml_close_tag(stream, tag);
}

// In the stream's current floating-point format (six significant digits unless the caller set
// another precision).
std::ostream& write_xml_tag(std::ostream& stream, std::string_view tag, double value);

// Escaped text.
std::ostream& write_xml_tag(std::ostream& stream, std::string_view tag, std::string_view value);

// "1" or "0". A template so that a pointer (a text literal) never converts to bool here.
template <typename type>
    requires std::same_as<type, bool>
std::ostream& write_xml_tag(std::ostream& stream, std::string_view tag, type value) {
    write_xml_open_tag(stream, tag) << (value ? '1' : '0');
    return write_xml_close_tag(stream, tag);
}

// A nested record: its writer runs between the tag lines, so an empty line precedes the
// closing tag.
template <xml_record_writer writer>
std::ostream& write_xml_tag(std::ostream& stream, std::string_view tag, writer&& write_record) {
    write_xml_open_tag(stream, tag);
    write_record(stream);
    return write_xml_close_tag(stream, tag);
}

// A record's own element: "<tag>\n", the fields (each ending with its own newline), "</tag>\n";
// no empty line before the closing tag, unlike a nested record written by write_xml_tag.
template <xml_record_writer writer>
std::ostream& write_xml_record(std::ostream& stream, std::string_view tag, writer&& write_fields) {
    write_xml_open_tag(stream, tag);
    write_fields(stream);
    return stream << "</" << tag << ">\n";
}

// One element per entry, all with the same tag; nothing for an empty list.
template <xml_integer type>
std::ostream& write_xml_tag(std::ostream& stream, std::string_view tag, const std::vector<type>& values) {
    for (const type value : values) write_xml_tag(stream, tag, value);
    return stream;
}

}  // namespace kelm
