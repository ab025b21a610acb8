/*
 * Checks how a signature appended to a file is found and what happens when it is damaged. A file
 * is laid out as content, signature and a fixed trailer that gives the signature's length and ends
 * in a marker. The first test feeds the trailer parser alone; the second passes whole files
 * through appended_signature and expects no_signature for each.
 */
#include "kelm/crypto/appended_signature.h"

#include <gtest/gtest.h>

#include "tests/kelm/crypto/test_pki.h"

namespace kelm::crypto {
namespace {

using test::appended_trailer;

TEST(parse_signature_trailer, where_the_parts_lie) {
    struct trailer_case {
        const char* what;
        std::string last_bytes;
        uint64_t file_size;
        std::optional<signature_trailer> expected;
    };
    // The trailer takes 28 bytes, so a 1000-byte file with a 100-byte signature has 1000 - 28 -
    // 100 = 872 bytes of content. The over-long case uses 1048577 in a file of 1 GiB, so that file
    // size is not what refuses it. In the wrapping case, adding 28 to the largest uint64_t gives
    // 27, which would seem to fit.
    const trailer_case cases[] = {
        {"content and signature", appended_trailer(100), 1000, signature_trailer{872, 100}},
        {"signature alone", appended_trailer(100), 128, signature_trailer{0, 100}},
        {"signature longer than the file", appended_trailer(101), 128, std::nullopt},
        {"zero length", appended_trailer(0), 1000, std::nullopt},
        {"length past any signature", appended_trailer(uint64_t{1} << 20 | 1), uint64_t{1} << 30, std::nullopt},
        {"length that wraps", appended_trailer(~uint64_t{0}), 1000, std::nullopt},
        {"other marker", appended_trailer(100, "~kestrix signature~\r"), 1000, std::nullopt},
        {"file smaller than a trailer", appended_trailer(1), 27, std::nullopt},
        {"short tail", appended_trailer(100).substr(1), 1000, std::nullopt},
    };
    for (const trailer_case& c : cases)
        EXPECT_EQ(parse_signature_trailer(c.last_bytes, c.file_size), c.expected) << c.what;
}

TEST(appended_signature, damaged_files_carry_no_signature) {
    const std::string der_garbage(64, '\x30');
    struct damage_case {
        const char* what;
        std::string bytes;
        bool error_text;  // OpenSSL had something to say about the signature
    };
    // Error text is expected only where the trailer holds and OpenSSL gets to parse the bytes. The
    // last case, 05 00, is a well-formed DER NULL, so it fails for its type and not its encoding.
    const damage_case cases[] = {
        {"empty", "", false},
        {"no trailer", "just an installer", false},
        {"trailer only", appended_trailer(0), false},
        {"length beyond the file", "abc" + appended_trailer(4), false},
        {"not DER", "content" + std::string(40, 'x') + appended_trailer(40), true},
        {"DER that is no CMS", "content" + der_garbage + appended_trailer(der_garbage.size()), true},
        {"DER of another type", "content" + std::string("\x05\x00", 2) + appended_trailer(2), true},
    };
    for (const damage_case& c : cases) {
        const appended_signature signature = appended_signature::from_bytes(c.bytes);
        EXPECT_FALSE(signature.is_readable()) << c.what;
        EXPECT_EQ(signature.signer_name(), "") << c.what;
        // The roots file does not exist, yet the verdict must be about the missing signature, not
        // the roots.
        const signature_verdict verdict = signature.verify("/nonexistent/roots.pem");
        EXPECT_EQ(verdict.result, trust_result::no_signature) << c.what;
        EXPECT_EQ(!verdict.error_text.empty(), c.error_text) << c.what << ": " << verdict.error_text;
    }
}

}  // namespace
}  // namespace kelm::crypto
