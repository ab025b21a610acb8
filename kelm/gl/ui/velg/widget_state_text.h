#pragma once
// The widget state text: the form in which every item class writes its state (save) and reads
// it back (load). It looks like tagged text but is read word by word, so its blanks and line
// feeds are part of it; nothing is escaped. This file holds the value forms and the element
// reader that the classes' save and load are written with; the classes' own fields are in the
// *_state.cpp files.

#include <cstdint>
#include <initializer_list>
#include <istream>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "kelm/gl/ui/velg/velg_types.h"

namespace kelm::velg::state_text {

// Elements nested deeper than this (a class inside its base part, a child inside its container)
// end the reading: the stream is failed and the assertion logged. Texts may come from anywhere.
inline constexpr int32_t max_element_depth = 128;

// Inline form: "<name> " value " </name> ". Numbers and booleans follow the stream's format.
template <typename value_type>
void write_field(std::ostream& stream, std::string_view name, const value_type& value) {
    stream << '<' << name << "> " << value << " </" << name << "> ";
}
void write_field(std::ostream& stream, std::string_view name, float value);
void write_field(std::ostream& stream, std::string_view name, vec2i value);
void write_field(std::ostream& stream, std::string_view name, const rgba& value);
// Two doubles; a component that is not finite as 0.
void write_pair_field(std::ostream& stream, std::string_view name, double x, double y);
// Line form: "<name>\n" text "\n</name>\n".
void write_text_field(std::ostream& stream, std::string_view name, const std::string& text);

// One element of one class being read: the opening tag, then fields in any order up to the
// closing tag, each field's value followed by its own closing tag. Unknown words are skipped one
// at a time. Failures are logged as assertions under the class's header name; nothing throws.
class element_reader {
public:
    // `header` names the class in assertion lines ("kelm/gl/ui/velg/item_impl").
    element_reader(std::istream& stream, const char* header);
    ~element_reader();
    element_reader(const element_reader&) = delete;
    element_reader& operator=(const element_reader&) = delete;

    std::istream& stream() { return stream_; }
    // Reads the opening tag: true when it is one of `accepted`. Otherwise, and when the element
    // lies too deep, the stream is put back where it was (a caller may try another reader).
    bool open(std::initializer_list<std::string_view> accepted);
    // The word last read: the opening tag after open.
    const std::string& word() const { return word_; }
    // Back to where open started, in the state it had, as if nothing was read.
    void rewind();

    // One field: its opening tag and what reads its value and closing tag.
    template <typename owner>
    struct field {
        std::string_view tag;
        void (*read)(element_reader& reader, owner& target);
    };
    // Reads fields up to `closing` (or the end of the stream); each known tag's value is read.
    template <typename owner>
    void read_fields(owner& target, std::string_view closing, std::span<const field<owner>> fields) {
        while (stream_.good() && word_ != closing) {
            stream_ >> word_;
            for (const field<owner>& known : fields) {
                if (word_ != known.tag) continue;
                tag_ = known.tag;
                known.read(*this, target);
                break;
            }
        }
    }
    // Asserts that the element ended at its closing tag.
    void check_closing(std::string_view closing);

    // Value readers of the field just met: each reads the value, then the closing tag formed
    // from the field's opening tag, which it asserts.
    template <typename value_type>
    void read(value_type& value) {
        stream_ >> value;
        expect_closing();
    }
    void read(vec2i& value);
    void read(rgba& value);
    // The value read into a copy of `value`, for a field that reaches its owner through a setter
    // once its closing tag was read.
    template <typename value_type>
    value_type read_value(value_type value) {
        read(value);
        return value;
    }
    void read_pair(double& x, double& y);
    // Every line up to the closing tag's own line, empty lines and a final line feed included.
    void read_text(std::string& text);
    // The first line that is not empty; empty when that is the closing tag.
    void read_single_line(std::string& text);
    // The word after a value must be `closing`; asserted.
    void expect(std::string_view closing);
    // expect with the closing tag of the field just met.
    void expect_closing();
    // Reads a word: true when it opens the field `tag` inside another field, which it makes the
    // field being read. Any other word is lost.
    bool open_field(std::string_view tag);
    // Makes the word read be `word`, as if the field reader had read it.
    void set_word(std::string word) { word_ = std::move(word); }

private:
    std::istream& stream_;
    const char* header_;
    std::streampos start_;
    std::ios::iostate start_state_ = std::ios::goodbit;
    std::string word_;
    std::string_view tag_;
    bool counted_ = false;
};

// A whole element of a class: its opening tag, its fields (its base part among them) and its
// closing tag, asserted. False, with the stream put back, when the next word is not `opening`.
template <typename owner>
bool read_element(std::istream& stream, owner& target, const char* header, std::string_view opening,
                  std::span<const element_reader::field<owner>> fields);

// A field holding the text of the class's base class, read with the base class's own load.
template <typename owner, typename base>
void read_base_part(element_reader& reader, owner& target) {
    target.base::load(reader.stream());
    reader.expect_closing();
}

// The closing tag of an opening tag: "/" after its "<".
std::string closing_tag(std::string_view opening);
// The next word, with the stream put back as it was; empty when the stream is not good.
std::string peek_word(std::istream& stream);
// Skips a whole element that starts at the next word, nested copies of its tag included.
void skip_element(std::istream& stream);

template <typename owner>
bool read_element(std::istream& stream, owner& target, const char* header, std::string_view opening,
                  std::span<const element_reader::field<owner>> fields) {
    element_reader reader(stream, header);
    if (!reader.open({opening})) return false;
    const std::string closing = closing_tag(opening);
    reader.read_fields(target, closing, fields);
    reader.check_closing(closing);
    return true;
}

}  // namespace kelm::velg::state_text
