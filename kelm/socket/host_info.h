#pragma once
// A host text resolved to its dotted IPv4 address, with the broadcast address of its /24 and
// its host number; a temporary of the datagram send.

#include <cstdint>
#include <string>

#include "kelm/socket/log_object.h"

namespace kelm::socket {

class host_info : public log_object {
public:
    std::string log_channel() const override { return "network.host_info"; }

    // A dotted address (digits and exactly three dots) is taken as it is, anything else is looked
    // up by name. A failed lookup leaves ip_ "-1" and host_number_ -1.
    void resolve(const std::string& host);

    std::string ip_;
    std::string broadcast_;
    int32_t host_number_ = -1;
};

// True for a non-empty text of digits and dots with exactly three dots.
bool is_dotted_address_text(const std::string& text);

}  // namespace kelm::socket
