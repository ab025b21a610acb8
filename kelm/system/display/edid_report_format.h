#pragma once
// Formatting helpers shared by the EDID report files; not part of the report's interface.

#include <cstdint>
#include <ios>
#include <sstream>
#include <string>

namespace kelm::system {

// Restores a stream's flags, fill, precision and width when it ends, so that a report function
// never changes its caller's stream.
class stream_format_guard {
public:
    explicit stream_format_guard(std::ios& stream)
        : stream_(stream), flags_(stream.flags()), fill_(stream.fill()), precision_(stream.precision()),
          width_(stream.width()) {}
    ~stream_format_guard() {
        stream_.flags(flags_);
        stream_.fill(fill_);
        stream_.precision(precision_);
        stream_.width(width_);
    }
    stream_format_guard(const stream_format_guard&) = delete;
    stream_format_guard& operator=(const stream_format_guard&) = delete;

private:
    std::ios& stream_;
    std::ios::fmtflags flags_;
    char fill_;
    std::streamsize precision_;
    std::streamsize width_;
};

// value as at least `digits` lower-case hexadecimal digits, zero-filled.
inline std::string hex_text(uint64_t value, int digits) {
    std::ostringstream text;
    text << std::hex;
    text.width(digits);
    text.fill('0');
    text << value;
    return text.str();
}

inline const char* supported_text(bool supported) { return supported ? "Supported" : "Not Supported"; }
inline const char* yes_no_text(bool yes) { return yes ? "Yes" : "No"; }

}  // namespace kelm::system
