#pragma once
// Readers of the tagged text form: the record reader xml_tag_reader, which dispatches the
// elements of one level to handlers bound per tag and skips the elements it has no handler for,
// and the value readers it is built on. The form looks like XML but is not parsed as XML: tags
// are found by "<" and ">" alone. Writers are in xml_writer.h.
//
// The input stream must report and restore its position (string and file streams do). A value
// that cannot be read puts the stream into its failed state, which stops every reader at once;
// fields read until then keep their new values, the others their old ones.

#include <cstdint>
#include <functional>
#include <istream>
#include <map>
#include <string>
#include <vector>

#include "kelm/xml_writer.h"

namespace kelm {

// Elements nested deeper than this stop the reading: the stream is failed and a line is logged.
// Texts come from peers, and an unknown element is skipped by walking its children.
inline constexpr int32_t max_xml_depth = 128;

class xml_tag_reader {
public:
    // Reads one value from the stream, positioned right after the element's opening tag.
    using handler = std::function<void()>;
    // A record's own routine that binds every field of the record to the reader.
    using binder = std::function<void(xml_tag_reader&)>;
    // Told the tag of an element that has no handler, before the element is skipped.
    using unknown_handler = std::function<void(const std::string& tag)>;

    // The stream is borrowed: it must outlive the reader.
    explicit xml_tag_reader(std::istream& stream);
    // Runs the handlers still bound (parse_pending), so bound fields still read their elements.
    ~xml_tag_reader();
    xml_tag_reader(const xml_tag_reader&) = delete;
    xml_tag_reader& operator=(const xml_tag_reader&) = delete;

    std::istream& stream() { return stream_; }

    // Binding a tag again replaces its handler.
    // Integers: white space skipped, a decimal number read into the variable.
    template <xml_integer type>
    void bind(const std::string& tag, type& variable) {
        handlers_[tag] = [this, &variable] { stream_ >> variable; };
    }
    // Lists of integers: each element appends one number.
    template <xml_integer type>
    void bind(const std::string& tag, std::vector<type>& list) {
        handlers_[tag] = [this, &list] {
            type value{};
            stream_ >> value;
            list.push_back(value);
        };
    }
    void bind(const std::string& tag, double& variable);
    // Decoded text (xml_read_text), replacing the old value.
    void bind(const std::string& tag, std::string& variable);
    // True when the number read is greater than 0 ("0", "-1" and an unreadable value are false).
    void bind(const std::string& tag, bool& variable);
    void bind(const std::string& tag, handler read_value);
    // For the level read next, like the handlers bound with it; without one, unknown elements
    // are skipped silently.
    void on_unknown(unknown_handler report);

    // Reads one element whose tag must be the given one, after bind_fields has bound the
    // record's fields. Any other tag: false, and the stream is left where it was.
    bool read_element(const std::string& tag, const binder& bind_fields);

    // Reads the elements of one level, calling the handler of each element's tag, up to the
    // closing tag of the enclosing element, which stays in the stream. The bound handlers are
    // used up: handlers bound meanwhile read the children of the element being read.
    void parse();
    // parse() when handlers are bound, then forgets them; otherwise nothing.
    void parse_pending();

    // The next tag without its angle brackets ("id", "/id"); what comes before its "<" is
    // dropped. At the end of the stream, what was read so far.
    std::string read_token();
    void skip_tag();

private:
    void skip_closing_tag();

    std::istream& stream_;
    std::map<std::string, handler, std::less<>> handlers_;
    unknown_handler unknown_;
};

// Reads the value text at the current position up to the next "<" (left in the stream),
// decoding "&lt;", "&amp;" and "&#xA;"; raw newlines are dropped, any other "&" is kept.
// The text is emptied first.
void xml_read_text(std::istream& stream, std::string& text);

namespace string_utils {

// A raw multi-line value: skips the newline after the opening tag, then joins the lines up to
// the first line equal to close_tag ("</value>") with single newlines. Not unescaped. A missing
// close tag is reported as an assertion; what was read is returned.
std::string read_until_close_tag(std::istream& stream, const std::string& close_tag);

}  // namespace string_utils
}  // namespace kelm
