#include "kelm/xml_tag_reader.h"

#include <array>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include "kelm/log.h"

namespace kelm {
namespace {

constexpr auto whole_stream = std::numeric_limits<std::streamsize>::max();

// Nesting of parse() on this thread, across all readers: a record handler may read a nested
// record with a reader of its own on the same stream.
thread_local int32_t parse_depth = 0;

class depth_guard {
public:
    depth_guard() { ++parse_depth; }
    ~depth_guard() { --parse_depth; }
    depth_guard(const depth_guard&) = delete;
    depth_guard& operator=(const depth_guard&) = delete;
    bool is_too_deep() const { return parse_depth > max_xml_depth; }
};

// No position once the stream has failed or ended: asking would fail it.
std::optional<std::streampos> remember_position(std::istream& stream) {
    if (!stream.good()) return std::nullopt;
    const std::streampos position = stream.tellg();
    if (position == std::streampos(-1)) return std::nullopt;
    return position;
}

bool is_closing_token(const std::string& token) {
    return !token.empty() && token.front() == '/';
}

struct entity {
    std::string_view text;
    char decoded;
};
constexpr std::array<entity, 3> entities{{{"&lt;", '<'}, {"&amp;", '&'}, {"&#xA;", '\n'}}};
constexpr std::streamsize longest_entity = 5;

// At an "&": the decoded entity, or the "&" alone when none follows; the buffer is left after
// what was taken.
char read_ampersand(std::streambuf& buffer) {
    const std::streampos start = buffer.pubseekoff(0, std::ios::cur, std::ios::in);
    if (start == std::streampos(-1)) {
        buffer.sbumpc();
        return '&';
    }
    std::array<char, longest_entity> ahead{};
    const std::streamsize got = buffer.sgetn(ahead.data(), longest_entity);
    const std::string_view seen(ahead.data(), static_cast<size_t>(got));
    for (const entity& candidate : entities) {
        if (seen.starts_with(candidate.text)) {
            buffer.pubseekpos(start + std::streamoff(candidate.text.size()), std::ios::in);
            return candidate.decoded;
        }
    }
    buffer.pubseekpos(start + std::streamoff(1), std::ios::in);
    return '&';
}

}  // namespace

xml_tag_reader::xml_tag_reader(std::istream& stream) : stream_(stream) {}

xml_tag_reader::~xml_tag_reader() {
    parse_pending();
}

void xml_tag_reader::bind(const std::string& tag, double& variable) {
    handlers_[tag] = [this, &variable] { stream_ >> variable; };
}

void xml_tag_reader::bind(const std::string& tag, std::string& variable) {
    handlers_[tag] = [this, &variable] { xml_read_text(stream_, variable); };
}

void xml_tag_reader::bind(const std::string& tag, bool& variable) {
    handlers_[tag] = [this, &variable] {
        int32_t number = 0;
        stream_ >> number;
        variable = number > 0;
    };
}

void xml_tag_reader::bind(const std::string& tag, handler read_value) {
    handlers_[tag] = std::move(read_value);
}

void xml_tag_reader::on_unknown(unknown_handler report) {
    unknown_ = std::move(report);
}

bool xml_tag_reader::read_element(const std::string& tag, const binder& bind_fields) {
    const std::optional<std::streampos> start = remember_position(stream_);
    if (read_token() != tag) {
        // Nothing consumed: the caller may try another record at the same place.
        if (start) {
            stream_.clear();
            stream_.seekg(*start);
        }
        return false;
    }
    bind_fields(*this);
    parse_pending();
    skip_tag();
    return true;
}

void xml_tag_reader::parse() {
    const depth_guard depth;
    if (depth.is_too_deep()) {
        KELM_LOG_EVERY_MS(5000, log_warning)
            << "xml_tag_reader::parse : elements nested deeper than " << max_xml_depth << " levels, reading stopped";
        stream_.setstate(std::ios::failbit);
        return;
    }
    std::optional<std::streampos> position = remember_position(stream_);
    std::string token = read_token();
    auto level_handlers = std::exchange(handlers_, {});
    const unknown_handler level_unknown = std::exchange(unknown_, {});
    while (!stream_.fail()) {
        if (is_closing_token(token)) break;
        const auto found = level_handlers.find(token);
        if (found != level_handlers.end()) {
            found->second();
        } else {
            if (level_unknown) level_unknown(token);
            parse();  // an element nobody reads: walk over it and its children
        }
        parse_pending();
        skip_closing_tag();
        position = remember_position(stream_);
        token = read_token();
    }
    // The enclosing element's closing tag is the caller's to consume.
    if (is_closing_token(token) && position) stream_.seekg(*position);
}

void xml_tag_reader::parse_pending() {
    if (handlers_.empty()) return;
    parse();
    handlers_.clear();
    unknown_ = nullptr;
}

std::string xml_tag_reader::read_token() {
    stream_.ignore(whole_stream, '<');
    std::string token;
    std::getline(stream_, token, '>');
    return token;
}

void xml_tag_reader::skip_tag() {
    read_token();
}

// The name is not compared, and text left after the value goes with it.
void xml_tag_reader::skip_closing_tag() {
    stream_.ignore(whole_stream, '<');
    stream_.ignore(whole_stream, '>');
}

void xml_read_text(std::istream& stream, std::string& text) {
    text.clear();
    std::streambuf* buffer = stream.rdbuf();
    if (!buffer) return;
    while (!stream.fail()) {
        const int next = buffer->sgetc();
        if (next == std::char_traits<char>::eof()) {
            stream.setstate(std::ios::eofbit);
            return;
        }
        const char c = std::char_traits<char>::to_char_type(next);
        if (c == '<') return;
        if (c == '&') {
            text += read_ampersand(*buffer);
            continue;
        }
        buffer->sbumpc();
        // The newlines around the value are the writer's, never part of it.
        if (c != '\n') text += c;
    }
}

namespace string_utils {

std::string read_until_close_tag(std::istream& stream, const std::string& close_tag) {
    if (stream.peek() == '\n') stream.get();
    std::string token;
    std::getline(stream, token);
    std::string result;
    if (token != close_tag) result = token;
    while (stream.good() && token != close_tag) {
        std::getline(stream, token);
        if (token != close_tag) result += "\n" + token;
    }
    KELM_ASSERT(token == close_tag);
    return result;
}

}  // namespace string_utils
}  // namespace kelm
