/*
 * Reads a PEM key file into an OpenSSL key that the holder owns, and frees it on replacement or
 * destruction.
 */
#include "kelm/crypto/rsa_key.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include "kelm/system/file_operations.h"

namespace kelm::crypto {

rsa_key::~rsa_key() {
    EVP_PKEY_free(key_);
    key_ = nullptr;
}

crypto_result rsa_key::load(const std::string& path, key_kind kind) {
    if (path.empty()) return crypto_result("Empty key file name");
    if (!system::file_exists(path)) return crypto_result("Missing key file: " + path);

    // Errors left by earlier calls on this thread must not be reported as ours.
    ERR_clear_error();
    BIO* file = BIO_new_file(path.c_str(), "rb");
    if (!file) return last_openssl_error();
    EVP_PKEY* read = nullptr;
    // For a file, BIO_seek returns 0 on success. A kind outside the two known ones leaves the key
    // null and fails below.
    if (BIO_seek(file, 0) == 0) {
        if (kind == key_kind::public_key) read = PEM_read_bio_PUBKEY(file, nullptr, nullptr, nullptr);
        else if (kind == key_kind::private_key) read = PEM_read_bio_PrivateKey(file, nullptr, nullptr, nullptr);
    }
    BIO_free(file);
    if (!read) {
        if (ERR_peek_error() != 0) return last_openssl_error();
        return crypto_result("No key of the asked kind in " + path);
    }
    // The old key is freed only now that its replacement is ready; freeing null, as on a first
    // load, does nothing.
    EVP_PKEY_free(key_);
    key_ = read;
    return {};
}

}  // namespace kelm::crypto
