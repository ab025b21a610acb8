#pragma once
// How the master cuts a file into the payloads of command 13: packets of at most
// transfer_packet_size bytes, at most transfer_window packets beyond the lowest acknowledged one.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kelm::socket {

inline constexpr size_t transfer_packet_size = 63000;
inline constexpr int32_t transfer_window = 50;

// The length of the packet to send from the bytes read: all of them, unless they hold the
// link's delimiter, which would cut the message apart on its way. Then the packet ends inside
// the first delimiter, one byte before its end; the rest goes in the next packet. Never 0 for
// bytes that are not empty and a delimiter of two bytes or more.
size_t packet_length_before_delimiter(std::string_view bytes, std::string_view delimiter);

}  // namespace kelm::socket
