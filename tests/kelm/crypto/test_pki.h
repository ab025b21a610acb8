#pragma once
// A throw-away public-key infrastructure made at run time with the openssl command line: RSA key
// pairs, a root CA, certificates it or another issuer signs, and files signed in the appended
// form that installers carry. Everything lives in a private folder removed with the object.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kelm/platform/process.h"
#include "tests/support/test_support.h"

namespace kelm::crypto::test {

// Runs a program to its end; true when it exited with 0.
inline bool run(std::vector<std::string> arguments) {
    platform::process_start start;
    start.arguments = std::move(arguments);
    int32_t status = -1;
    return !platform::run_process(start, status) && status == 0;
}

// What follows a signature of that length: the length in 8 big-endian bytes and the marker line.
inline std::string appended_trailer(uint64_t length, std::string_view marker = "~kestrix signature~\n") {
    std::string bytes(8, '\0');
    for (size_t i = 0; i < 8; ++i) bytes[7 - i] = static_cast<char>(length >> (8 * i));
    return bytes + std::string(marker);
}

// A certificate with its private key: <stem>.pem and <stem>.key.
struct identity {
    std::string certificate;
    std::string key;
};

class test_pki {
public:
    std::string file(const std::string& name) const { return dir_.file(name); }

    // A 2048-bit RSA key pair: <name>.key (private) and <name>.pub (public), both PEM.
    bool make_rsa_key_pair(const std::string& name) {
        return run({"openssl", "genpkey", "-quiet", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out",
                    file(name + ".key")}) &&
               run({"openssl", "pkey", "-in", file(name + ".key"), "-pubout", "-out", file(name + ".pub")});
    }

    // A self-signed CA certificate on a P-256 key.
    identity make_root(const std::string& name, const std::string& subject) {
        const identity made{file(name + ".pem"), file(name + ".key")};
        ok_ = ok_ && run({"openssl", "req", "-x509", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
                          "-nodes", "-keyout", made.key, "-out", made.certificate, "-subj", subject, "-days", "2"});
        return made;
    }

    // A certificate issued by `issuer` with the extensions given as configuration lines, valid for
    // that many days from now (0: it has expired by the time it is checked).
    identity make_certificate(const std::string& name, const std::string& subject, const identity& issuer,
                              const std::string& extensions, int days = 2) {
        const identity made{file(name + ".pem"), file(name + ".key")};
        kelm::test::write_file(file(name + ".ext"), extensions);
        ok_ = ok_ &&
              run({"openssl", "req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                   "-keyout", made.key, "-out", file(name + ".csr"), "-subj", subject}) &&
              // Serials differ: a signer is found by its issuer and serial.
              run({"openssl", "x509", "-req", "-in", file(name + ".csr"), "-CA", issuer.certificate, "-CAkey",
                   issuer.key, "-set_serial", std::to_string(++serial_), "-days", std::to_string(days), "-extfile",
                   file(name + ".ext"), "-out", made.certificate});
        return made;
    }

    // `content` followed by its detached DER signature made by `openssl cms`, the signature's
    // length in 8 big-endian bytes and the marker line. `extra` certificates join the signature's
    // bag; `options` are further options of `openssl cms -sign` (by default no signed attributes,
    // as installers are signed).
    std::string sign(const std::string& content, const identity& signer, const std::vector<std::string>& extra = {},
                     const std::vector<std::string>& options = {"-noattr"}) {
        const std::string content_file = file("content-" + std::to_string(++signatures_));
        const std::string der_file = content_file + ".der";
        kelm::test::write_file(content_file, content);
        std::vector<std::string> command = {"openssl", "cms", "-sign", "-binary", "-md", "sha256", "-outform", "DER",
                                            "-in", content_file, "-signer", signer.certificate, "-inkey", signer.key,
                                            "-out", der_file};
        command.insert(command.end(), options.begin(), options.end());
        if (!extra.empty()) {
            std::string bag;
            for (const std::string& certificate : extra) bag += kelm::test::read_file(certificate);
            kelm::test::write_file(content_file + ".bag", bag);
            command.insert(command.end(), {"-certfile", content_file + ".bag"});
        }
        ok_ = ok_ && run(command);
        const std::string der = kelm::test::read_file(der_file);
        return content + der + appended_trailer(der.size());
    }

    // Every openssl run so far succeeded.
    bool ok() const { return ok_; }

private:
    kelm::test::temp_dir dir_;
    bool ok_ = true;
    int serial_ = 1000;
    int signatures_ = 0;
};

}  // namespace kelm::crypto::test
