/*
 * Checks the encryption helpers from the single steps up to a complete seal. A seal encrypts the
 * plaintext with a fresh AES key, takes an HMAC of the ciphertext under that same key and wraps
 * the key with RSA, so the private key is needed to open it. Key and IV parameters are both input
 * and output: an empty one is filled with random bytes, one of the right length is used as it is,
 * and other lengths are refused. The steps are compared with published vectors, with OpenSSL
 * called directly and with a Python script that opens a finished seal.
 */
#include "kelm/crypto/crypto_box.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "tests/kelm/crypto/test_pki.h"

namespace kelm::crypto {
namespace {

byte_vector bytes_of(const std::string& text) { return byte_vector(text.begin(), text.end()); }

byte_vector from_hex(const std::string& hex) {
    byte_vector bytes;
    // Takes two digits at a time and ignores an odd last one. Comparing i + 1 with the size also
    // keeps an empty string out of the loop.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

byte_vector counting_bytes(size_t size) {
    byte_vector bytes(size);
    // The same bytes on each run, without a repeat inside the first 256, so swapped or lost pieces
    // show up in a comparison.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 13 + 5);
    return bytes;
}

void expect_bad_parameter(const crypto_result& result) {
    // The helpers' own refusals carry -1, while failures reported by OpenSSL carry a positive
    // code; the two expect functions tell them apart by that.
    EXPECT_EQ(result.code, -1);
    EXPECT_EQ(result.message, "Bad parameter");
}

void expect_openssl_failure(const crypto_result& result) {
    EXPECT_GT(result.code, 0) << result.message;
    EXPECT_FALSE(result.message.empty());
}

TEST(crypto_result, from_a_message_alone) {
    // A result built from a message alone takes its code from it: no message means success,
    // anything else -1.
    EXPECT_EQ(crypto_result("").code, 0);
    EXPECT_EQ(crypto_result("broken").code, -1);
    EXPECT_TRUE(crypto_result().is_success());
}

TEST(fill_random, fills_empty_keeps_exact_refuses_other_lengths) {
    byte_vector empty;
    ASSERT_TRUE(fill_random(empty, 32).is_success());
    EXPECT_EQ(empty.size(), 32u);
    byte_vector other;
    ASSERT_TRUE(fill_random(other, 32).is_success());
    // Two 32-byte fills agree only with a chance of 1 in 2^256, so equal ones mean the bytes are
    // not random.
    EXPECT_NE(empty, other);

    const byte_vector exact = counting_bytes(16);
    byte_vector kept = exact;
    // A buffer that already has the right length is the caller's own key or IV, so success here
    // means it was left alone.
    ASSERT_TRUE(fill_random(kept, 16).is_success());
    EXPECT_EQ(kept, exact);

    byte_vector wrong = counting_bytes(15);
    expect_bad_parameter(fill_random(wrong, 16));
    EXPECT_EQ(wrong, counting_bytes(15));
}

TEST(aes, ciphertext_sizes_and_round_trip) {
    // Padding adds 1 to 16 bytes up to the next whole block, even when the plaintext already ends
    // on one: 15 bytes become 16, but 16 become 32 and none become 16.
    const std::pair<size_t, size_t> sizes[] = {
        {0, 16}, {1, 16}, {15, 16}, {16, 32}, {17, 32}, {4096, 4112}, {70001, 70016},
    };
    for (const auto& [plain_size, cipher_size] : sizes) {
        const byte_vector plaintext = counting_bytes(plain_size);
        // Declared inside the loop so that key and IV start empty, which makes aes_encrypt
        // generate new ones for each size.
        byte_vector ciphertext, key, iv;
        ASSERT_TRUE(aes_encrypt(plaintext, ciphertext, key, iv).is_success()) << plain_size;
        EXPECT_EQ(ciphertext.size(), cipher_size) << plain_size;
        EXPECT_EQ(key.size(), 32u);
        EXPECT_EQ(iv.size(), 16u);

        // The old bytes must be gone afterwards, also for the empty plaintext, where the result is
        // an empty vector.
        byte_vector decrypted{1, 2, 3};
        ASSERT_TRUE(aes_decrypt(ciphertext, decrypted, key, iv).is_success()) << plain_size;
        EXPECT_EQ(decrypted, plaintext) << plain_size;
    }
}

TEST(aes, known_answer_and_caller_key) {
    // NIST SP 800-38A, CBC-AES256.Encrypt, first block; the padding block follows it.
    byte_vector key = from_hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    byte_vector iv = from_hex("000102030405060708090a0b0c0d0e0f");
    // aes_encrypt may write to both, so copies are needed to show that it kept the caller's
    // values.
    const byte_vector key_given = key, iv_given = iv;
    byte_vector ciphertext;
    ASSERT_TRUE(aes_encrypt(from_hex("6bc1bee22e409f96e93d7e117393172a"), ciphertext, key, iv).is_success());
    ASSERT_EQ(ciphertext.size(), 32u);
    EXPECT_EQ(byte_vector(ciphertext.begin(), ciphertext.begin() + 16), from_hex("f58c4c04d6e5f1ba779eabfb5f7bfbd6"));
    EXPECT_EQ(key, key_given);
    EXPECT_EQ(iv, iv_given);
}

TEST(aes, wrong_key_and_iv_lengths) {
    const byte_vector plaintext = bytes_of("text");
    // Each short value is one byte under the length required, 32 for the key and 16 for the IV.
    byte_vector ciphertext, short_key(31, 1), good_key(32, 1), short_iv(15, 2), good_iv(16, 2), empty_iv;
    expect_bad_parameter(aes_encrypt(plaintext, ciphertext, short_key, good_iv));
    expect_bad_parameter(aes_encrypt(plaintext, ciphertext, good_key, short_iv));
    EXPECT_TRUE(ciphertext.empty());
    // The key is checked before the IV is filled.
    expect_bad_parameter(aes_encrypt(plaintext, ciphertext, short_key, empty_iv));
    EXPECT_TRUE(empty_iv.empty());

    byte_vector decrypted;
    expect_bad_parameter(aes_decrypt(byte_vector(16), decrypted, short_key, good_iv));
    // Decryption does not generate anything: an empty IV, which encryption would fill, is an error
    // here.
    expect_bad_parameter(aes_decrypt(byte_vector(16), decrypted, good_key, byte_vector{}));
}

TEST(aes, damaged_ciphertext_is_an_openssl_failure) {
    byte_vector ciphertext, key(32, 7), iv(16, 9);
    // 14 bytes of text make one 16-byte block, so dropping a byte below leaves 15.
    ASSERT_TRUE(aes_encrypt(bytes_of("some plaintext"), ciphertext, key, iv).is_success());
    byte_vector decrypted{5};
    ciphertext.pop_back();  // no whole block
    expect_openssl_failure(aes_decrypt(ciphertext, decrypted, key, iv));
    // A failed decryption empties the output, so a caller is not left with part of a plaintext or
    // an older one.
    EXPECT_TRUE(decrypted.empty());

    // Whole blocks under another key: the padding does not check out.
    ciphertext.push_back(0);
    decrypted = {5};
    // A wrong key can by chance leave padding that looks valid. Key, IV and data are all fixed
    // here, so the outcome is the same on each run.
    expect_openssl_failure(aes_decrypt(ciphertext, decrypted, byte_vector(32, 0), iv));
    EXPECT_TRUE(decrypted.empty());
}

TEST(hmac_sha256, known_answer_pieces_and_empty_cases) {
    // RFC 4231, test case 2.
    byte_vector key = bytes_of("Jefe"), mac;
    ASSERT_TRUE(hmac_sha256(bytes_of("what do ya want for nothing?"), key, mac).is_success());
    EXPECT_EQ(mac, from_hex("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"));

    // Fed in pieces: the same MAC as OpenSSL's one-shot function.
    const byte_vector data = counting_bytes(3 * 4096 + 17);
    byte_vector random_key;
    ASSERT_TRUE(hmac_sha256(data, random_key, mac).is_success());
    ASSERT_EQ(random_key.size(), 32u);
    // HMAC needs room for the largest digest and reports how much it wrote; the vector is then cut
    // to that length, 32 for SHA-256.
    byte_vector expected(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    HMAC(EVP_sha256(), random_key.data(), static_cast<int>(random_key.size()), data.data(), data.size(),
         expected.data(), &length);
    expected.resize(length);
    EXPECT_EQ(mac, expected);

    // With no data the call succeeds without doing anything: no MAC is written and no key
    // generated.
    byte_vector untouched{9, 9}, no_key;
    EXPECT_TRUE(hmac_sha256({}, no_key, untouched).is_success());
    EXPECT_EQ(untouched, (byte_vector{9, 9}));
    EXPECT_TRUE(no_key.empty());
}

class crypto_box_with_keys : public ::testing::Test {
protected:
    // The key pair is made once and shared by the tests of this fixture, which leave its files
    // unchanged. Each test loads its own key objects from them in SetUp.
    static void SetUpTestSuite() {
        pki_ = new test::test_pki;
        ASSERT_TRUE(pki_->make_rsa_key_pair("server"));
    }
    static void TearDownTestSuite() {
        delete pki_;
        pki_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(public_key_.load(pki_->file("server.pub"), key_kind::public_key).is_success());
        ASSERT_TRUE(private_key_.load(pki_->file("server.key"), key_kind::private_key).is_success());
    }

    // Opens a seal as the update server does: unwrap the key, check the MAC, decrypt.
    byte_vector open_seal(const byte_vector& ciphertext, const sealed_parts& parts) {
        byte_vector aes_key, mac, plaintext;
        EXPECT_TRUE(rsa_decrypt(private_key_, parts.wrapped_key, aes_key).is_success());
        // The unwrapped AES key is also the HMAC key. Had unwrapping given nothing, hmac_sha256
        // would generate a key of its own and the comparison below would fail.
        EXPECT_TRUE(hmac_sha256(ciphertext, aes_key, mac).is_success());
        EXPECT_EQ(mac, parts.mac);
        EXPECT_TRUE(aes_decrypt(ciphertext, plaintext, aes_key, parts.iv).is_success());
        return plaintext;
    }

    static test::test_pki* pki_;
    rsa_key public_key_;
    rsa_key private_key_;
};
test::test_pki* crypto_box_with_keys::pki_ = nullptr;

TEST_F(crypto_box_with_keys, rsa_round_trip_and_failures) {
    const byte_vector secret = counting_bytes(32);
    byte_vector wrapped, unwrapped;
    // OAEP with SHA-256 leaves 256 - 2 * 32 - 2 = 190 bytes for the message in a 2048-bit key, so
    // a 32-byte AES key fits. The result is as long as the modulus, 256 bytes.
    ASSERT_TRUE(rsa_encrypt(public_key_, secret, wrapped).is_success());
    EXPECT_EQ(wrapped.size(), 256u);
    ASSERT_TRUE(rsa_decrypt(private_key_, wrapped, unwrapped).is_success());
    EXPECT_EQ(unwrapped, secret);

    // OAEP is randomised.
    byte_vector again;
    ASSERT_TRUE(rsa_encrypt(public_key_, secret, again).is_success());
    EXPECT_NE(again, wrapped);

    // Holds a marker value through the rest of the test: neither an empty plaintext nor a failure
    // may change the output. This differs from aes_decrypt, which empties it on failure.
    byte_vector untouched{7};
    EXPECT_TRUE(rsa_encrypt(public_key_, {}, untouched).is_success());
    EXPECT_EQ(untouched, byte_vector{7});

    // One flipped bit changes the whole decrypted block, so the OAEP check fails.
    wrapped[100] ^= 1;
    expect_openssl_failure(rsa_decrypt(private_key_, wrapped, untouched));
    EXPECT_EQ(untouched, byte_vector{7});
    // Longer than OAEP with SHA-256 can carry in a 2048-bit key.
    expect_openssl_failure(rsa_encrypt(public_key_, counting_bytes(300), untouched));
    EXPECT_FALSE(rsa_encrypt(rsa_key(), secret, untouched).is_success());
    EXPECT_EQ(untouched, byte_vector{7});
}

TEST_F(crypto_box_with_keys, seals_open_and_differ_each_time) {
    const byte_vector plaintext = bytes_of(R"({"product_name":"QAV Kestrix","flags":0})");
    byte_vector first, second;
    sealed_parts first_parts, second_parts;
    ASSERT_TRUE(seal_for_public_key(public_key_, plaintext, first, first_parts).is_success());
    ASSERT_TRUE(seal_for_public_key(public_key_, plaintext, second, second_parts).is_success());

    EXPECT_EQ(first_parts.mac.size(), 32u);
    EXPECT_EQ(first_parts.iv.size(), 16u);
    EXPECT_EQ(first_parts.wrapped_key.size(), 256u);
    // The same plaintext gives different ciphertexts because each seal has its own AES key and IV.
    // The MAC and the wrapped key differ for the same reason.
    EXPECT_NE(first, second);
    EXPECT_NE(first_parts.iv, second_parts.iv);
    EXPECT_NE(first_parts.mac, second_parts.mac);
    EXPECT_NE(first_parts.wrapped_key, second_parts.wrapped_key);

    EXPECT_EQ(open_seal(first, first_parts), plaintext);
    EXPECT_EQ(open_seal(second, second_parts), plaintext);
}

TEST_F(crypto_box_with_keys, nothing_to_seal_or_no_key_seals_nothing) {
    // One marker byte in each part shows whether a call wrote to it. An empty plaintext and an
    // empty key both report success and leave everything as it was.
    const sealed_parts before{{1}, {2}, {3}};
    byte_vector ciphertext{4};
    sealed_parts parts = before;
    EXPECT_TRUE(seal_for_public_key(public_key_, {}, ciphertext, parts).is_success());
    EXPECT_TRUE(seal_for_public_key(rsa_key(), bytes_of("text"), ciphertext, parts).is_success());
    EXPECT_EQ(ciphertext, byte_vector{4});
    EXPECT_EQ(parts.wrapped_key, before.wrapped_key);
    EXPECT_EQ(parts.iv, before.iv);
    EXPECT_EQ(parts.mac, before.mac);

    // The text form always replaces the ciphertext text.
    std::string text = "old";
    EXPECT_TRUE(seal_text_for_public_key(rsa_key(), "text", text, parts).is_success());
    EXPECT_EQ(text, "");
}

TEST_F(crypto_box_with_keys, text_seal_is_the_byte_seal) {
    // Eight bytes, some of them not valid text, to show that a string is sealed byte by byte. They
    // fill up to one block of 16.
    const std::string plaintext = "caf\xc3\xa9 \x01\xff";
    std::string ciphertext;
    sealed_parts parts;
    ASSERT_TRUE(seal_text_for_public_key(public_key_, plaintext, ciphertext, parts).is_success());
    EXPECT_EQ(ciphertext.size(), 16u);
    EXPECT_EQ(open_seal(bytes_of(ciphertext), parts), bytes_of(plaintext));
}

// What the update server does with a seal, written with python3-cryptography: unwrap with the
// private key, recompute the MAC over the ciphertext, decrypt and unpad.
constexpr const char* python_open_seal = R"(
import sys
from cryptography.hazmat.primitives import hashes, hmac, padding, serialization
from cryptography.hazmat.primitives.asymmetric import padding as rsa_padding
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
folder = sys.argv[1]
read = lambda name: open(folder + "/" + name, "rb").read()
private_key = serialization.load_pem_private_key(read("server.key"), password=None)
key = private_key.decrypt(read("wrapped_key"), rsa_padding.OAEP(
    mgf=rsa_padding.MGF1(algorithm=hashes.SHA256()), algorithm=hashes.SHA256(), label=None))
mac = hmac.HMAC(key, hashes.SHA256())
mac.update(read("ciphertext"))
mac.verify(read("mac"))
decryptor = Cipher(algorithms.AES(key), modes.CBC(read("iv"))).decryptor()
padded = decryptor.update(read("ciphertext")) + decryptor.finalize()
unpadder = padding.PKCS7(128).unpadder()
open(folder + "/opened", "wb").write(unpadder.update(padded) + unpadder.finalize())
)";

TEST_F(crypto_box_with_keys, python_cryptography_opens_our_seal) {
    const std::string plaintext = R"({"version":{"major":3,"minor":4,"build":0}})" + std::string(1000, 'x');
    std::string ciphertext;
    sealed_parts parts;
    ASSERT_TRUE(seal_text_for_public_key(public_key_, plaintext, ciphertext, parts).is_success());

    auto text_of = [](const byte_vector& bytes) { return std::string(bytes.begin(), bytes.end()); };
    // The namespace is written out because test alone means kelm::crypto::test here, which has the
    // PKI helpers but not the file functions.
    kelm::test::write_file(pki_->file("ciphertext"), ciphertext);
    kelm::test::write_file(pki_->file("wrapped_key"), text_of(parts.wrapped_key));
    kelm::test::write_file(pki_->file("iv"), text_of(parts.iv));
    kelm::test::write_file(pki_->file("mac"), text_of(parts.mac));
    kelm::test::write_file(pki_->file("open_seal.py"), python_open_seal);
    // The script takes the folder as its argument and reads the four parts and server.key from
    // there, so they must be written before it runs.
    ASSERT_TRUE(test::run({"python3", pki_->file("open_seal.py"), pki_->file("")}));
    EXPECT_EQ(kelm::test::read_file(pki_->file("opened")), plaintext);

    // A MAC that does not match the ciphertext is refused there.
    parts.mac[0] ^= 1;
    kelm::test::write_file(pki_->file("mac"), text_of(parts.mac));
    // Only the MAC file has changed. The script verifies it before decrypting, and the exception
    // that raises ends Python with a failure status.
    EXPECT_FALSE(test::run({"python3", pki_->file("open_seal.py"), pki_->file("")}));
}

}  // namespace
}  // namespace kelm::crypto
