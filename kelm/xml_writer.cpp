/*
 * Writes a value between an opening and a closing tag line. Text is escaped so that xml_read_text
 * gets it back whole: a raw "<" would end the value early and a raw newline would be dropped.
 */
#include "kelm/xml_writer.h"

namespace kelm {

std::ostream& write_xml_escaped(std::ostream& stream, std::string_view text) {
    size_t plain_start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char* entity = nullptr;
        switch (text[i]) {
            case '<': entity = "&lt;"; break;
            case '&': entity = "&amp;"; break;
            case '\n': entity = "&#xA;"; break;
            default: continue;
        }
        // For "a<b", i = 1 writes "a" and then "&lt;"; the write after the loop adds "b".
        stream.write(text.data() + plain_start, static_cast<std::streamsize>(i - plain_start));
        stream << entity;
        plain_start = i + 1;
    }
    return stream.write(text.data() + plain_start, static_cast<std::streamsize>(text.size() - plain_start));
}

std::ostream& write_xml_open_tag(std::ostream& stream, std::string_view tag) {
    return stream << '<' << tag << ">\n";
}

std::ostream& write_xml_close_tag(std::ostream& stream, std::string_view tag) {
    return stream << "\n</" << tag << ">\n";
}

std::ostream& write_xml_tag(std::ostream& stream, std::string_view tag, double value) {
    // The digits written follow the precision set on the stream.
    write_xml_open_tag(stream, tag) << value;
    return write_xml_close_tag(stream, tag);
}

std::ostream& write_xml_tag(std::ostream& stream, std::string_view tag, std::string_view value) {
    write_xml_escaped(write_xml_open_tag(stream, tag), value);
    return write_xml_close_tag(stream, tag);
}

}  // namespace kelm
