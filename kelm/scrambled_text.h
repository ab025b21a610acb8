#pragma once
// Texts stored packed in the program: "*"-separated pieces, each base64 of a zlib stream whose
// bytes are masked. Kept apart from the string utilities: unpacking needs OpenSSL and zlib, which
// a program that never unpacks should not have to load.

#include <cstdint>
#include <string>
#include <string_view>

namespace kelm {

// Byte mask of the packed texts (exclusive or), for the tools that pack them.
inline constexpr uint8_t scrambled_text_mask = 0xA5;

// Unpacks the pieces into one text with every carriage return turned into a newline. Damaged
// input gives a shorter or empty text.
std::string unpack_scrambled_text(std::string_view packed);

}  // namespace kelm
