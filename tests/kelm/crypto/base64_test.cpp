/*
 * Checks the base64 functions against OpenSSL's one-shot encoder and against fixed texts. Encoding
 * gives one line or lines of 64 characters; decoding must accept either form whichever mode is
 * asked for. The string decoder is more lenient still: it takes missing padding and the URL-safe
 * alphabet, and gives an empty string for text it cannot decode.
 */
#include "kelm/crypto/base64.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

namespace kelm::crypto {
namespace {

std::string encode_one_line(const std::string& bytes) {
    // Every 3 bytes started take 4 characters, and EVP_EncodeBlock adds a zero byte. For 5 bytes
    // that is 7 / 3 * 4 + 1 = 9; the returned length 8 then cuts the zero off.
    std::string text((bytes.size() + 2) / 3 * 4 + 1, '\0');
    text.resize(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size())));
    return text;
}

std::string all_bytes(size_t size) {
    std::string bytes(size, '\0');
    // The step 7 is odd, so 256 bytes in a row hold every byte value once.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + 3);
    return bytes;
}

byte_vector vector_of(const std::string& bytes) { return byte_vector(bytes.begin(), bytes.end()); }

TEST(base64_encode, one_line_or_lines) {
    EXPECT_EQ(base64_encode(std::string_view("hello")), "aGVsbG8=");
    EXPECT_EQ(base64_encode(vector_of("\xfb\xff\xbf")), "+/+/");
    EXPECT_EQ(base64_encode(byte_vector{}), "");

    const std::string bytes = all_bytes(100);
    const std::string line = encode_one_line(bytes);
    EXPECT_EQ(base64_encode(vector_of(bytes)), line);

    std::string lines = "stale";
    ASSERT_TRUE(base64_encode(vector_of(bytes), lines, true).is_success());
    // 100 bytes give 136 characters, so the lines hold 64, 64 and 8, and the last one ends in a
    // newline too.
    EXPECT_EQ(lines, line.substr(0, 64) + "\n" + line.substr(64, 64) + "\n" + line.substr(128) + "\n");
    ASSERT_TRUE(base64_encode(byte_vector{}, lines, true).is_success());
    EXPECT_EQ(lines, "");
}

TEST(base64_decode, round_trips_in_both_modes) {
    for (size_t size : {1u, 2u, 3u, 4095u, 4096u, 4097u, 50000u}) {
        const byte_vector bytes = vector_of(all_bytes(size));
        for (bool line_breaks : {false, true}) {
            std::string text;
            ASSERT_TRUE(base64_encode(bytes, text, line_breaks).is_success());
            // Starts non-empty to show that decoding replaces the old content instead of appending
            // to it.
            byte_vector decoded{1};
            ASSERT_TRUE(base64_decode(text, decoded, line_breaks).is_success());
            EXPECT_EQ(decoded, bytes) << size << " " << line_breaks;
            // A text in lines also reads where one line was expected, and the other way round.
            ASSERT_TRUE(base64_decode(text, decoded, !line_breaks).is_success());
            EXPECT_EQ(decoded, bytes) << size << " " << line_breaks;
        }
    }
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
    // 47 and 48 bytes both fill 64 characters, with and without padding. 768 bytes would fill 1024
    // characters, and 769 go just past that.
    for (size_t size : {47u, 48u, 769u, 100000u}) {
        const std::string bytes = all_bytes(size);
        const std::string line = encode_one_line(bytes);
        EXPECT_EQ(base64_decode_string(line), bytes) << size;

        std::string lines;
        // Lines of 76 differ from the encoder's own 64, so the decoder cannot count on one line
        // length.
        for (size_t at = 0; at < line.size(); at += 76) lines += line.substr(at, 76) + "\n";
        EXPECT_EQ(base64_decode_string(lines), bytes) << size;
    }
}

TEST(base64_decode_string, undecodable_text_gives_nothing) {
    EXPECT_EQ(base64_decode_string("!!!!"), "");
    // The first four characters alone would decode to "hel"; a bad character later on discards
    // that as well.
    EXPECT_EQ(base64_decode_string("aGVs*bG8="), "");
}

TEST(base64_decode, length_leaving_one_over_four_is_not_repaired) {
    // "aGVsbG8" is repaired to "hello"; one character more is no base64 length at all.
    for (bool line_breaks : {false, true}) {
        // Nine characters are two full groups and one left over, whose 6 bits do not make a byte.
        // The full groups hold "hello ", so a seventh byte would have been made up.
        byte_vector decoded;
        EXPECT_TRUE(base64_decode("aGVsbG8gd", decoded, line_breaks).is_success());
        EXPECT_NE(decoded, vector_of("hello w"));
        EXPECT_LT(decoded.size(), 7u);
    }
}

}  // namespace
}  // namespace kelm::crypto
