#include "kelm/socket/installer_file.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "kelm/crypto/file_signature.h"
#include "kelm/system/system_folders.h"
#include "tests/kelm/crypto/test_pki.h"
#include "tests/support/test_support.h"

namespace kelm::socket {
namespace {

constexpr const char* code_signing =
    "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature\nextendedKeyUsage=codeSigning\n";

// Our own executable with version texts changed in place (same lengths): the texts a program
// file of the maker carries.
std::string own_executable_with(const std::vector<std::pair<std::string, std::string>>& changes) {
    std::string bytes = test::read_file(system::get_executable_path());
    for (const auto& [from, to] : changes) {
        const size_t at = bytes.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        EXPECT_EQ(from.size(), to.size());
        if (at != std::string::npos) bytes.replace(at, from.size(), to);
    }
    return bytes;
}

std::string text(const std::string& key, const std::string& value) { return key + '\0' + value + '\0'; }

TEST(installer_file_test, version_texts_or_the_makers_signature_make_an_installer) {
    crypto::test::test_pki pki;
    const auto root = pki.make_root("root", "/CN=Kestrix Test Root");
    const auto maker = pki.make_certificate("maker", "/CN=QAV Software", root, code_signing);
    const auto other = pki.make_certificate("other", "/CN=Other Software", root, code_signing);
    ASSERT_TRUE(pki.ok());
    crypto::set_signature_ca_file(root.certificate);

    const std::string description = text("FileDescription", "QAV Kestrix");
    const std::string installer = text("FileDescription", "Installer 1");
    const std::string copyright = text("LegalCopyright", "Copyright (C) QAV Software");
    const std::string script = "#!/bin/sh\nexit 0\n";
    struct case_t {
        const char* what;
        std::string bytes;
        bool by_texts;      // check_signature false
        bool by_signature;  // check_signature true
    };
    const case_t cases[] = {
        {"installer texts", own_executable_with({{description, installer}}), true, false},
        {"no installer in the description", own_executable_with({}), false, false},
        {"upper case", own_executable_with({{description, text("FileDescription", "INSTALLER 2")}}), true, false},
        {"another maker's copyright",
         own_executable_with({{description, installer}, {copyright, text("LegalCopyright", "Copyright (C) XYZ Software")}}),
         false, false},
        {"signed by the maker", pki.sign(script, maker), false, true},
        {"signed by someone else", pki.sign(script, other), false, false},
        {"unsigned script", script, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = pki.file("candidate");
        test::write_file(path, c.bytes);
        EXPECT_EQ(is_valid_installer_file(path, false), c.by_texts);
        EXPECT_EQ(is_valid_installer_file(path, true), c.by_signature);
    }
    crypto::set_signature_ca_file("");
}

TEST(installer_file_test, an_empty_or_missing_path_is_no_installer) {
    for (const bool check_signature : {false, true}) {
        EXPECT_FALSE(is_valid_installer_file("", check_signature));
        EXPECT_FALSE(is_valid_installer_file("/nonexistent/setup.exe", check_signature));
    }
}

}  // namespace
}  // namespace kelm::socket
