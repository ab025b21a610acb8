/*
 * Loads PEM files into an rsa_key and checks both the returned result and the handle held
 * afterwards. Each test keeps one key object across its loads, so later checks depend on what
 * earlier ones left in it. The key pair comes from test_pki, which runs the openssl command line.
 */
#include "kelm/crypto/rsa_key.h"

#include <gtest/gtest.h>
#include <openssl/err.h>

#include "tests/kelm/crypto/test_pki.h"

namespace kelm::crypto {
namespace {

TEST(rsa_key, empty_path_or_missing_file_fails_without_openssl_errors) {
    // OpenSSL's error queue belongs to the thread and outlives a test, so a leftover entry could
    // otherwise colour these results.
    ERR_clear_error();
    rsa_key key;
    for (const std::string& path : {std::string(), std::string("/nonexistent/server-public.pem")}) {
        const crypto_result result = key.load(path, key_kind::public_key);
        EXPECT_NE(result.code, 0) << path;
        EXPECT_FALSE(result.message.empty()) << path;
        EXPECT_EQ(key.get(), nullptr);
    }
}

TEST(rsa_key, loads_each_kind_from_its_file_only) {
    test::test_pki pki;
    ASSERT_TRUE(pki.make_rsa_key_pair("server"));
    kelm::test::write_file(pki.file("not-a-key.pem"), "-----BEGIN NOTHING-----\nAAAA\n-----END NOTHING-----\n");

    rsa_key key;
    ASSERT_TRUE(key.load(pki.file("server.pub"), key_kind::public_key).is_success());
    evp_pkey_st* const public_key = key.get();
    ASSERT_NE(public_key, nullptr);

    // Failures keep the key held before; OpenSSL says why.
    const std::pair<std::string, key_kind> wrong[] = {
        {"server.pub", key_kind::private_key},
        {"not-a-key.pem", key_kind::public_key},
    };
    for (const auto& [name, kind] : wrong) {
        const crypto_result result = key.load(pki.file(name), kind);
        // The file exists here, so a positive code is required, where the missing-file test takes
        // any nonzero one.
        EXPECT_GT(result.code, 0) << name;
        EXPECT_FALSE(result.message.empty()) << name;
        EXPECT_EQ(key.get(), public_key) << name;
    }
    EXPECT_NE(key.load(pki.file("server.pub"), static_cast<key_kind>(2)).code, 0);
    EXPECT_EQ(key.get(), public_key);

    ASSERT_TRUE(key.load(pki.file("server.key"), key_kind::private_key).is_success());
    EXPECT_NE(key.get(), nullptr);
}

}  // namespace
}  // namespace kelm::crypto
