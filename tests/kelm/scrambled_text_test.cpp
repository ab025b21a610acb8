/*
 * Packs texts into the stored form and checks what unpack_scrambled_text makes of them. pack_piece
 * applies compression, mask and base64 in that order, so the unpacker has to undo them in reverse;
 * the tests join pieces with "*". Well-formed, oversized and damaged inputs are covered, and
 * damage is expected to shorten the result, not to raise an error.
 */
#include "kelm/scrambled_text.h"

#include <random>

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <zlib.h>

namespace kelm {
namespace {

// Packs a text as the program stores it: zlib stream, masked bytes, base64, one piece.
std::string pack_piece(const std::string& text, bool line_breaks) {
    uLongf size = compressBound(text.size());
    std::string compressed(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(compressed.data()), &size,
                        reinterpret_cast<const Bytef*>(text.data()), text.size(), Z_BEST_COMPRESSION),
              Z_OK);
    compressed.resize(size);
    // XOR with the same mask restores the byte, so one constant serves both directions.
    for (char& byte : compressed) byte = static_cast<char>(static_cast<uint8_t>(byte) ^ scrambled_text_mask);

    // Base64 turns each started group of 3 bytes into 4 characters, and EVP_EncodeBlock adds a
    // terminating NUL: 10 bytes need 16 + 1. The resize to its return value drops that NUL.
    std::string encoded((compressed.size() + 2) / 3 * 4 + 1, '\0');
    encoded.resize(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                                   reinterpret_cast<const unsigned char*>(compressed.data()),
                                   static_cast<int>(compressed.size())));
    if (!line_breaks) return encoded;
    std::string lines;
    for (size_t at = 0; at < encoded.size(); at += 64) lines += encoded.substr(at, 64) + "\n";
    return lines;
}

// Letters that zlib cannot squeeze much, so a piece spans several 256 KiB chunks.
std::string noisy_text(size_t size) {
    // The fixed seed repeats the same text on each run. The characters run from '!' (33) to 'z'
    // (122), so no carriage return occurs that unpacking would change.
    std::mt19937 random(7);
    std::string text(size, ' ');
    for (char& c : text) c = static_cast<char>('!' + random() % 90);
    return text;
}

TEST(unpack_scrambled_text, pieces_round_trip_with_carriage_returns_as_newlines) {
    const std::string first = "void main()\r\n{\r\n    gl_FragColor = vec4(1.0);\r\n}\r\n";
    const std::string second = "// second piece\n";
    const std::string packed = pack_piece(first, false) + "*" + pack_piece(second, true);
    // A carriage return is replaced, not removed, so each "\r\n" comes back as two newlines.
    EXPECT_EQ(unpack_scrambled_text(packed),
              "void main()\n\n{\n\n    gl_FragColor = vec4(1.0);\n\n}\n\n// second piece\n");
}

TEST(unpack_scrambled_text, a_piece_larger_than_the_inflate_chunks) {
    const std::string text = noisy_text(700000);
    const std::string packed = pack_piece(text, false);
    // Base64 length times 3/4 gives the compressed size, which must pass 524288 bytes.
    ASSERT_GT(packed.size() * 3 / 4, 2u * 262144) << "the piece must span several input chunks";
    EXPECT_EQ(unpack_scrambled_text(packed + "*" + pack_piece("end", false)), text + "end");
}

TEST(unpack_scrambled_text, damaged_input_gives_less_and_never_fails) {
    const std::string text = noisy_text(20000);
    const std::string packed = pack_piece(text, false);
    const std::string cut = unpack_scrambled_text(packed.substr(0, packed.size() / 2));
    EXPECT_GT(cut.size(), 0u);
    EXPECT_LT(cut.size(), text.size());
    // What was inflated before the cut is kept and has to be an exact prefix of the text.
    EXPECT_EQ(cut, text.substr(0, cut.size()));

    EXPECT_EQ(unpack_scrambled_text(""), "");
    EXPECT_EQ(unpack_scrambled_text("not base64 at all!"), "");
    // Well-formed base64 of unmasked bytes is no zlib stream.
    EXPECT_EQ(unpack_scrambled_text("aGVsbG8gd29ybGQ="), "");
}

}  // namespace
}  // namespace kelm
