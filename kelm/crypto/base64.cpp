#include "kelm/crypto/base64.h"

#include <climits>
#include <memory>

#include <openssl/bio.h>
#include <openssl/evp.h>

namespace kelm::crypto {
namespace {

struct bio_chain_free {
    void operator()(BIO* bio) const { BIO_free_all(bio); }
};
using bio_chain = std::unique_ptr<BIO, bio_chain_free>;

bool is_blank(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\v';
}

// The filter in line mode decodes nothing from a last line without line break, or from a line
// longer than its 1024-byte buffer; so the text is laid out again in 64-character lines, each
// ending in "\n". URL-safe letters become the standard ones, and the missing "=" padding is
// added by the count of base64 characters only (line breaks inside the text do not count).
std::string normalize_base64(std::string_view text) {
    std::string compact;
    compact.reserve(text.size() + 2);
    for (char c : text) {
        if (is_blank(c)) continue;
        compact += c == '-' ? '+' : c == '_' ? '/' : c;
    }
    if (compact.size() % 4 == 2) compact += "==";
    else if (compact.size() % 4 == 3) compact += "=";

    constexpr size_t line_length = 64;
    std::string lines;
    lines.reserve(compact.size() + compact.size() / line_length + 1);
    for (size_t at = 0; at < compact.size(); at += line_length) {
        lines.append(compact, at, line_length);
        lines += '\n';
    }
    return lines;
}

}  // namespace

std::string base64_decode_string(std::string_view text) {
    const std::string normal = normalize_base64(text);
    if (normal.empty() || normal.size() > INT_MAX) return {};

    BIO* source = BIO_new_mem_buf(normal.data(), static_cast<int>(normal.size()));
    BIO* filter = BIO_new(BIO_f_base64());
    if (!source || !filter) {
        BIO_free(source);
        BIO_free(filter);
        return {};
    }
    // Line mode (no BIO_FLAGS_BASE64_NO_NL).
    bio_chain chain(BIO_push(filter, source));

    std::string bytes;
    char buffer[4096];
    for (int read = 0; (read = BIO_read(chain.get(), buffer, sizeof(buffer))) > 0;)
        bytes.append(buffer, static_cast<size_t>(read));
    return bytes;
}

}  // namespace kelm::crypto
