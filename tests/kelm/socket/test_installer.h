#pragma once
// A stand-in for the maker's installers: a small program whose version texts say it is one, for
// the tests that sign it with a certificate of the test CA.

#include <cstdint>
#include <string>

#include "tests/kelm/crypto/test_pki.h"
#include "tests/support/test_support.h"

namespace kelm::test {

// The extensions of a code-signing certificate.
inline constexpr const char* code_signing =
    "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature\nextendedKeyUsage=codeSigning\n";

// A small program carrying an installer's version texts, in the note our executables carry them in;
// made in the folder.
inline std::string make_installer_program(const std::string& folder) {
    static constexpr char pairs[] = "FileDescription\0QAV Brell Installer\0LegalCopyright\0Copyright (C) QAV Software\0";
    const std::string texts(pairs, sizeof(pairs) - 1);
    std::string note;
    const auto add_u32 = [&note](uint32_t value) {
        for (int i = 0; i < 4; ++i) note += static_cast<char>(value >> (8 * i));
    };
    add_u32(8);
    add_u32(static_cast<uint32_t>(texts.size()));
    add_u32(1);
    note += std::string("Kestrix\0", 8) + texts;
    note.resize((note.size() + 3) / 4 * 4, '\0');
    write_file(folder + "/note.bin", note);
    const std::string program = folder + "/installer";
    crypto::test::run({"objcopy", "--add-section", ".note.kestrix.version=" + folder + "/note.bin", "/bin/true",
                       program});
    return read_file(program);
}

// The test CA's root and the maker's code-signing certificate below it.
struct installer_signer {
    explicit installer_signer(crypto::test::test_pki& pki)
        : root(pki.make_root("root", "/CN=Kestrix Test Root")),
          maker(pki.make_certificate("maker", "/CN=QAV Software", root, code_signing)) {}

    crypto::test::identity root;
    crypto::test::identity maker;
};

}  // namespace kelm::test
