/*
 * Turns events into tagged text and back. Writing uses the short form, while reading peeks at the
 * first word and chooses between a tag reader for the short form and a word-by-word reader for the
 * long one. Both readers bind tags to the fields of the caller's event and fill them in place, so
 * a field whose tag is absent keeps its value. Nested undo and redo events go through the same
 * public functions again, and a depth counter per thread limits that recursion when reading.
 */
#include "kelm/gl/ui/velg/event_xml.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>

#include "kelm/gl/ui/velg/widget_state_text.h"
#include "kelm/key_modifier_state.h"
#include "kelm/log.h"
#include "kelm/xml_tag_reader.h"
#include "kelm/xml_writer.h"

namespace kelm::velg {
namespace {

using state_text::peek_word;

constexpr const char* short_form_tag = "velg_event_v2";
constexpr const char* short_form_open = "<velg_event_v2>";
constexpr const char* long_form_open = "<velg_event>";
constexpr const char* long_form_close = "</velg_event>";

// Nesting of events being read on this thread; the long form has no tag reader to bound it.
thread_local int32_t read_depth = 0;

// Counts one level for as long as a read_event_xml call lasts, early returns included. The count
// is raised before it is tested, so max_xml_depth nested reads are accepted and the next one is
// refused.
class read_depth_guard {
public:
    read_depth_guard() { ++read_depth; }
    ~read_depth_guard() { --read_depth; }
    read_depth_guard(const read_depth_guard&) = delete;
    read_depth_guard& operator=(const read_depth_guard&) = delete;
    bool is_too_deep() const { return read_depth > max_xml_depth; }
};

void write_nested(std::ostream& stream, const char* tag, const event& nested) {
    write_xml_tag(stream, tag, [&nested](std::ostream& s) { write_event_xml(s, nested); });
}

// A double as the writer writes it, "inf", "-inf" and "nan" included (a plain stream read stops
// at those and fails every later field). Unreadable text fails the stream, as a stream read does.
void read_double(std::istream& stream, double& value) {
    std::string text;
    stream >> std::ws;
    // Collects characters up to a blank, the end of the input or the next tag. The "<" is only
    // peeked at, so the closing tag stays on the stream for the caller.
    while (stream.good()) {
        const int next = stream.peek();
        if (next == std::char_traits<char>::eof() || std::isspace(next) || next == '<') break;
        text += static_cast<char>(stream.get());
        // Bounds what unreadable input can pile up: the loop ends once the 65th character is in.
        if (text.size() > 64) break;
    }
    double parsed = 0.0;
    // The whole text must be a number: "1.5" is taken, while "1.5x" stops before its end and
    // fails. On failure the caller's value is left as it was.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        stream.setstate(std::ios::failbit);
        return;
    }
    value = parsed;
}

// An event that exists already is kept and read into, so its fields without a tag in the text keep
// their values.
std::unique_ptr<event>& ensure_nested(std::unique_ptr<event>& nested) {
    if (!nested) nested = std::make_unique<event>();
    return nested;
}

void bind_short_form(xml_tag_reader& reader, event& e) {
    std::istream& stream = reader.stream();
    // Doubles take this route instead of a plain bind, so that "inf" and "nan" can be read back.
    const auto number = [&reader, &stream](const char* tag, double& field) {
        reader.bind(tag, [&stream, &field] { read_double(stream, field); });
    };
    // Text values drop every raw newline: the writer adds one after the open tag and one before
    // the close tag, and writes a newline inside the text as "&#xA;", so a string reads back
    // exactly as it was written.
    reader.bind("type", e.type);
    reader.bind("id", e.id);
    reader.bind("s_id", e.string_id);
    reader.bind("c_id", e.caller_id);
    reader.bind("cs_id", e.caller_string_id);
    reader.bind("v_type", e.value_type);
    number("d", e.d_value);
    reader.bind("i", e.i_value);
    reader.bind("b", e.b_value);
    reader.bind("s", e.s_value);
    reader.bind("lv", e.l_value);
    reader.bind("lvid", e.l_value_ids);
    reader.bind("eet", e.external_trigger);
    reader.bind("ct", e.cue_trigger);
    reader.bind("nru", e.need_remote_update);
    number("ad", e.a_data);
    number("bd", e.b_data);
    number("cd", e.c_data);
    number("dd", e.d_data);
    reader.bind("sd", e.s_data);
    reader.bind("et", e.event_type);
    reader.bind("en", e.event_name);
    reader.bind("ms", e.mouse_state);
    reader.bind("ne", e.network_event);
    reader.bind("kms", [&stream, &e] { read_key_modifier_state(stream, e.key_modifiers_state); });
    // The nested read starts at the inner event's own open tag and counts one level deeper.
    reader.bind("ue", [&stream, &e] { read_event_xml(stream, *ensure_nested(e.undo_event)); });
    // "re" is both the remote-event flag and the redo event: the value tells them apart.
    reader.bind("re", [&stream, &e] {
        // The writer may emit this tag twice, first with the flag and later with the redo event.
        // "1" sets remote_event, whereas a short-form open tag starts the nested event; peeking
        // leaves that tag in place for read_event_xml.
        if (peek_word(stream) == short_form_open) {
            read_event_xml(stream, *ensure_nested(e.redo_event));
            return;
        }
        int32_t flag = 0;
        stream >> flag;
        e.remote_event = flag > 0;
    });
}

// The long form: every value is followed by its closing tag, checked and passed over.
class long_form_reader {
public:
    long_form_reader(std::istream& stream, event& e) : stream_(stream), e_(e) { bind_fields(); }

    // Starts just after the event's open tag and runs until its closing tag or until the stream
    // fails. A word with no handler is passed over on its own, so the value and closing tag of an
    // unknown field are skipped as further unknown words.
    void read() {
        std::string word;
        while (stream_ >> word && word != long_form_close) {
            const auto found = readers_.find(word);
            if (found == readers_.end()) continue;
            // Text and list handlers need the closing tag to know where they end, so they have
            // consumed it; after the others it is still on the stream.
            const bool reads_close_tag = found->second();
            if (!reads_close_tag) expect_close_tag(word);
        }
    }

private:
    using field_reader = std::function<bool()>;  // true when it consumed the closing tag itself

    // Drops the leading "<" and puts "</" in its place: "<velg_id>" becomes "</velg_id>".
    static std::string close_tag_of(const std::string& open_tag) { return "</" + open_tag.substr(1); }

    void expect_close_tag(const std::string& open_tag) {
        std::string word;
        stream_ >> word;
        const std::string expected = close_tag_of(open_tag);
        KELM_ASSERT(word == expected, "read_event_xml : expected " + expected);
    }

    template <typename value_type>
    void value(const char* tag, value_type& field) {
        // The handlers keep this object's address and a reference into the event, so the reader
        // must not be copied or moved after binding, and the event must outlive it.
        readers_[tag] = [this, &field] {
            stream_ >> field;
            return false;
        };
    }
    void number(const char* tag, double& field) {
        readers_[tag] = [this, &field] {
            read_double(stream_, field);
            return false;
        };
    }
    void flag(const char* tag, bool& field) {
        readers_[tag] = [this, &field] {
            int32_t number = 0;
            stream_ >> number;
            // Any positive number counts as true. Unreadable text leaves the number at 0 and so
            // gives false.
            field = number > 0;
            return false;
        };
    }
    void text(const char* tag, std::string& field) {
        const std::string close = close_tag_of(tag);
        readers_[tag] = [this, &field, close] {
            // Reads up to the closing tag rather than by word, since a string may hold blanks.
            field = string_utils::read_until_close_tag(stream_, close);
            return true;
        };
    }
    void list(const char* tag, std::vector<int>& field) {
        const std::string close = close_tag_of(tag);
        readers_[tag] = [this, &field, close] {
            std::string word;
            while (stream_ >> word && word != close) {
                int number = 0;
                // Only words that are whole integers are kept: from "3 x 4" come 3 and 4, while
                // "1.5" is skipped. Numbers are added to what the list already holds.
                const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
                if (error == std::errc() && end == word.data() + word.size()) field.push_back(number);
            }
            return true;
        };
    }
    void nested(const char* tag, std::unique_ptr<event>& field) {
        readers_[tag] = [this, &field] {
            read_event_xml(stream_, *ensure_nested(field));
            // The inner read ends with the nested event's own closing tag, so the closing tag of
            // the surrounding field is still to be checked.
            return false;
        };
    }

    void bind_fields() {
        value("<velg_type>", e_.type);
        value("<velg_id>", e_.id);
        text("<velg_string_id>", e_.string_id);
        value("<caller_id>", e_.caller_id);
        text("<caller_string_id>", e_.caller_string_id);
        value("<velg_value_type>", e_.value_type);
        number("<velg_d_value>", e_.d_value);
        value("<velg_i_value>", e_.i_value);
        flag("<velg_b_value>", e_.b_value);
        text("<velg_s_value>", e_.s_value);
        list("<velg_l_value>", e_.l_value);
        list("<velg_l_value_ids>", e_.l_value_ids);
        flag("<velg_external_trigger>", e_.external_trigger);
        flag("<velg_cue_trigger>", e_.cue_trigger);
        flag("<velg_remote_event>", e_.remote_event);
        flag("<velg_need_remote_update>", e_.need_remote_update);
        number("<velg_a_data>", e_.a_data);
        number("<velg_b_data>", e_.b_data);
        number("<velg_c_data>", e_.c_data);
        number("<velg_d_data>", e_.d_data);
        text("<velg_s_data>", e_.s_data);
        value("<velg_event_type>", e_.event_type);
        text("<velg_event_name>", e_.event_name);
        value("<velg_mouse_state>", e_.mouse_state);
        readers_["<key_modifiers_state>"] = [this] {
            read_key_modifier_state(stream_, e_.key_modifiers_state);
            return false;
        };
        flag("<velg_network_event>", e_.network_event);
        nested("<velg_undo_event>", e_.undo_event);
        nested("<velg_redo_event>", e_.redo_event);
    }

    std::istream& stream_;
    event& e_;
    std::map<std::string, field_reader, std::less<>> readers_;
};

}  // namespace

std::ostream& write_event_xml(std::ostream& stream, const event& e) {
    // Applies to the doubles written below. A nested write sets the precision back to 6 when it
    // ends, which does no harm only because the nested events come after this event's last double.
    stream.precision(16);
    stream << short_form_open << "\n";
    write_xml_tag(stream, "type", e.type);
    write_xml_tag(stream, "id", e.id);
    write_xml_tag(stream, "s_id", std::string_view(e.string_id));
    write_xml_tag(stream, "c_id", e.caller_id);
    write_xml_tag(stream, "cs_id", std::string_view(e.caller_string_id));
    write_xml_tag(stream, "v_type", e.value_type);
    write_xml_tag(stream, "d", e.d_value);
    write_xml_tag(stream, "i", e.i_value);
    write_xml_tag(stream, "b", e.b_value);
    write_xml_tag(stream, "s", std::string_view(e.s_value));
    write_xml_tag(stream, "lv", e.l_value);
    write_xml_tag(stream, "lvid", e.l_value_ids);
    write_xml_tag(stream, "eet", e.external_trigger);
    write_xml_tag(stream, "ct", e.cue_trigger);
    write_xml_tag(stream, "re", e.remote_event);
    write_xml_tag(stream, "nru", e.need_remote_update);
    write_xml_tag(stream, "ad", e.a_data);
    write_xml_tag(stream, "bd", e.b_data);
    write_xml_tag(stream, "cd", e.c_data);
    write_xml_tag(stream, "dd", e.d_data);
    write_xml_tag(stream, "sd", std::string_view(e.s_data));
    write_xml_tag(stream, "et", e.event_type);
    write_xml_tag(stream, "en", std::string_view(e.event_name));
    write_xml_tag(stream, "ms", e.mouse_state);
    write_xml_tag(stream, "kms",
                  [&e](std::ostream& s) { write_key_modifier_state(s, e.key_modifiers_state); });
    write_xml_tag(stream, "ne", e.network_event);
    // The two are written as a pair; an event that holds just one of them is written without it.
    if (e.undo_event && e.redo_event) {
        write_nested(stream, "ue", *e.undo_event);
        write_nested(stream, "re", *e.redo_event);
    }
    stream << "</" << short_form_tag << ">\n";
    stream.precision(6);
    return stream;
}

std::istream& read_event_xml(std::istream& stream, event& e) {
    const read_depth_guard depth;
    // Failing the stream also ends the loops of the outer reads, since they test it.
    if (depth.is_too_deep()) {
        stream.setstate(std::ios::failbit);
        return stream;
    }
    const std::string first = peek_word(stream);
    if (first == short_form_open) {
        xml_tag_reader reader(stream);
        reader.read_element(short_form_tag, [&e](xml_tag_reader& r) { bind_short_form(r, e); });
    } else if (first == long_form_open) {
        // The long-form reader expects to start behind the open tag, which was only peeked at so
        // far.
        std::string word;
        stream >> word;
        long_form_reader(stream, e).read();
    }
    return stream;
}

std::ostream& write_pair(std::ostream& stream, double first, double second) {
    // Infinities and NaN both become 0, so the pair NaN and 2.5 is written as "0 2.5".
    const auto finite_or_zero = [](double value) { return std::isfinite(value) ? value : 0.0; };
    return stream << finite_or_zero(first) << ' ' << finite_or_zero(second);
}

}  // namespace kelm::velg
