/*
 * Turns a host text into dotted form, looking it up only when it lacks that shape, then derives
 * the host number and broadcast address by cutting the text at its last dot.
 */
#include "kelm/socket/host_info.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "kelm/platform/socket.h"

namespace kelm::socket {

bool is_dotted_address_text(const std::string& text) {
    const bool digits_and_dots = std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return std::isdigit(c) || c == '.';
    });
    return !text.empty() && digits_and_dots && std::count(text.begin(), text.end(), '.') == 3;
}

void host_info::resolve(const std::string& host) {
    if (is_dotted_address_text(host)) {
        ip_ = host;
    } else {
        uint32_t address = 0;
        if (!platform::resolve_host_ipv4(host, address)) {
            ip_ = "-1";
            host_number_ = -1;
            return;
        }
        ip_ = platform::format_ipv4(address);
    }
    const size_t last_dot = ip_.rfind('.');
    int32_t number = 0;
    std::from_chars(ip_.data() + last_dot + 1, ip_.data() + ip_.size(), number);
    host_number_ = number;
    broadcast_ = ip_.substr(0, last_dot + 1) + "255";
}

}  // namespace kelm::socket
