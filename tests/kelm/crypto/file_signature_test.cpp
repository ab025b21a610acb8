/*
 * Checks who signed a file and whether the signature can be trusted, which are separate questions.
 * verify_file_signature asks whether the signature holds and leads to a configured root,
 * is_file_signed_by compares only the signer's name, and verify_file_signer requires both with the
 * maker's name. The fixture builds a small PKI once, signs content in the appended form and writes
 * it to files for these functions to read. The trusted roots are a process-wide setting, so SetUp
 * points it at the test root and TearDown clears it again.
 */
#include "kelm/crypto/file_signature.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>
#include <openssl/cms.h>
#include <openssl/x509.h>

#include "kelm/crypto/appended_signature.h"
#include "kelm/system/file_version.h"
#include "kelm/system/system_folders.h"
#include "tests/kelm/crypto/test_pki.h"
#include "tests/support/scoped_environment.h"

namespace kelm::crypto {
namespace {

constexpr const char* maker = "QAV Software";
constexpr const char* code_signing =
    "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature\nextendedKeyUsage=codeSigning\n";
// Longer than the maker's name: its certificate sorts after the maker's in a signature's bag.
const std::string other_name = "Someone Else Who Signs With A Much Longer Name Than The Maker";
constexpr const char* intermediate_ca = "basicConstraints=critical,CA:TRUE\nkeyUsage=keyCertSign\n";

// One root the program trusts, one it does not, and the signers the cases need.
class file_signature_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        pki_ = new test::test_pki;
        test::test_pki& pki = *pki_;
        const test::identity root = pki.make_root("root", "/CN=Kestrix Test Root");
        const test::identity stranger_root = pki.make_root("stranger-root", "/CN=Stranger Root");
        const test::identity intermediate =
            pki.make_certificate("intermediate", "/CN=Kestrix Test Signing CA", root, intermediate_ca);
        // The values fill signer_set by position, so a new signer must go in at the same place
        // here and in the struct. Each differs from the plain maker in one respect that a case
        // below depends on: the name field, the issuer, the allowed use or the validity.
        signers_ = new signer_set{
            pki.make_certificate("maker", "/CN=QAV Software/O=Someone Else", root, code_signing),
            pki.make_certificate("maker-org", "/O=QAV Software/OU=Builds", root, code_signing),
            pki.make_certificate("maker-below", "/CN=QAV Software", intermediate, code_signing),
            pki.make_certificate("other", "/CN=" + other_name + "/O=QAV Software", root, code_signing),
            pki.make_certificate("maker-stranger", "/CN=QAV Software", stranger_root, code_signing),
            pki.make_certificate("maker-tls", "/CN=QAV Software", root, "extendedKeyUsage=serverAuth\n"),
            pki.make_certificate("maker-expired", "/CN=QAV Software", root, code_signing, 0),
            intermediate,
        };
        // The same root marked as never to be trusted.
        ASSERT_TRUE(test::run({"openssl", "x509", "-in", root.certificate, "-addreject", "anyExtendedKeyUsage",
                               "-trustout", "-out", pki.file("rejected-root.pem")}));
        ASSERT_TRUE(pki.ok());
    }
    static void TearDownTestSuite() {
        delete signers_;
        delete pki_;
    }
    // Set again before every test because some tests switch to other roots, which would otherwise
    // stay in force for the next one.
    void SetUp() override { set_signature_ca_file(pki_->file("root.pem")); }
    void TearDown() override { set_signature_ca_file(""); }

    // Writing a name again replaces the earlier file, so cases in a loop can share one path.
    std::string write(const std::string& name, const std::string& bytes) {
        const std::string path = pki_->file(name);
        kelm::test::write_file(path, bytes);
        return path;
    }

    // The order of the members must match the list in SetUpTestSuite.
    struct signer_set {
        test::identity maker, maker_org, maker_below, other, maker_stranger, maker_tls, maker_expired, intermediate;
    };
    static test::test_pki* pki_;
    static signer_set* signers_;
    // Over 64 KiB in length, so a file larger than a small read buffer goes through the checks.
    const std::string content_ = "#!/bin/sh\necho installing\n" + std::string(70000, 'i');
};
test::test_pki* file_signature_test::pki_ = nullptr;
file_signature_test::signer_set* file_signature_test::signers_ = nullptr;

TEST_F(file_signature_test, our_executable_names_the_maker) {
    // The test program itself must carry the maker's name as its company name for this to pass.
    EXPECT_EQ(system::get_file_company_name(system::get_executable_path()), maker);
}

TEST_F(file_signature_test, signature_cases) {
    const signer_set& s = *signers_;
    std::string altered = pki_->sign(content_, s.maker);
    // Flips one bit inside the content and leaves signature and trailer intact, so the file still
    // parses and only the check of the content can fail.
    altered[1234] ^= 0x20;
    // The empty last argument drops the default signing options, so signed attributes are
    // included. The signature then covers the attributes, which hold a digest of the content. A
    // change to the content shows up as a digest mismatch and not as a bad signature, yet both
    // must give the same reason.
    std::string altered_under_attributes = pki_->sign(content_, s.maker, {}, {});
    altered_under_attributes[0] ^= 0x01;
    struct signature_case {
        const char* what;
        std::string bytes;
        bool valid;          // verify_file_signature
        bool by_maker;       // verify_file_signer
        std::string reason;  // the end of verify_file_signer's reason
    };
    // The signer's name is the common name, and the organisation counts only when there is none.
    // That is why "maker" passes with O=Someone Else, "maker by organisation" passes without a CN,
    // and "someone else" fails although its O is the maker. A missing intermediate breaks the
    // chain and so gives the same code as an untrusted root.
    const signature_case cases[] = {
        {"unsigned", content_, false, false, "'.  is not digitally signed."},
        {"maker", pki_->sign(content_, s.maker), true, true, ""},
        {"maker with signed attributes", pki_->sign(content_, s.maker, {}, {}), true, true, ""},
        {"maker by organisation", pki_->sign(content_, s.maker_org), true, true, ""},
        {"maker below an intermediate", pki_->sign(content_, s.maker_below, {s.intermediate.certificate}), true, true,
         ""},
        {"empty content", pki_->sign("", s.maker), true, true, ""},
        {"someone else", pki_->sign(content_, s.other), true, false,
         "File was signed by : " + other_name + ". Expected : QAV Software"},
        {"untrusted root", pki_->sign(content_, s.maker_stranger), false, false, "WinVerifyTrust returned : 800b0109"},
        {"intermediate missing", pki_->sign(content_, s.maker_below), false, false,
         "WinVerifyTrust returned : 800b0109"},
        {"content changed", altered, false, false, "WinVerifyTrust returned : 80096010"},
        {"content changed under signed attributes", altered_under_attributes, false, false,
         "WinVerifyTrust returned : 80096010"},
        {"not for code", pki_->sign(content_, s.maker_tls), false, false, "WinVerifyTrust returned : 800b0110"},
        {"expired", pki_->sign(content_, s.maker_expired), false, false, "WinVerifyTrust returned : 800b0101"},
    };
    for (const signature_case& c : cases) {
        const std::string path = write("case.exe", c.bytes);
        EXPECT_EQ(verify_file_signature(path), c.valid) << c.what;
        std::string reason;
        EXPECT_EQ(verify_file_signer(path, &reason), c.by_maker) << c.what;
        if (!c.by_maker) {
            EXPECT_TRUE(reason.ends_with(c.reason)) << c.what << ": " << reason;
        }
        // The prefix with the path is expected only when the signature itself fails. A valid
        // signature by someone else is reported by name instead.
        if (!c.valid) {
            EXPECT_TRUE(reason.starts_with("Verifying signature for '" + path + "'. ")) << c.what;
        }
    }
}

// The DER signature of a file signed in the appended form.
std::string signature_of(const std::string& bytes) {
    // The bytes must be at least as long as a trailer, or this subtraction wraps around. A trailer
    // that does not parse gives an empty string.
    const size_t trailer_at = bytes.size() - signature_trailer_size;
    const auto trailer = parse_signature_trailer(bytes.substr(trailer_at), bytes.size());
    return trailer ? bytes.substr(trailer->content_size, trailer->signature_size) : std::string();
}

TEST_F(file_signature_test, signer_is_the_one_the_signer_information_names) {
    // Signed by someone the root vouches for, carrying the maker's genuine certificate first.
    const std::string bytes =
        pki_->sign(content_, signers_->other, {signers_->maker.certificate, signers_->other.certificate},
                   {"-noattr", "-nocerts"});
    const std::string path = write("decoy.exe", bytes);

    // The maker's certificate is indeed the first of the bag.
    const std::string der = signature_of(bytes);
    // d2i_CMS_ContentInfo moves this pointer past what it read, so it has to be a variable of its
    // own.
    const unsigned char* at = reinterpret_cast<const unsigned char*>(der.data());
    CMS_ContentInfo* cms = d2i_CMS_ContentInfo(nullptr, &at, static_cast<long>(der.size()));
    ASSERT_NE(cms, nullptr);
    // The stack and its certificates are handed over with references of their own, so they are
    // freed apart from the CMS object.
    STACK_OF(X509)* bag = CMS_get1_certs(cms);
    ASSERT_EQ(sk_X509_num(bag), 2);
    char first[256];
    X509_NAME_oneline(X509_get_subject_name(sk_X509_value(bag, 0)), first, sizeof(first));
    EXPECT_STREQ(first, "/CN=QAV Software/O=Someone Else");
    sk_X509_pop_free(bag, X509_free);
    CMS_ContentInfo_free(cms);

    // Taking the first certificate of the bag would report the maker here. The name must come from
    // the certificate that the signer information points to, while the signature as such remains
    // valid.
    const appended_signature signature = appended_signature::from_bytes(bytes);
    EXPECT_TRUE(verify_file_signature(path));
    EXPECT_EQ(signature.signer_name(), other_name);
    EXPECT_FALSE(verify_file_signer(path));
    EXPECT_FALSE(is_file_signed_by(path, maker));
}

TEST_F(file_signature_test, name_is_checked_apart_from_trust) {
    const std::string path = write("stranger.exe", pki_->sign(content_, signers_->maker_stranger));
    // The name matches although the root is not trusted, so this call alone says nothing about
    // trust. The comparison is exact: a trailing space or another case is a mismatch.
    EXPECT_TRUE(is_file_signed_by(path, maker));
    EXPECT_FALSE(is_file_signed_by(path, "QAV Software "));
    EXPECT_FALSE(is_file_signed_by(path, "qav software"));

    std::string reason;
    EXPECT_FALSE(is_file_signed_by(write("plain.exe", content_), maker, &reason));
    EXPECT_EQ(reason, "CryptQueryObject failed.");
    // An empty name and a path without a file are refused alike, and the reason ends with the name
    // as it was given.
    for (const std::string& missing : {std::string(), pki_->file("absent.exe")}) {
        EXPECT_FALSE(is_file_signed_by(missing, maker, &reason));
        EXPECT_EQ(reason, "Empty file name or missing file. " + missing);
        EXPECT_FALSE(verify_file_signature(missing));
        EXPECT_FALSE(verify_file_signer(missing));
    }
}

TEST_F(file_signature_test, trust_comes_from_the_configured_roots) {
    const std::string path = write("maker.exe", pki_->sign(content_, signers_->maker));
    // Establishes that the file passes under the normal root, so the failures below come from the
    // change of roots alone.
    ASSERT_TRUE(verify_file_signer(path));

    std::string reason;
    // This is the same root certificate with a reject mark added, so the chain is still found. The
    // result must be distrust, with a reason different from that of an unknown root.
    set_signature_ca_file(pki_->file("rejected-root.pem"));
    EXPECT_FALSE(verify_file_signer(path, &reason));
    const std::string distrusted =
        "'. The signing entity is explicitly distrusted or the signing certificate was revoked.";
    EXPECT_TRUE(reason.ends_with(distrusted)) << reason;

    set_signature_ca_file(pki_->file("stranger-root.pem"));
    EXPECT_FALSE(verify_file_signature(path));
    // A roots file that cannot be found means that nothing is trusted, not that the check is left
    // out.
    set_signature_ca_file(pki_->file("absent-roots.pem"));
    EXPECT_FALSE(verify_file_signature(path));
}

// OpenSSL's default roots, which SSL_CERT_FILE names, here hold the stranger's root: a certificate
// in the maker's name that it issued must still be refused.
TEST_F(file_signature_test, the_systems_roots_are_never_trusted) {
    // Stays set until the end of the test, so it covers both rounds of the loop.
    const kelm::test::scoped_environment_variable system_roots{"SSL_CERT_FILE", pki_->file("stranger-root.pem")};
    const std::string stranger = write("stranger.exe", pki_->sign(content_, signers_->maker_stranger));
    const std::string maker_signed = write("maker.exe", pki_->sign(content_, signers_->maker));
    for (const std::string& roots : {std::string(), pki_->file("root.pem")}) {
        SCOPED_TRACE(roots);
        set_signature_ca_file(roots);
        std::string reason;
        EXPECT_FALSE(verify_file_signer(stranger, &reason));
        EXPECT_TRUE(reason.ends_with("WinVerifyTrust returned : 800b0109")) << reason;
        // Without a configured root even the maker's own file is refused; with root.pem it passes,
        // which shows that the refusal of the stranger is not a general failure.
        EXPECT_EQ(verify_file_signer(maker_signed), !roots.empty());
    }
}

TEST_F(file_signature_test, checks_run_on_several_threads_at_once) {
    const std::string good = write("good.exe", pki_->sign(content_, signers_->maker));
    const std::string bad = write("bad.exe", pki_->sign(content_, signers_->other));
    // One int for each thread, so the threads write to separate objects and need no lock. The
    // elements are read after all joins.
    std::vector<int> passed(4, 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < passed.size(); ++t)
        threads.emplace_back([&, t] {
            // The good file adds 1 and the bad one 0 in each of the five rounds, so every thread
            // must end at 5. A mix-up of results between threads would change the sum.
            for (int i = 0; i < 5; ++i) passed[t] += verify_file_signer(good) + verify_file_signer(bad);
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(passed, std::vector<int>(4, 5));
}

TEST_F(file_signature_test, damaged_trailers_fail_without_harm) {
    const std::string good = pki_->sign(content_, signers_->maker);
    const std::string der = signature_of(good);
    ASSERT_FALSE(der.empty());
    std::string flipped = der;
    // Inverts all bits of one byte in the middle, so the length and the trailer still fit.
    flipped[der.size() / 2] ^= 0xff;
    using test::appended_trailer;

    // Some cases break the trailer, others only the bytes it points to. With the length one short,
    // the signature starts a byte late; with it one long, the last content byte is taken in. With
    // a byte after the signature or the signature twice, a complete DER structure comes first, and
    // the bytes left over must still cause a refusal.
    const std::pair<const char*, std::string> cases[] = {
        {"marker cut", good.substr(0, good.size() - 1)},
        {"trailer cut", good.substr(0, good.size() - signature_trailer_size + 3)},
        {"signature cut", content_ + der.substr(0, der.size() / 2) + appended_trailer(der.size() / 2)},
        {"length zero", content_ + der + appended_trailer(0)},
        {"length one short", content_ + der + appended_trailer(der.size() - 1)},
        {"length one long", content_ + der + appended_trailer(der.size() + 1)},
        {"length huge", content_ + der + appended_trailer(~uint64_t{0})},
        {"byte after the signature", content_ + der + '\0' + appended_trailer(der.size() + 1)},
        {"signature byte flipped", content_ + flipped + appended_trailer(der.size())},
        {"signature zeroed", content_ + std::string(der.size(), '\0') + appended_trailer(der.size())},
        {"signature twice", content_ + der + der + appended_trailer(2 * der.size())},
    };
    for (const auto& [what, bytes] : cases) {
        const std::string path = write("damaged.exe", bytes);
        EXPECT_FALSE(verify_file_signature(path)) << what;
        EXPECT_FALSE(verify_file_signer(path)) << what;
    }
}

}  // namespace
}  // namespace kelm::crypto
