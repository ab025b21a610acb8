#pragma once
// The crypto box: random bytes, AES-256-CBC, RSA with OAEP (SHA-256), HMAC-SHA-256 and the
// public-key seal of the update queries, over OpenSSL's EVP interfaces. Stateless free
// functions, safe on any thread; each one reports through a crypto_result and none logs. Every
// OpenSSL object an operation makes is released before it returns. Base64, key files and file
// signatures have their own headers.

#include <cstdint>
#include <string>
#include <vector>

#include "kelm/crypto/crypto_result.h"
#include "kelm/crypto/rsa_key.h"

namespace kelm::crypto {

using byte_vector = std::vector<uint8_t>;

// What a reader of a seal needs besides the ciphertext.
struct sealed_parts {
    byte_vector wrapped_key;  // the AES key, RSA-OAEP wrapped for the public key
    byte_vector iv;
    byte_vector mac;          // HMAC-SHA-256 of the ciphertext under the AES key
};

// An empty vector becomes n random bytes; a vector of n bytes is kept; any other length fails
// with "Bad parameter".
crypto_result fill_random(byte_vector& bytes, size_t n);

// AES-256-CBC with PKCS #7 padding. An empty key or IV is first filled with random bytes (the
// caller then holds them); a supplied one must be 32 or 16 bytes. The ciphertext is the
// plaintext's length rounded up to whole 16-byte blocks, one block more when it is whole already.
// A failure leaves the output empty.
crypto_result aes_encrypt(const byte_vector& plaintext, byte_vector& ciphertext, byte_vector& key, byte_vector& iv);
// Key and IV as given; wrong padding is an OpenSSL failure, and no partly decrypted bytes come out.
crypto_result aes_decrypt(const byte_vector& ciphertext, byte_vector& plaintext, const byte_vector& key,
                          const byte_vector& iv);

// RSA with OAEP padding and SHA-256. Empty input succeeds and leaves the output as it was; a
// failure leaves it as well.
crypto_result rsa_encrypt(const rsa_key& key, const byte_vector& input, byte_vector& output);
crypto_result rsa_decrypt(const rsa_key& key, const byte_vector& input, byte_vector& output);

// HMAC-SHA-256 (32 bytes). Empty data succeeds and leaves the MAC as it was; an empty key is
// first filled with 32 random bytes.
crypto_result hmac_sha256(const byte_vector& data, byte_vector& key, byte_vector& mac);

// Seals the plaintext for the holder of the private key: a fresh AES key and IV per seal, the
// AES-256-CBC ciphertext, its HMAC-SHA-256 under that same AES key (the IV is not covered: the
// update server checks exactly this), and the AES key wrapped with RSA-OAEP. A key holding no
// OpenSSL key, or an empty plaintext, seals nothing and succeeds. The parts are filled only when
// every step succeeded; a failure may leave AES output in the ciphertext.
crypto_result seal_for_public_key(const rsa_key& key, const byte_vector& plaintext, byte_vector& ciphertext,
                                  sealed_parts& parts);
// The same over texts, one byte per character. The ciphertext text is replaced whatever the
// result (empty when nothing was sealed).
crypto_result seal_text_for_public_key(const rsa_key& key, const std::string& plaintext, std::string& ciphertext,
                                       sealed_parts& parts);

}  // namespace kelm::crypto
