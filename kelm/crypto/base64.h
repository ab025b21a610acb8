#pragma once
// Base64 in both directions through OpenSSL's base64 filter. Nothing is logged.

#include <string>
#include <string_view>

#include "kelm/crypto/crypto_box.h"

namespace kelm::crypto {

// Standard base64 ("+", "/", "=" padding). Without line breaks the text is one line with no
// trailing newline; with them, lines of 64 characters, each ending in "\n".
crypto_result base64_encode(const byte_vector& bytes, std::string& text, bool line_breaks);
// One line, no line breaks.
std::string base64_encode(const byte_vector& bytes);
std::string base64_encode(std::string_view text);

// The bytes of a base64 text. The URL-safe alphabet ("-", "_") and missing "=" padding are
// accepted; white space is skipped. Undecodable input gives what could be decoded, maybe
// nothing, and still succeeds; only a failure of OpenSSL itself, or a text of 2 GiB or more,
// fails. `line_breaks` says whether the text is expected in lines.
crypto_result base64_decode(std::string_view text, byte_vector& bytes, bool line_breaks);

// The decoded bytes, held in a text; line breaks expected. Nothing is reported.
std::string base64_decode_string(std::string_view text);

}  // namespace kelm::crypto
