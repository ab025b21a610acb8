/*
 * Turns the operator's text into address and mask pairs once, in the constructor; allows() then
 * scans them for the first match. Text that is empty or only separators leaves the list unset,
 * which admits everyone.
 */
#include "kelm/socket/peer_allow_list.h"

#include <algorithm>
#include <charconv>

#include "kelm/log.h"
#include "kelm/socket/adapters.h"
#include "kelm/socket/record_field_readers.h"
#include "kelm/string_utils.h"

namespace kelm::socket {
namespace {

constexpr std::string_view separators = ", \t\r\n";

// from_chars skips no white space, and stop must reach the end, so "", "24x" and "33" all fail.
bool read_prefix_length(std::string_view text, uint32_t& length) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, length);
    return error == std::errc() && stop == end && length <= 32;
}

}  // namespace

peer_allow_list::peer_allow_list(std::string_view text) {
    size_t start = text.find_first_not_of(separators);
    // Decided before the entries are read, so a list whose entries are all skipped still refuses
    // everyone.
    set_ = start != std::string_view::npos;
    while (start != std::string_view::npos) {
        const size_t end = std::min(text.find_first_of(separators, start), text.size());
        const std::string_view entry = text.substr(start, end - start);
        start = text.find_first_not_of(separators, end);
        const size_t slash = entry.find('/');
        const std::string address(entry.substr(0, slash));
        uint32_t length = 32;
        if (!is_valid_ipv4(address) ||
            (slash != std::string_view::npos && !read_prefix_length(entry.substr(slash + 1), length))) {
            log_warning << "Peer list: skipped \"" << printable_text(entry) << "\", which is no address or network";
            continue;
        }
        // A shift by 32 is undefined: a /0 network is every address.
        const uint32_t mask = length == 0 ? 0 : ~uint32_t{0} << (32 - length);
        // A /24 shifts by 8, giving mask 0xFFFFFF00; an entry without a slash keeps 32 and must
        // match exactly. Host bits are cleared here because allows() compares masked values for
        // equality.
        networks_.push_back({ipv4_from_string(address) & mask, mask});
    }
}

bool peer_allow_list::allows(const std::string& address) const {
    if (!set_) return true;
    if (!is_valid_ipv4(address)) return false;
    const uint32_t value = ipv4_from_string(address);
    for (const network& admitted : networks_)
        if ((value & admitted.mask) == admitted.address) return true;
    return false;
}

}  // namespace kelm::socket
