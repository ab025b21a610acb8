/*
 * Checks when a file counts as an installer: by its version texts, by the maker's signature, or by
 * both. The fixture makes a small set of certificates for each test, and the tests write a
 * candidate file, choose the trusted root and ask for a verdict. The trusted root outlives a test,
 * so it is cleared afterwards. What a process takes from its environment is tested in a child
 * process, which the parent starts with the variables it needs.
 */
#include "kelm/socket/installer_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "kelm/crypto/file_signature.h"
#include "kelm/log.h"
#include "tests/kelm/crypto/test_pki.h"
#include "tests/kelm/socket/installer_programs.h"
#include "tests/kelm/socket/net_test_support.h"
#include "tests/support/child_test_run.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_support.h"

namespace kelm::socket {
namespace {

// Shared by all three signing certificates, so that they differ in their name or their root and
// not in what they may be used for.
constexpr const char* code_signing =
    "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature\nextendedKeyUsage=codeSigning\n";

using test::own_executable_with;
using test::version_text;

// A root that vouches for the maker and another, a root that vouches for a stranger in the
// maker's name, and no trust store set when a test ends.
class installer_file_test : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pki.ok()); }
    void TearDown() override { crypto::set_signature_ca_file(""); }

    std::string write(const std::string& bytes) {
        // Each call overwrites the same file, so a candidate must be checked before the next one
        // is written.
        const std::string path = pki.file("candidate");
        test::write_file(path, bytes);
        return path;
    }

    // Members are initialised in the order of their declaration: pki has to stay first, and a root
    // has to stand before the certificates it signs.
    crypto::test::test_pki pki;
    const crypto::test::identity root = pki.make_root("root", "/CN=Kestrix Test Root");
    const crypto::test::identity stranger_root = pki.make_root("stranger-root", "/CN=Stranger Root");
    const crypto::test::identity maker = pki.make_certificate("maker", "/CN=QAV Software", root, code_signing);
    // Signed by the same root as the maker, so what tells it apart is its name.
    const crypto::test::identity other = pki.make_certificate("other", "/CN=Other Software", root, code_signing);
    // Carries the maker's exact name, so a check of the name without the root would let it pass.
    const crypto::test::identity maker_stranger =
        pki.make_certificate("maker-stranger", "/CN=QAV Software", stranger_root, code_signing);
};

TEST_F(installer_file_test, version_texts_and_the_makers_signature_make_an_installer) {
    crypto::set_signature_ca_file(root.certificate);

    const std::string description = version_text("FileDescription", "QAV Kestrix");
    const std::string installer = version_text("FileDescription", "Installer 1");
    const std::string copyright = version_text("LegalCopyright", "Copyright (C) QAV Software");
    const std::string script = "#!/bin/sh\nexit 0\n";
    const std::string installer_program = own_executable_with({{description, installer}});
    struct case_t {
        const char* what;
        std::string bytes;
        bool by_texts;      // check_signature false
        bool by_signature;  // check_signature true
        bool both;          // is_signed_installer_file
    };
    // The two checks are independent: the script signed by the maker passes by signature without
    // any version texts, and the unsigned installer passes by texts. The last column is true just
    // where both others are, which happens in one row.
    const case_t cases[] = {
        {"installer texts", installer_program, true, false, false},
        {"no installer in the description", own_executable_with({}), false, false, false},
        {"upper case", own_executable_with({{description, version_text("FileDescription", "INSTALLER 2")}}), true,
         false, false},
        {"another maker's copyright",
         own_executable_with({{description, installer},
                              {copyright, version_text("LegalCopyright", "Copyright (C) XYZ Software")}}),
         false, false, false},
        {"installer texts signed by the maker", pki.sign(installer_program, maker), true, true, true},
        {"installer texts signed by someone else", pki.sign(installer_program, other), true, false, false},
        {"installer texts signed in the maker's name under another root", pki.sign(installer_program, maker_stranger),
         true, false, false},
        {"a script signed by the maker", pki.sign(script, maker), false, true, false},
        {"unsigned script", script, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = write(c.bytes);
        EXPECT_EQ(is_valid_installer_file(path, false), c.by_texts);
        EXPECT_EQ(is_valid_installer_file(path, true), c.by_signature);
        EXPECT_EQ(is_signed_installer_file(path), c.both);
    }
}

TEST_F(installer_file_test, without_a_ca_file_no_signature_passes_and_the_first_refusal_says_why) {
    crypto::set_signature_ca_file("");
    const std::string path = write(pki.sign("#!/bin/sh\nexit 0\n", maker));
    const test::log_capture log;
    EXPECT_FALSE(is_valid_installer_file(path, true));
    EXPECT_FALSE(is_valid_installer_file(path, true));
    // Two refusals but one warning: the second check does not repeat it.
    EXPECT_EQ(test::count_containing(log.texts(log_level_warning), "KESTRIX_SIGNATURE_CA_FILE"), 1u);
}

TEST_F(installer_file_test, the_setting_stands_in_for_the_configured_ca_file) {
    const std::string path = write(pki.sign("#!/bin/sh\nexit 0\n", maker));
    use_signature_ca_file(stranger_root.certificate);
    EXPECT_FALSE(is_valid_installer_file(path, true));
    {
        const test::scoped_environment_variable setting{"KESTRIX_SIGNATURE_CA_FILE", root.certificate};
        // The argument names the wrong root on purpose: the file can pass only if the variable
        // wins over it.
        use_signature_ca_file(stranger_root.certificate);
        EXPECT_TRUE(is_valid_installer_file(path, true));
    }
    use_signature_ca_file(root.certificate);
    EXPECT_TRUE(is_valid_installer_file(path, true));
}

constexpr const char* signed_file_variable = "KESTRIX_TEST_SIGNED_FILE";

// The setting is read when the process first checks a signature, so the test runs itself again
// as the child that checks.
TEST_F(installer_file_test, a_process_started_with_the_setting_trusts_its_roots) {
    const std::string path = write(pki.sign("#!/bin/sh\nexit 0\n", maker));
    for (const bool configured : {true, false}) {
        SCOPED_TRACE(configured);
        std::vector<std::string> settings = {std::string(signed_file_variable) + "=" + path};
        if (configured) settings.push_back("KESTRIX_SIGNATURE_CA_FILE=" + root.certificate);
        const int32_t status = test::run_child_tests("installer_file_child.*", settings);
        // A status of -1 has to be ruled out first, because as a non-zero value it would pass for
        // the expected failure of the run without the setting.
        ASSERT_NE(status, -1);
        EXPECT_EQ(status == 0, configured);
    }
}

TEST(installer_file_child, checks_with_the_settings_the_process_started_with) {
    const char* path = std::getenv(signed_file_variable);
    // In an ordinary run the variable is not set and the test skips. It uses no fixture, so
    // nothing in it sets a CA file before the check, and the verdict rests on the environment the
    // process was given.
    if (!path) GTEST_SKIP() << "runs as the child of a_process_started_with_the_setting_trusts_its_roots";
    EXPECT_TRUE(is_valid_installer_file(path, true));
}

TEST(installer_file, an_empty_or_missing_path_is_no_installer) {
    // A file that cannot be read is refused in both modes with a plain false.
    for (const bool check_signature : {false, true}) {
        EXPECT_FALSE(is_valid_installer_file("", check_signature));
        EXPECT_FALSE(is_valid_installer_file("/nonexistent/setup.exe", check_signature));
    }
    EXPECT_FALSE(is_signed_installer_file("/nonexistent/setup.exe"));
}

}  // namespace
}  // namespace kelm::socket
