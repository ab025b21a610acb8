#include "kelm/crypto/base64.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

namespace kelm::crypto {
namespace {

std::string encode_one_line(const std::string& bytes) {
    std::string text((bytes.size() + 2) / 3 * 4 + 1, '\0');
    text.resize(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size())));
    return text;
}

std::string all_bytes(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + 3);
    return bytes;
}

TEST(base64_decode_string, forms_of_one_text) {
    const std::pair<std::string, std::string> cases[] = {
        {"aGVsbG8=", "hello"},
        {"aGVsbG8=\n", "hello"},
        {"aGVsbG8", "hello"},  // padding left out
        {"aGVsbA", "hell"},
        {"aGVs\nbG8=\n", "hello"},
        {"aGVsbG8g\r\nd29ybGQ=\r\n", "hello world"},  // line breaks do not count towards the padding
        {"+/+/", "\xfb\xff\xbf"},
        {"-_-_", "\xfb\xff\xbf"},  // URL-safe alphabet
        {"AAEC", std::string("\x00\x01\x02", 3)},
        {"", ""},
        {" \n", ""},
    };
    for (const auto& [text, bytes] : cases) EXPECT_EQ(base64_decode_string(text), bytes) << text;
}

TEST(base64_decode_string, long_texts_on_one_line_or_many) {
    for (size_t size : {47u, 48u, 769u, 100000u}) {
        const std::string bytes = all_bytes(size);
        const std::string line = encode_one_line(bytes);
        EXPECT_EQ(base64_decode_string(line), bytes) << size;

        std::string lines;
        for (size_t at = 0; at < line.size(); at += 76) lines += line.substr(at, 76) + "\n";
        EXPECT_EQ(base64_decode_string(lines), bytes) << size;
    }
}

TEST(base64_decode_string, undecodable_text_gives_nothing) {
    EXPECT_EQ(base64_decode_string("!!!!"), "");
    EXPECT_EQ(base64_decode_string("aGVs*bG8="), "");
}

}  // namespace
}  // namespace kelm::crypto
