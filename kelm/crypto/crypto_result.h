#pragma once
// The outcome of every crypto box operation: a code (0 is success) and a text. The operations
// neither throw nor log; what went wrong travels here.

#include <cstdint>
#include <string>

namespace kelm::crypto {

struct crypto_result {
    crypto_result() = default;
    crypto_result(int64_t code, std::string message) : code(code), message(std::move(message)) {}
    // A failure of our own (-1) when the message is non-empty, success when it is empty.
    explicit crypto_result(std::string message) : code(message.empty() ? 0 : -1), message(std::move(message)) {}

    bool is_success() const { return code == 0; }
    bool operator==(const crypto_result&) const = default;

    // The packed OpenSSL error code (ERR_get_error), or -1 for our own failures.
    int64_t code = 0;
    std::string message;
};

// The text of our only own failure: a key or IV of the wrong length.
inline constexpr const char* bad_parameter_text = "Bad parameter";

// The first error that OpenSSL queued, with its text; the rest of the queue is dropped. OpenSSL
// calls that fail without queueing anything still give a failure (code -1), never success.
crypto_result last_openssl_error();

}  // namespace kelm::crypto
