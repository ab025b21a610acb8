/*
 * Wraps OpenSSL operations as self-contained calls: each clears the thread's error queue, builds a
 * context, runs its steps and turns a failure into a crypto_result. AES and RSA each have one
 * routine for both directions, driven by a small table of OpenSSL functions. fill_random supplies
 * keys and IVs and decides which supplied lengths are accepted. seal_for_public_key chains the
 * others in a fixed order: AES encryption makes the key and IV, the MAC is taken over the finished
 * ciphertext, and RSA wraps the key last. Only the two fetched algorithm objects are shared
 * between calls.
 */
#include "kelm/crypto/crypto_box.h"

#include <algorithm>
#include <climits>

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include "kelm/crypto/openssl_ptr.h"

namespace kelm::crypto {
namespace {

using cipher_context = openssl_ptr<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>;
using key_context = openssl_ptr<EVP_PKEY_CTX, EVP_PKEY_CTX_free>;
using mac_context = openssl_ptr<EVP_MAC_CTX, EVP_MAC_CTX_free>;

// One direction of AES: init, update, final. Both directions run through run_aes.
struct aes_steps {
    int (*init)(EVP_CIPHER_CTX*, const EVP_CIPHER*, ENGINE*, const unsigned char*, const unsigned char*);
    int (*update)(EVP_CIPHER_CTX*, unsigned char*, int*, const unsigned char*, int);
    int (*final)(EVP_CIPHER_CTX*, unsigned char*, int*);
};
// Encryption first, decryption second: the references below pick their rows by index, so
// reordering the rows would swap the directions.
constexpr aes_steps aes_table[] = {
    {EVP_EncryptInit_ex, EVP_EncryptUpdate, EVP_EncryptFinal_ex},
    {EVP_DecryptInit_ex, EVP_DecryptUpdate, EVP_DecryptFinal_ex},
};
constexpr const aes_steps& aes_encrypt_steps = aes_table[0];
constexpr const aes_steps& aes_decrypt_steps = aes_table[1];

// One direction of RSA: init, then the operation.
struct rsa_steps {
    int (*init)(EVP_PKEY_CTX*);
    int (*run)(EVP_PKEY_CTX*, unsigned char*, size_t*, const unsigned char*, size_t);
};
constexpr rsa_steps rsa_table[] = {
    {EVP_PKEY_encrypt_init, EVP_PKEY_encrypt},
    {EVP_PKEY_decrypt_init, EVP_PKEY_decrypt},
};
constexpr const rsa_steps& rsa_encrypt_steps = rsa_table[0];
constexpr const rsa_steps& rsa_decrypt_steps = rsa_table[1];

// Fetched once: OpenSSL 3 looks an algorithm up in its provider tables at each init otherwise.
const EVP_CIPHER* aes_cipher() {
    // A static local is initialised once, even when several threads arrive together. The object is
    // never freed, and a failed fetch leaves null for the rest of the process.
    static EVP_CIPHER* const cipher = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
    return cipher;
}

EVP_MAC* hmac_algorithm() {
    static EVP_MAC* const algorithm = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    return algorithm;
}

size_t aes_key_length() { return static_cast<size_t>(EVP_CIPHER_get_key_length(aes_cipher())); }
size_t aes_iv_length() { return static_cast<size_t>(EVP_CIPHER_get_iv_length(aes_cipher())); }
size_t aes_block_size() { return static_cast<size_t>(EVP_CIPHER_get_block_size(aes_cipher())); }

// OpenSSL counts update lengths in int: longer inputs go in whole-block pieces of this size.
constexpr size_t max_update_piece = size_t{1} << 30;
constexpr size_t hmac_piece = 4096;

// Relies on a key and IV of full length, which aes_encrypt and aes_decrypt see to first. On
// failure the output may hold partial bytes; run_aes empties it.
crypto_result run_aes_steps(const aes_steps& steps, const byte_vector& input, byte_vector& output,
                            const byte_vector& key, const byte_vector& iv) {
    ERR_clear_error();
    cipher_context context(EVP_CIPHER_CTX_new());
    if (!context || steps.init(context.get(), aes_cipher(), nullptr, key.data(), iv.data()) != 1)
        return last_openssl_error();

    // Room for the input, a padding block and the one block OpenSSL may hold back.
    const size_t block = aes_block_size();
    const size_t n = input.size();
    // With 16-byte blocks, 20 input bytes give 16 + 32 = 48 and 32 input bytes give 32 + 16 = 48.
    // The ciphertexts are 32 and 48 bytes long; the resize after the final step trims the rest.
    output.resize(n / block * block + (n % block ? 2 * block : block));
    size_t written = 0;
    // A 3 GiB input takes three updates. An empty one takes none, and encryption then gets its
    // single padding block from the final step.
    for (size_t at = 0; at < n;) {
        const size_t piece = std::min(n - at, max_update_piece);
        int count = 0;
        const int piece_length = static_cast<int>(piece);
        if (steps.update(context.get(), output.data() + written, &count, input.data() + at, piece_length) != 1)
            return last_openssl_error();
        // The write position follows the count, not the input position, because OpenSSL holds
        // blocks back: decrypting 32 bytes in one update writes only 16 here and leaves the last
        // block to the final step.
        written += static_cast<size_t>(count);
        at += piece;
    }
    int count = 0;
    // Encryption writes its padding block here. Decryption checks and strips the padding, so the
    // decrypted bytes count only once this has succeeded.
    if (steps.final(context.get(), output.data() + written, &count) != 1) return last_openssl_error();
    output.resize(written + static_cast<size_t>(count));
    return {};
}

// Writes straight into the output, whose memory is reused from call to call; a failure empties it.
crypto_result run_aes(const aes_steps& steps, const byte_vector& input, byte_vector& output, const byte_vector& key,
                      const byte_vector& iv) {
    const crypto_result result = run_aes_steps(steps, input, output, key, iv);
    if (!result.is_success()) output.clear();
    return result;
}

// Works in a local vector and moves it out at the end, which is how a failure leaves the caller's
// output untouched.
crypto_result run_rsa(const rsa_steps& steps, const rsa_key& key, const byte_vector& input, byte_vector& output) {
    if (input.empty()) return {};
    ERR_clear_error();
    key_context context(EVP_PKEY_CTX_new(key.get(), nullptr));
    size_t length = 0;
    // Order matters: the padding can be set only after init, and the OAEP digest only once the
    // padding is OAEP. The run with a null buffer just asks for the largest possible output size.
    if (!context || steps.init(context.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_OAEP_PADDING) <= 0 ||
        EVP_PKEY_CTX_set_rsa_oaep_md(context.get(), EVP_sha256()) <= 0 ||
        steps.run(context.get(), nullptr, &length, input.data(), input.size()) <= 0)
        return last_openssl_error();
    byte_vector result(length);
    if (steps.run(context.get(), result.data(), &length, input.data(), input.size()) <= 0)
        return last_openssl_error();
    // For decryption the first length is an upper bound: with a 2048-bit key it is 256, and a
    // wrapped 32-byte AES key shrinks the result to 32.
    result.resize(length);
    output = std::move(result);
    return {};
}

}  // namespace

crypto_result fill_random(byte_vector& bytes, size_t n) {
    if (!bytes.empty()) return crypto_result(bytes.size() == n ? "" : bad_parameter_text);
    // RAND_bytes takes its count as an int.
    if (n > INT_MAX) return crypto_result(bad_parameter_text);
    bytes.resize(n);
    ERR_clear_error();
    if (RAND_bytes(bytes.data(), static_cast<int>(n)) != 1) {
        // Without this, n zero bytes would stay behind, and the next call would keep them as a
        // supplied key.
        bytes.clear();
        return last_openssl_error();
    }
    return {};
}

// Vectors still filled from an earlier call have the right lengths and are used again; fresh
// values need empty vectors.
crypto_result aes_encrypt(const byte_vector& plaintext, byte_vector& ciphertext, byte_vector& key, byte_vector& iv) {
    crypto_result result = fill_random(key, aes_key_length());
    if (result.is_success()) result = fill_random(iv, aes_iv_length());
    if (!result.is_success()) return result;
    return run_aes(aes_encrypt_steps, plaintext, ciphertext, key, iv);
}

crypto_result aes_decrypt(const byte_vector& ciphertext, byte_vector& plaintext, const byte_vector& key,
                          const byte_vector& iv) {
    // OpenSSL reads a whole key and IV from the pointers: shorter ones would be read past.
    if (key.size() != aes_key_length() || iv.size() != aes_iv_length()) return crypto_result(bad_parameter_text);
    return run_aes(aes_decrypt_steps, ciphertext, plaintext, key, iv);
}

crypto_result rsa_encrypt(const rsa_key& key, const byte_vector& input, byte_vector& output) {
    return run_rsa(rsa_encrypt_steps, key, input, output);
}

crypto_result rsa_decrypt(const rsa_key& key, const byte_vector& input, byte_vector& output) {
    return run_rsa(rsa_decrypt_steps, key, input, output);
}

crypto_result hmac_sha256(const byte_vector& data, byte_vector& key, byte_vector& mac) {
    if (data.empty()) return {};
    // A supplied key passes its own size as the wanted one, so a key of any non-zero length is
    // kept.
    if (const crypto_result filled = fill_random(key, key.empty() ? aes_key_length() : key.size());
        !filled.is_success())
        return filled;

    ERR_clear_error();
    mac_context context(hmac_algorithm() ? EVP_MAC_CTX_new(hmac_algorithm()) : nullptr);
    char digest[] = "SHA2-256";
    // The array points at the digest name and the key bytes, so both must stay in place until
    // EVP_MAC_init has read them.
    const OSSL_PARAM parameters[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_MAC_PARAM_KEY, key.data(), key.size()),
        OSSL_PARAM_construct_end(),
    };
    if (!context || EVP_MAC_init(context.get(), nullptr, 0, parameters) != 1) return last_openssl_error();
    // 10000 bytes go in as 4096, 4096 and 1808.
    for (size_t at = 0; at < data.size(); at += hmac_piece)
        if (EVP_MAC_update(context.get(), data.data() + at, std::min(hmac_piece, data.size() - at)) != 1)
            return last_openssl_error();
    size_t length = 0;
    // With a null buffer this only reports the MAC's length; the calculation is finished by the
    // next call.
    if (EVP_MAC_final(context.get(), nullptr, &length, 0) != 1) return last_openssl_error();
    byte_vector result(length);
    if (EVP_MAC_final(context.get(), result.data(), &length, result.size()) != 1) return last_openssl_error();
    result.resize(length);
    mac = std::move(result);
    return {};
}

crypto_result seal_for_public_key(const rsa_key& key, const byte_vector& plaintext, byte_vector& ciphertext,
                                  sealed_parts& parts) {
    if (!key.get() || plaintext.empty()) return {};
    byte_vector aes_key;
    sealed_parts sealed;
    // Both vectors are empty, so a new key and IV are made here, and hmac_sha256 then finds the
    // key filled and uses the same one. A failure skips the later steps without returning, so the
    // wipe below runs on each path.
    crypto_result result = aes_encrypt(plaintext, ciphertext, aes_key, sealed.iv);
    if (result.is_success()) result = hmac_sha256(ciphertext, aes_key, sealed.mac);
    if (result.is_success()) result = rsa_encrypt(key, aes_key, sealed.wrapped_key);
    // The plain AES key lives on only wrapped.
    OPENSSL_cleanse(aes_key.data(), aes_key.size());
    if (result.is_success()) parts = std::move(sealed);
    return result;
}

crypto_result seal_text_for_public_key(const rsa_key& key, const std::string& plaintext, std::string& ciphertext,
                                       sealed_parts& parts) {
    const byte_vector bytes(plaintext.begin(), plaintext.end());
    byte_vector sealed;
    const crypto_result result = seal_for_public_key(key, bytes, sealed, parts);
    // The ciphertext is binary and may contain zero bytes, so readers must go by the string's
    // size.
    ciphertext.assign(sealed.begin(), sealed.end());
    return result;
}

}  // namespace kelm::crypto
