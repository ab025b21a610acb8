// The signature appended to an installer: the trailer, the CMS SignedData read from it, the digest
// check over the content and the signer's name. The roots file is absent, so every chain ends
// untrusted; chain building is OpenSSL's own code, the reading before it is ours.

#include <cstddef>
#include <cstdint>
#include <string>

#include "kelm/crypto/appended_signature.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kelm::fuzz::quiet_log();
    const auto signature =
        kelm::crypto::appended_signature::from_bytes(std::string(reinterpret_cast<const char*>(data), size));
    const kelm::crypto::signature_verdict verdict = signature.verify("/nonexistent/kestrix-fuzz-roots.pem");
    if (verdict.result == kelm::crypto::trust_result::trusted) __builtin_trap();  // nothing can chain to no root
    signature.signer_name();
    return 0;
}
