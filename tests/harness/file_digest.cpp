/*
 * Computes SHA-256 digests piece by piece, either of a file being read or of random bytes while
 * they are written. Both functions feed one local digest object in file order and end it with
 * hex().
 */
#include "tests/harness/file_digest.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

namespace kelm::test {
namespace {

constexpr size_t piece_bytes = 1 << 20;

class sha256_digest {
public:
    sha256_digest() : context_(EVP_MD_CTX_new(), EVP_MD_CTX_free) { EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr); }
    void add(const char* bytes, size_t count) { EVP_DigestUpdate(context_.get(), bytes, count); }
    // Call it once, after the last add: it finalizes the context.
    std::string hex() {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(context_.get(), digest, &length);
        std::string text;
        char pair[3];
        for (unsigned int i = 0; i < length; ++i) {
            std::snprintf(pair, sizeof pair, "%02x", digest[i]);
            text += pair;
        }
        return text;
    }

private:
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context_;
};

}  // namespace

std::string sha256_of_file(const std::string& path) {
    sha256_digest digest;
    std::ifstream file(path, std::ios::binary);
    std::vector<char> piece(piece_bytes);
    // The last read usually comes up short and fails the stream, yet gcount() still gives its
    // bytes: 2.5 MiB arrives as 1, 1 and 0.5 MiB. A file that did not open skips the loop.
    while (file) {
        file.read(piece.data(), static_cast<std::streamsize>(piece.size()));
        digest.add(piece.data(), static_cast<size_t>(file.gcount()));
    }
    return digest.hex();
}

std::string write_random_file(const std::string& path, uint64_t size, std::mt19937_64& random) {
    sha256_digest digest;
    std::ofstream file(path, std::ios::binary);
    std::vector<uint64_t> words(piece_bytes / sizeof(uint64_t));
    for (uint64_t left = size; left > 0;) {
        // The whole piece is refilled even when less is needed, so the generator advances by
        // 131072 words per piece.
        for (uint64_t& word : words) word = random();
        const size_t count = static_cast<size_t>(std::min<uint64_t>(left, piece_bytes));
        const char* bytes = reinterpret_cast<const char*>(words.data());
        file.write(bytes, static_cast<std::streamsize>(count));
        digest.add(bytes, count);
        left -= count;
    }
    return digest.hex();
}

}  // namespace kelm::test
