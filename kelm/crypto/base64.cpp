#include "kelm/crypto/base64.h"

#include <algorithm>
#include <climits>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include "kelm/crypto/openssl_ptr.h"

namespace kelm::crypto {
namespace {

using bio_chain = openssl_ptr<BIO, BIO_free_all>;

constexpr size_t piece_size = 4096;

bool is_blank(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\v';
}

// URL-safe letters become the standard ones, and the missing "=" padding is added by the count
// of base64 characters only (line breaks inside the text do not count); a count that leaves 1
// over four is no base64 length and is left as it is. The filter in line mode decodes nothing
// from a last line without line break, or from a line longer than its 1024-byte buffer, so the
// text is laid out again in 64-character lines, each ending in "\n"; without line mode it
// decodes nothing past a line break, so the text is left on one line.
std::string normalize_base64(std::string_view text, bool line_breaks) {
    std::string compact;
    compact.reserve(text.size() + 2);
    for (char c : text) {
        if (is_blank(c)) continue;
        compact += c == '-' ? '+' : c == '_' ? '/' : c;
    }
    if (compact.size() % 4 == 2) compact += "==";
    else if (compact.size() % 4 == 3) compact += "=";
    if (!line_breaks) return compact;

    constexpr size_t line_length = 64;
    std::string lines;
    lines.reserve(compact.size() + compact.size() / line_length + 1);
    for (size_t at = 0; at < compact.size(); at += line_length) {
        lines.append(compact, at, line_length);
        lines += '\n';
    }
    return lines;
}

// The base64 filter over the sink or source, with the no-line-break flag unless lines are wanted.
bio_chain base64_filter_over(BIO* end, bool line_breaks) {
    BIO* filter = BIO_new(BIO_f_base64());
    if (!end || !filter) {
        BIO_free(end);
        BIO_free(filter);
        return nullptr;
    }
    if (!line_breaks) BIO_set_flags(filter, BIO_FLAGS_BASE64_NO_NL);
    return bio_chain(BIO_push(filter, end));
}

}  // namespace

crypto_result base64_encode(const byte_vector& bytes, std::string& text, bool line_breaks) {
    text.clear();
    if (bytes.empty()) return {};
    ERR_clear_error();
    const bio_chain chain = base64_filter_over(BIO_new(BIO_s_mem()), line_breaks);
    if (!chain) return last_openssl_error();
    for (size_t at = 0; at < bytes.size(); at += piece_size) {
        const int piece = static_cast<int>(std::min(piece_size, bytes.size() - at));
        if (BIO_write(chain.get(), bytes.data() + at, piece) != piece) return last_openssl_error();
    }
    if (BIO_flush(chain.get()) != 1) return last_openssl_error();
    char* data = nullptr;
    const long size = BIO_get_mem_data(BIO_next(chain.get()), &data);
    text.assign(data, static_cast<size_t>(std::max(size, 0L)));
    return {};
}

std::string base64_encode(const byte_vector& bytes) {
    std::string text;
    base64_encode(bytes, text, false);
    return text;
}

std::string base64_encode(std::string_view text) { return base64_encode(byte_vector(text.begin(), text.end())); }

crypto_result base64_decode(std::string_view text, byte_vector& bytes, bool line_breaks) {
    bytes.clear();
    const std::string normal = normalize_base64(text, line_breaks);
    if (normal.empty()) return {};
    if (normal.size() > INT_MAX) return crypto_result(bad_parameter_text);

    ERR_clear_error();
    const bio_chain chain =
        base64_filter_over(BIO_new_mem_buf(normal.data(), static_cast<int>(normal.size())), line_breaks);
    if (!chain) return last_openssl_error();
    uint8_t buffer[piece_size];
    for (int read = 0; (read = BIO_read(chain.get(), buffer, sizeof(buffer))) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + read);
    // Undecodable input ends the reading; what OpenSSL queued about it is no failure here.
    ERR_clear_error();
    return {};
}

std::string base64_decode_string(std::string_view text) {
    byte_vector bytes;
    base64_decode(text, bytes, true);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace kelm::crypto
