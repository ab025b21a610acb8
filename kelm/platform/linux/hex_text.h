#pragma once
// Bytes as lower-case hexadecimal text and back, for the JSON files of the Linux back ends
// (registry hives, the simulated machine). Private to kelm/platform/linux.

#include <string>
#include <string_view>

namespace kelm::platform {

// bytes_type: std::string or std::vector<uint8_t>.
template <typename bytes_type>
std::string to_hex(const bytes_type& bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const auto byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        hex += digits[value >> 4];
        hex += digits[value & 15];
    }
    return hex;
}

inline int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// False, with bytes emptied or partly filled, for an odd length or a character that is no digit.
template <typename bytes_type>
bool from_hex(std::string_view hex, bytes_type& bytes) {
    if (hex.size() % 2 != 0) return false;
    bytes.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = hex_digit(hex[i]);
        const int low = hex_digit(hex[i + 1]);
        if (high < 0 || low < 0) return false;
        bytes.push_back(static_cast<typename bytes_type::value_type>(high * 16 + low));
    }
    return true;
}

}  // namespace kelm::platform
