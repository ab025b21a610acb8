/*
 * Writes a command as tagged text between two markers and reads it back token by token. The reader
 * walks the caller's string through view_buffer without a copy, and read_payload takes the payload
 * by its count, so payload bytes that look like tags do not end it. Fields are assigned as they
 * are met, so a parse that returns false may already have set some.
 */
#include "kelm/socket/kestrix_command.h"

#include <istream>
#include <limits>
#include <streambuf>
#include <string_view>

#include "kelm/log.h"
#include "kelm/xml_tag_reader.h"

namespace kelm::socket {
namespace {

constexpr const char* assertion_source = "kelm/socket/kestrix_command_impl";

// Reads a text in place: parse runs on every message a peer sends, payloads included.
class view_buffer : public std::streambuf {
public:
    explicit view_buffer(std::string_view text) {
        // setg wants a non-const pointer; the buffer has no put area, so the text is not written.
        // The text must outlive the buffer.
        char* begin = const_cast<char*>(text.data());
        setg(begin, begin, begin + text.size());
    }

protected:
    // The base class refuses seeks, so tellg and seekg need this. With 10 characters and the
    // position at 4, +3 from there gives 7; a target outside 0 to 10 gives -1 and moves nothing.
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode) override {
        char* base = direction == std::ios_base::beg ? eback() : direction == std::ios_base::cur ? gptr() : egptr();
        if (base + offset < eback() || base + offset > egptr()) return pos_type(off_type(-1));
        setg(eback(), base + offset, egptr());
        return pos_type(gptr() - eback());
    }
    pos_type seekpos(pos_type position, std::ios_base::openmode mode) override {
        return seekoff(off_type(position), std::ios_base::beg, mode);
    }
};

void check_close_tag(const std::string& token, const char* name, const char* condition, uint32_t line) {
    assert_handler(get_close_tag(name) == token, condition, assertion_source, line, nullptr);
}

// False when the stream cannot hold the counted payload: the count is never trusted for memory.
bool read_payload(std::istream& stream, std::string& bin, std::string& token) {
    uint64_t count = 0;
    stream >> count;
    // The payload starts right after this line break and may itself begin with white space, so
    // only the rest of the count's line is skipped.
    stream.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    if (count > 0) {
        const std::streamsize left = stream.rdbuf()->in_avail();
        // Tested before the resize: a count of 500 with 20 bytes left returns here without
        // allocating.
        if (left < 0 || count > static_cast<uint64_t>(left)) return false;
        bin.resize(count);
        stream.read(bin.data(), static_cast<std::streamsize>(count));
    }
    stream >> token;
    check_close_tag(token, "bin", "get_close_tag( \"bin\" ) == token", 119);
    return true;
}

}  // namespace

std::string get_close_tag(const std::string& name) { return "</" + name + ">"; }

std::string kestrix_command::serialize(int32_t type, const std::string& value, std::string_view bin) {
    const std::string marker = command_marker;
    std::string text;
    text.reserve(2 * marker.size() + value.size() + bin.size() + 96);
    text += marker + "\n<command>\n<type>\n" + std::to_string(type) + "\n</type>\n";
    if (!value.empty()) text += "<value>\n" + value + "\n</value>\n";
    if (!bin.empty()) {
        text += "<bin>\n" + std::to_string(bin.size()) + "\n";
        text += bin;
        text += "\n</bin>\n";
    }
    text += "</command>\n" + marker;
    return text;
}

bool kestrix_command::parse(const std::string& text, int32_t& type, std::string& value, std::string& bin) {
    view_buffer buffer(text);
    std::istream stream(&buffer);
    std::string token;
    stream >> token;
    if (token != command_marker) return false;
    bool result = false;
    while (stream.good()) {
        stream >> token;
        if (token != "<command>") continue;
        while (stream.good() && token != "</command>") {
            stream >> token;
            if (token == "<type>") {
                // A failed read stores 0 in its target, so read_type takes it and type keeps the
                // caller's value.
                int32_t read_type = 0;
                // A type that is no number makes the command undecodable.
                if (!(stream >> read_type)) return false;
                type = read_type;
                stream >> token;
                check_close_tag(token, "type", "get_close_tag( \"type\" ) == token", 100);
                result = true;
            } else if (token == "<value>") {
                value = string_utils::read_until_close_tag(stream, "</value>");
            } else if (token == "<bin>") {
                if (!read_payload(stream, bin, token)) return false;
            }
        }
    }
    // White space after the closing marker does not matter here: a read that finds no token leaves
    // the last one in place.
    KELM_ASSERT(token == command_marker, "command text without its closing marker");
    return result;
}

}  // namespace kelm::socket
