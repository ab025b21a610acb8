#pragma once
// The signature appended to an installer file: the file's bytes, a DER CMS SignedData over all
// of them (detached content), its length in 8 big-endian bytes, then the marker line. Reading
// and checking it with OpenSSL; what a check means for the program (which signer, which texts)
// belongs to file_signature.h. Files are outside input: every count is checked against the
// bytes present before anything is allocated.

#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct CMS_ContentInfo_st;  // OpenSSL's CMS_ContentInfo

namespace kelm::crypto {

inline constexpr std::string_view signature_marker = "~kestrix signature~\n";
inline constexpr size_t signature_trailer_size = 8 + signature_marker.size();

// Where the parts of a signed file lie.
struct signature_trailer {
    uint64_t content_size = 0;    // the signed bytes, from the start of the file
    uint64_t signature_size = 0;  // the DER signature, right after them

    bool operator==(const signature_trailer&) const = default;
};

// The trailer held in the last signature_trailer_size bytes of a file of that size; nothing when
// the marker is missing or the length is 0, larger than a signature can be or more than the file holds.
std::optional<signature_trailer> parse_signature_trailer(std::string_view last_bytes, uint64_t file_size);

// The outcome of a check, as the Windows trust check numbers it (WinVerifyTrust's results).
enum class trust_result : uint32_t {
    trusted = 0,
    no_signature = 0x800B0100,       // TRUST_E_NOSIGNATURE: none, or none that can be read
    bad_digest = 0x80096010,         // TRUST_E_BAD_DIGEST: the bytes or the signature do not match
    expired = 0x800B0101,            // CERT_E_EXPIRED: a certificate outside its validity period
    untrusted_root = 0x800B0109,     // CERT_E_UNTRUSTEDROOT: no chain to a trusted root
    wrong_usage = 0x800B0110,        // CERT_E_WRONG_USAGE: the signer may not sign code
    explicit_distrust = 0x800B0111,  // TRUST_E_EXPLICIT_DISTRUST: a certificate the store rejects
};

struct signature_verdict {
    trust_result result = trust_result::no_signature;
    // For no_signature: OpenSSL's text when a signature was there but could not be read or used;
    // empty when the file carries none.
    std::string error_text;
};

class appended_signature {
public:
    // Reads the trailer and the signature of a file, or of a whole file's bytes.
    static appended_signature from_file(const std::string& path);
    static appended_signature from_bytes(std::string bytes);

    ~appended_signature();
    appended_signature(appended_signature&& other) noexcept;
    appended_signature& operator=(appended_signature&& other) noexcept;

    // A signature was found and could be read; it may still be invalid.
    bool is_readable() const { return cms_ != nullptr; }

    // The content's digest and signature for every signer, then each signer's chain to a root of
    // the PEM CA file (empty: no root, every chain fails) and its use for code signing. Revocation is not
    // checked. The content is read from the file as it is now, through this object's own reader:
    // one check at a time per object.
    signature_verdict verify(const std::string& ca_file) const;

    // The simple display name (common name, else organisation) of the certificate that the first
    // signer information names, as UTF-8; empty when no certificate of the signature is the signer's.
    std::string signer_name() const;

private:
    explicit appended_signature(std::unique_ptr<std::istream> file);

    std::unique_ptr<std::istream> file_;
    uint64_t content_size_ = 0;
    CMS_ContentInfo_st* cms_ = nullptr;  // null when there is no readable signature
    std::string read_error_;             // OpenSSL's text when the signature could not be read
};

}  // namespace kelm::crypto
