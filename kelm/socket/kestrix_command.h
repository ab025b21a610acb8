#pragma once
// The text form of every command between nodes: a type, a text value and a binary payload
// between two markers. The value and the payload travel unescaped; the payload is counted.

#include <cstdint>
#include <string>
#include <string_view>

namespace kelm::socket {

inline constexpr const char* command_marker = "C7318562-0230-40D6-A61C-B1985D36F382";

// "</" + name + ">".
std::string get_close_tag(const std::string& name);

class kestrix_command {
public:
    // An empty value or payload is left out of the text.
    static std::string serialize(int32_t type, const std::string& value, std::string_view bin);

    // True when a type element was read inside a command element. The out values are assigned
    // only when their element is met, so callers start them at their defaults (type -1).
    // False, with bin untouched, for a payload count larger than the bytes that follow it and
    // for a type that is not a number.
    static bool parse(const std::string& text, int32_t& type, std::string& value, std::string& bin);
};

}  // namespace kelm::socket
