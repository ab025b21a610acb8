/*
 * Turns packed text back into plain text: the input is split at the asterisks, each piece is
 * base64-decoded, unmasked and inflated, and the results are joined in order. Each piece is a zlib
 * stream of its own, so a damaged one loses its own tail while the pieces after it still unpack.
 */
#include "kelm/scrambled_text.h"

#include <algorithm>

#include <zlib.h>

#include "kelm/crypto/base64.h"
#include "kelm/string_utils.h"

namespace kelm {
namespace {

// Inflates one zlib stream (header included) and appends what it gives. Damaged or cut input
// ends the stream quietly with what was produced so far.
void inflate_piece(const std::string& bytes, std::string& out) {
    constexpr size_t chunk_size = 262144;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return;
    std::string buffer(chunk_size, '\0');
    int status = Z_OK;
    for (size_t at = 0; at < bytes.size() && status != Z_STREAM_END; at += chunk_size) {
        const size_t length = std::min(chunk_size, bytes.size() - at);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + at));
        stream.avail_in = static_cast<uInt>(length);
        // A full buffer may mean more output is waiting, so inflate runs again on the same input
        // until it leaves room.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
            stream.avail_out = static_cast<uInt>(chunk_size);
            status = inflate(&stream, Z_NO_FLUSH);
            out.append(buffer, 0, chunk_size - stream.avail_out);
        } while (stream.avail_out == 0 && status != Z_STREAM_END);
    }
    inflateEnd(&stream);
}

}  // namespace

std::string unpack_scrambled_text(std::string_view packed) {
    std::string out;
    for (const std::string& piece : string_utils::split(packed, '*')) {
        std::string bytes = crypto::base64_decode_string(piece);
        // Exclusive or undoes itself: a first stream byte of 0x78 is stored as 0xDD, and 0xDD ^
        // 0xA5 gives 0x78 again.
        for (char& byte : bytes) byte = static_cast<char>(static_cast<uint8_t>(byte) ^ scrambled_text_mask);
        inflate_piece(bytes, out);
    }
    // Replaced one for one, so a carriage return and line feed pair becomes two newlines.
    std::replace(out.begin(), out.end(), '\r', '\n');
    return out;
}

}  // namespace kelm
