/*
 * Turns the oldest error queued by OpenSSL on the calling thread into a crypto_result, then
 * empties that thread's queue.
 */
#include "kelm/crypto/crypto_result.h"

#include <openssl/err.h>

namespace kelm::crypto {

crypto_result last_openssl_error() {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) return crypto_result("OpenSSL failed without an error code");
    char text[256];
    ERR_error_string_n(code, text, sizeof(text));
    return {static_cast<int64_t>(code), text};
}

}  // namespace kelm::crypto
