#pragma once
// Base64 decoding through OpenSSL's base64 filter.

#include <string>
#include <string_view>

namespace kelm::crypto {

// The bytes of a base64 text (line breaks allowed), held in a text. The URL-safe alphabet and
// missing "=" padding are accepted. Undecodable input gives what could be decoded, maybe
// nothing; nothing is logged.
std::string base64_decode_string(std::string_view text);

}  // namespace kelm::crypto
