#include "kelm/socket/agent/file_transfer_packets.h"

#include "kelm/platform/memory.h"

namespace kelm::socket {

size_t packet_length_before_delimiter(std::string_view bytes, std::string_view delimiter) {
    if (delimiter.empty()) return bytes.size();
    const size_t found = platform::find_bytes(bytes, delimiter);
    if (found == std::string_view::npos) return bytes.size();
    // The value before the payload ends with a line feed and the text after it starts with one,
    // and the delimiter holds none: only a whole delimiter inside the payload can do harm.
    return found + delimiter.size() - 1;
}

}  // namespace kelm::socket
