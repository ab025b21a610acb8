// A peer's framed stream over arbitrary bytes, read in chunks of arbitrary sizes: the messages cut
// must be those of the whole stream split at each delimiter (the probe "?" left out), and the
// unfinished rest what follows the last delimiter, however the reads split a delimiter.
// The input's first byte picks the delimiter (the system's own, or one of 1 to 4 bytes taken from
// the input, where matches overlap), its next four the sizes of the reads in turn.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kelm/socket/message_cutter.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr size_t max_stream = 1 << 18;
constexpr size_t read_sizes = 4;

struct framed_input {
    std::string delimiter;
    size_t sizes[read_sizes] = {};
    std::string_view stream;
};

bool read_input(std::string_view bytes, framed_input& input) {
    if (bytes.empty()) return false;
    const auto mode = static_cast<uint8_t>(bytes[0]);
    bytes.remove_prefix(1);
    const size_t own = mode % 2 == 0 ? 0 : 1 + (mode >> 1) % 4;
    if (bytes.size() < own + read_sizes) return false;
    input.delimiter = own == 0 ? std::string(kelm::socket::default_delimiter) : std::string(bytes.substr(0, own));
    bytes.remove_prefix(own);
    // Reads of 1 to 256 bytes, and now and then one far longer than a delimiter.
    for (size_t i = 0; i < read_sizes; ++i) {
        const auto byte = static_cast<uint8_t>(bytes[i]);
        input.sizes[i] = byte == 255 ? 70000 : 1 + byte;
    }
    input.stream = bytes.substr(read_sizes);
    return true;
}

// The stream cut in one piece, leftmost delimiter first.
std::vector<std::string> split_whole(std::string_view stream, const std::string& delimiter, size_t& rest) {
    std::vector<std::string> messages;
    size_t from = 0;
    for (size_t end; (end = stream.find(delimiter, from)) != std::string_view::npos; from = end + delimiter.size())
        if (const std::string_view message = stream.substr(from, end - from); message != "?")
            messages.emplace_back(message);
    rest = stream.size() - from;
    return messages;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > max_stream) return 0;
    framed_input input;
    if (!read_input(std::string_view(reinterpret_cast<const char*>(data), size), input)) return 0;

    kelm::socket::message_cutter cutter;
    cutter.set_delimiter(input.delimiter);
    std::vector<std::string> messages;
    for (size_t at = 0, turn = 0; at < input.stream.size(); ++turn) {
        const std::string_view chunk = input.stream.substr(at, input.sizes[turn % read_sizes]);
        cutter.cut(chunk, messages);
        at += chunk.size();
    }
    size_t rest = 0;
    const std::vector<std::string> expected = split_whole(input.stream, input.delimiter, rest);
    kelm::fuzz::require(messages == expected, "messages that differ from the stream's own");
    kelm::fuzz::require(cutter.pending_size() == rest, "an unfinished rest that differs from the stream's");
    return 0;
}
