/*
 * Finds a CMS signature at the end of a stream, parses it and checks it against the bytes in front
 * of it. The constructor works backwards from the end, trailer first and then signature, and
 * leaves cms_ null when a part does not fit; verify and signer_name test that pointer before
 * anything else. verify streams the content through a custom OpenSSL source, then builds each
 * signer's chain with roots from the given file. The stream position is shared state, so
 * stream_size, read_at and verify clear the stream's flags and seek before they read.
 */
#include "kelm/crypto/appended_signature.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include "kelm/crypto/crypto_result.h"
#include "kelm/crypto/openssl_ptr.h"

namespace kelm::crypto {
namespace {

using bio_ptr = openssl_ptr<BIO, BIO_free>;
using store_ptr = openssl_ptr<X509_STORE, X509_STORE_free>;
using store_context_ptr = openssl_ptr<X509_STORE_CTX, X509_STORE_CTX_free>;

// Releases each certificate and then the stack, which matches CMS_get1_certs: it hands out a new
// stack holding its own references.
struct certificates_free {
    void operator()(STACK_OF(X509) * certificates) const { sk_X509_pop_free(certificates, X509_free); }
};
using certificates_ptr = std::unique_ptr<STACK_OF(X509), certificates_free>;

// A signature with a few certificates takes some kilobytes; a length beyond this is damage.
constexpr uint64_t max_signature_size = uint64_t{1} << 20;

// A read-only source of the first `left` bytes of a stream: the signed content, without the
// signature behind it, read piece by piece however large the file is.
struct content_range {
    std::istream* file;
    uint64_t left;
};

// Hands OpenSSL the next piece and counts it off `left`. With 10000 bytes left and requests of
// 4096, the calls give 4096, 4096 and 1808 bytes, then 0 for the end. The retry flags are cleared
// first, because a flag left set would make that 0 look like "try again later".
int read_content_range(BIO* bio, char* out, size_t size, size_t* read) {
    auto* range = static_cast<content_range*>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    // The minimum is taken in 64 bits before the cast, so a large `left` is not cut down where
    // size_t has 32 bits.
    const size_t wanted = static_cast<size_t>(std::min<uint64_t>(size, range->left));
    range->file->read(out, static_cast<std::streamsize>(wanted));
    *read = static_cast<size_t>(range->file->gcount());
    range->left -= *read;
    return *read > 0 ? 1 : 0;
}

// The end is reached when the range is used up, not when the file is: the signature still follows.
// Flush succeeds because nothing is buffered here, and other commands answer 0 as unsupported.
long control_content_range(BIO* bio, int command, long, void*) {
    if (command == BIO_CTRL_EOF) return static_cast<content_range*>(BIO_get_data(bio))->left == 0;
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

// Made once and kept for the process's life.
const BIO_METHOD* content_range_method() {
    static BIO_METHOD* const method = [] {
        BIO_METHOD* made = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "kestrix signed content");
        if (made) {
            BIO_meth_set_read_ex(made, read_content_range);
            BIO_meth_set_ctrl(made, control_content_range);
        }
        return made;
    }();
    return method;
}

// The BIO only borrows the range, which must outlive it. Without the init mark OpenSSL refuses to
// read from the BIO.
bio_ptr content_bio(content_range& range) {
    const BIO_METHOD* method = content_range_method();
    bio_ptr bio(method ? BIO_new(method) : nullptr);
    if (bio) {
        BIO_set_data(bio.get(), &range);
        BIO_set_init(bio.get(), 1);
    }
    return bio;
}

// A stream that failed to open or cannot seek reports -1 as its position, which becomes size 0 and
// so counts as a file without a signature.
uint64_t stream_size(std::istream& file) {
    file.clear();
    file.seekg(0, std::ios::end);
    const std::streamoff end = file.tellg();
    return end > 0 ? static_cast<uint64_t>(end) : 0;
}

std::string read_at(std::istream& file, uint64_t offset, uint64_t size) {
    std::string bytes(static_cast<size_t>(size), '\0');
    file.clear();
    file.seekg(static_cast<std::streamoff>(offset));
    file.read(bytes.data(), static_cast<std::streamsize>(size));
    // A short read shrinks the string, so callers detect missing bytes by comparing sizes.
    bytes.resize(static_cast<size_t>(file.gcount()));
    return bytes;
}

// The roots to chain to, never the system's: those vouch for any code-signing certificate in the
// maker's name. No CA file, or one that cannot be read, leaves the store empty, so that every
// chain fails as untrusted.
store_ptr trust_store(const std::string& ca_file) {
    store_ptr store(X509_STORE_new());
    if (store && !ca_file.empty()) X509_STORE_load_file(store.get(), ca_file.c_str());
    ERR_clear_error();
    return store;
}

// Rejection and validity dates keep results of their own; every other chain error, such as an
// issuer that is not found, counts as an untrusted root.
trust_result chain_error_result(int error) {
    switch (error) {
    case X509_V_ERR_CERT_REJECTED: return trust_result::explicit_distrust;
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_CERT_NOT_YET_VALID: return trust_result::expired;
    default: return trust_result::untrusted_root;
    }
}

// The signer's chain through the signature's certificates to a root of the store. As Windows
// does for code, a signer that names its uses must name code signing among them.
trust_result check_signer_chain(X509_STORE* store, X509* signer, STACK_OF(X509) * certificates) {
    store_context_ptr context(X509_STORE_CTX_new());
    if (!context || X509_STORE_CTX_init(context.get(), store, signer, certificates) != 1)
        return trust_result::untrusted_root;
    if (X509_verify_cert(context.get()) != 1) return chain_error_result(X509_STORE_CTX_get_error(context.get()));
    // OpenSSL returns all bits set for a certificate without the extended key usage extension, so
    // a signer that names no uses passes this test.
    if (!(X509_get_extended_key_usage(signer) & XKU_CODE_SIGN)) return trust_result::wrong_usage;
    return trust_result::trusted;
}

// Takes the first entry of that kind, or gives an empty string when there is none or it cannot be
// converted. The converted text is allocated by OpenSSL and must be freed here.
std::string name_entry_text(const X509_NAME* name, int nid) {
    const int index = X509_NAME_get_index_by_NID(name, nid, -1);
    if (index < 0) return {};
    unsigned char* utf8 = nullptr;
    const int length = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index)));
    std::string text;
    if (length > 0) text.assign(reinterpret_cast<const char*>(utf8), static_cast<size_t>(length));
    OPENSSL_free(utf8);
    return text;
}

}  // namespace

std::optional<signature_trailer> parse_signature_trailer(std::string_view last_bytes, uint64_t file_size) {
    if (last_bytes.size() != signature_trailer_size || file_size < signature_trailer_size ||
        !last_bytes.ends_with(signature_marker))
        return std::nullopt;
    uint64_t length = 0;
    // The cast to uint8_t keeps bytes above 127 from being sign-extended into the length. Bytes
    // ending in 0x10 0x00 after six zeros give 4096; in a file of 10000 bytes the 28-byte trailer
    // leaves 9972, so the content is the first 5876 bytes.
    for (size_t i = 0; i < 8; ++i) length = length << 8 | static_cast<uint8_t>(last_bytes[i]);
    const uint64_t before_trailer = file_size - signature_trailer_size;
    // Checking the length against before_trailer keeps the subtraction below from wrapping around.
    // An equal length is accepted and means empty content.
    if (length == 0 || length > max_signature_size || length > before_trailer) return std::nullopt;
    return signature_trailer{before_trailer - length, length};
}

appended_signature::appended_signature(std::unique_ptr<std::istream> file) : file_(std::move(file)) {
    const uint64_t size = stream_size(*file_);
    // Guards the subtraction in the read offset below; read_error_ stays empty, which verify
    // reports as a file carrying no signature.
    if (size < signature_trailer_size) return;
    const auto trailer =
        parse_signature_trailer(read_at(*file_, size - signature_trailer_size, signature_trailer_size), size);
    if (!trailer) return;
    const std::string der = read_at(*file_, trailer->content_size, trailer->signature_size);
    if (der.size() != trailer->signature_size) return;

    ERR_clear_error();
    const auto* at = reinterpret_cast<const unsigned char*>(der.data());
    // The parser moves `at` past what it consumed, which the next check compares with the end of
    // the buffer.
    cms_ = d2i_CMS_ContentInfo(nullptr, &at, static_cast<long>(der.size()));
    if (cms_ && at != reinterpret_cast<const unsigned char*>(der.data() + der.size())) {
        // Bytes after the signature's own end: not what the trailer says.
        CMS_ContentInfo_free(cms_);
        // Reset so that the destructor does not free the structure a second time.
        cms_ = nullptr;
        read_error_ = "The signature does not fill its length.";
        return;
    }
    content_size_ = trailer->content_size;
    if (!cms_) read_error_ = last_openssl_error().message;
}

appended_signature appended_signature::from_file(const std::string& path) {
    return appended_signature(std::make_unique<std::ifstream>(path, std::ios::binary));
}

appended_signature appended_signature::from_bytes(std::string bytes) {
    return appended_signature(std::make_unique<std::istringstream>(std::move(bytes)));
}

appended_signature::~appended_signature() { CMS_ContentInfo_free(cms_); }

// The source's pointer is taken over and nulled, so only one object ever frees the structure.
appended_signature::appended_signature(appended_signature&& other) noexcept
    : file_(std::move(other.file_)),
      content_size_(other.content_size_),
      cms_(std::exchange(other.cms_, nullptr)),
      read_error_(std::move(other.read_error_)) {}

appended_signature& appended_signature::operator=(appended_signature&& other) noexcept {
    // On self-assignment the free below would release the very structure that is then kept.
    if (this != &other) {
        CMS_ContentInfo_free(cms_);
        file_ = std::move(other.file_);
        content_size_ = other.content_size_;
        cms_ = std::exchange(other.cms_, nullptr);
        read_error_ = std::move(other.read_error_);
    }
    return *this;
}

signature_verdict appended_signature::verify(const std::string& ca_file) const {
    if (!cms_) return {trust_result::no_signature, read_error_};

    // Digest and signature first: the chain is checked below, for code-signing use rather than
    // the e-mail use that CMS verification assumes.
    file_->clear();
    // The range counts from the current position, so the stream must stand at the first content
    // byte.
    file_->seekg(0);
    content_range range{file_.get(), content_size_};
    ERR_clear_error();
    const bio_ptr content = content_bio(range);
    if (!content) return {trust_result::no_signature, last_openssl_error().message};
    // The binary flag hashes the bytes as they are, without line-end conversion. No extra
    // certificates are passed, so signers are looked up among those inside the signature.
    if (CMS_verify(cms_, nullptr, nullptr, content.get(), nullptr, CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY) != 1) {
        // Peeking leaves the queue intact for last_openssl_error. Only the two mismatch reasons
        // mean altered content or signature; other failures are reported as unusable, with
        // OpenSSL's text.
        const int reason = ERR_GET_REASON(ERR_peek_error());
        const crypto_result error = last_openssl_error();
        if (reason == CMS_R_VERIFICATION_FAILURE || reason == CMS_R_CONTENT_VERIFY_ERROR)
            return {trust_result::bad_digest, {}};
        return {trust_result::no_signature, error.message};
    }

    const store_ptr store = trust_store(ca_file);
    const certificates_ptr certificates(CMS_get1_certs(cms_));
    // CMS_verify has matched every signer information to its certificate.
    STACK_OF(X509)* signers = CMS_get0_signers(cms_);
    const int count = signers ? sk_X509_num(signers) : 0;
    trust_result result = store && count > 0 ? trust_result::trusted : trust_result::untrusted_root;
    // Every signer must pass: the loop stops at the first result other than trusted and keeps it.
    // Without a store or signers the result starts as untrusted_root and the loop never runs.
    for (int i = 0; i < count && result == trust_result::trusted; ++i)
        result = check_signer_chain(store.get(), sk_X509_value(signers, i), certificates.get());
    // Frees the stack alone; the certificates in it still belong to cms_.
    sk_X509_free(signers);
    ERR_clear_error();
    return {result, {}};
}

// Reads the name without checking the signature, so a name returned here says nothing about trust.
std::string appended_signature::signer_name() const {
    if (!cms_) return {};
    STACK_OF(CMS_SignerInfo)* signer_infos = CMS_get0_SignerInfos(cms_);
    if (!signer_infos || sk_CMS_SignerInfo_num(signer_infos) == 0) return {};
    CMS_SignerInfo* signer_info = sk_CMS_SignerInfo_value(signer_infos, 0);

    const certificates_ptr certificates(CMS_get1_certs(cms_));
    std::string name;
    for (int i = 0; certificates && i < sk_X509_num(certificates.get()); ++i) {
        X509* certificate = sk_X509_value(certificates.get(), i);
        // A result of 0 means the certificate matches the issuer and serial number, or the key
        // identifier, in the signer information.
        if (CMS_SignerInfo_cert_cmp(signer_info, certificate) != 0) continue;
        const X509_NAME* subject = X509_get_subject_name(certificate);
        name = name_entry_text(subject, NID_commonName);
        if (name.empty()) name = name_entry_text(subject, NID_organizationName);
        break;
    }
    ERR_clear_error();
    return name;
}

}  // namespace kelm::crypto
