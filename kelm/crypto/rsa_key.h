#pragma once
// OpenSSL key objects held by the crypto box: the key holder template and the RSA key read from
// a PEM file (the update server's public key, or a private key).

#include <cstdint>
#include <string>

#include "kelm/crypto/crypto_result.h"

struct evp_pkey_st;  // OpenSSL's EVP_PKEY

namespace kelm::crypto {

// Holds one OpenSSL key object, null until a key is loaded. Releasing it is the derived class's
// business; this destructor releases nothing.
template <typename T>
class crypto_key {
public:
    crypto_key() = default;
    virtual ~crypto_key() = default;
    crypto_key(const crypto_key&) = delete;
    crypto_key& operator=(const crypto_key&) = delete;

    T* get() const { return key_; }

protected:
    T* key_ = nullptr;
};

enum class key_kind : int32_t { public_key = 0, private_key = 1 };

class rsa_key : public crypto_key<evp_pkey_st> {
public:
    rsa_key() = default;
    ~rsa_key() override;

    // Reads a PEM key of the kind (no password) and replaces the held one. Fails, with OpenSSL's
    // error when it queued one, for an empty path, a missing file, a file holding no such key or
    // any other kind; the held key then stays as it was.
    crypto_result load(const std::string& path, key_kind kind);
};

}  // namespace kelm::crypto
