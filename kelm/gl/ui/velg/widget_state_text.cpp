/*
 * Writes widget state fields as tagged words and reads them back. The reader's shared state is
 * word_, the last word taken, and tag_, the field being read. A load calls open first, which notes
 * the stream position and counts the nesting; the field loop then sets tag_ and calls a value
 * reader, which builds the closing tag it expects from tag_. A mismatch is logged and reading goes
 * on, while too deep a nesting fails the stream.
 */
#include "kelm/gl/ui/velg/widget_state_text.h"

#include <cmath>
#include <initializer_list>

#include "kelm/log.h"

namespace kelm::velg::state_text {
namespace {

// Elements being read on this thread, the outer ones included.
thread_local int32_t element_depth = 0;

// NaN and infinities would be written as words that operator>> does not reliably read back into a
// double.
double finite_or_zero(double value) {
    return std::isfinite(value) ? value : 0.0;
}

}  // namespace

void write_field(std::ostream& stream, std::string_view name, float value) {
    // The cast picks the template in the header; a float argument would choose this overload again
    // and recurse without end.
    write_field(stream, name, static_cast<double>(value));
}

void write_field(std::ostream& stream, std::string_view name, vec2i value) {
    stream << '<' << name << "> " << value.x << ' ' << value.y << " </" << name << "> ";
}

void write_field(std::ostream& stream, std::string_view name, const rgba& value) {
    stream << '<' << name << "> " << value[0] << ' ' << value[1] << ' ' << value[2] << ' ' << value[3] << " </"
           << name << "> ";
}

void write_pair_field(std::ostream& stream, std::string_view name, double x, double y) {
    stream << '<' << name << "> " << finite_or_zero(x) << ' ' << finite_or_zero(y) << " </" << name << "> ";
}

void write_text_field(std::ostream& stream, std::string_view name, const std::string& text) {
    // The closing tag gets a line of its own because read_text compares whole lines with it.
    stream << '<' << name << ">\n" << text << "\n</" << name << ">\n";
}

element_reader::element_reader(std::istream& stream, const char* header) : stream_(stream), header_(header) {}

element_reader::~element_reader() {
    // A reader whose open was refused never raised the depth, so it must not lower it.
    if (counted_) --element_depth;
}

bool element_reader::open(std::initializer_list<std::string_view> accepted) {
    // Taken before the word is read, since reading the last word of a text can set eofbit.
    start_state_ = stream_.rdstate();
    start_ = stream_.good() ? stream_.tellg() : std::streampos(-1);
    stream_ >> word_;
    bool known = false;
    for (const std::string_view tag : accepted) known = known || word_ == tag;
    if (!known) {
        rewind();
        return false;
    }
    // With 128 elements open the next is refused. The tag stays read and the stream is failed, so
    // the field loops of the outer elements end too.
    if (element_depth >= max_element_depth) {
        assert_handler(false, "element_depth < max_element_depth", header_, __LINE__,
                       "widget state text nested too deep: reading stops");
        stream_.setstate(std::ios::failbit);
        return false;
    }
    ++element_depth;
    counted_ = true;
    return true;
}

void element_reader::rewind() {
    if (start_ == std::streampos(-1)) return;
    // The state is restored first because seekg does nothing on a failed stream.
    stream_.clear(start_state_);
    stream_.seekg(start_);
}

void element_reader::check_closing(std::string_view closing) {
    const std::string condition = "token == \"" + std::string(closing) + "\"";
    assert_handler(word_ == closing, condition.c_str(), header_, __LINE__, nullptr);
}

bool element_reader::open_field(std::string_view tag) {
    std::string word;
    if (!(stream_ >> word) || word != tag) return false;
    // tag_ only views the caller's characters, which must live until the closing tag is read.
    tag_ = tag;
    return true;
}

void element_reader::read(vec2i& value) {
    stream_ >> value.x >> value.y;
    expect_closing();
}

void element_reader::read(rgba& value) {
    stream_ >> value[0] >> value[1] >> value[2] >> value[3];
    expect_closing();
}

void element_reader::read_pair(double& x, double& y) {
    stream_ >> x >> y;
    expect_closing();
}

void element_reader::read_text(std::string& text) {
    const std::string closing = closing_tag(tag_);
    text.clear();
    // Drops just the line feed that ends the opening tag's line, so a text starting with an empty
    // line keeps it.
    if (stream_.peek() == '\n') stream_.get();
    std::string line;
    bool first = true;
    while (std::getline(stream_, line)) {
        if (line == closing) {
            word_ = closing;
            return;
        }
        if (!first) text += '\n';
        text += line;
        first = false;
    }
    // The stream ended inside the text: the closing tag is missing.
    word_.clear();
    check_closing(closing);
}

void element_reader::read_single_line(std::string& text) {
    const std::string closing = closing_tag(tag_);
    std::string line;
    // The rest of the opening tag's line counts as the first empty line. If the stream ends here,
    // line is empty and expect logs the missing tag.
    while (std::getline(stream_, line) && line.empty()) {
    }
    if (line == closing) {
        text.clear();
        word_ = closing;
        return;
    }
    text = line;
    expect(closing);
}

void element_reader::expect(std::string_view closing) {
    // A failed stream leaves the string untouched, and a stale word could then pass for the
    // closing tag.
    word_.clear();
    stream_ >> word_;
    check_closing(closing);
}

void element_reader::expect_closing() {
    expect(closing_tag(tag_));
}

std::string closing_tag(std::string_view opening) {
    std::string closing(opening);
    // "<size>" becomes "</size>"; an empty tag becomes "/", as inserting at 1 would throw.
    closing.insert(closing.empty() ? 0 : 1, 1, '/');
    return closing;
}

std::string peek_word(std::istream& stream) {
    if (!stream.good()) return {};
    const std::streampos start = stream.tellg();
    std::string word;
    stream >> word;
    stream.clear();
    stream.seekg(start);
    return word;
}

void skip_element(std::istream& stream) {
    std::string opening;
    stream >> opening;
    const std::string closing = closing_tag(opening);
    std::string word;
    // Counts the opening tag already read: "<a> <a> </a> </a>" goes 1, 2, 1, 0.
    int depth = 1;
    while (stream >> word) {
        if (word == opening) ++depth;
        if (word == closing && --depth == 0) return;
    }
}

}  // namespace kelm::velg::state_text
