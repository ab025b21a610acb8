// The command codec over arbitrary bytes, as a peer's framed message reaches it: parse must end
// without a crash or an allocation beyond the bytes present, and a command it decodes must
// encode and decode again to the same type, value and payload.

#include <cstdint>
#include <string>

#include "kelm/socket/kestrix_command.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using kelm::socket::kestrix_command;

// A file-transfer packet is the largest message; a little beyond it.
constexpr size_t max_message = 1 << 17;

struct command {
    int32_t type = -1;
    std::string value;
    std::string bin;
    bool decoded = false;
};

command parse(const std::string& text) {
    command result;
    result.decoded = kestrix_command::parse(text, result.type, result.value, result.bin);
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > max_message) return 0;
    kelm::fuzz::quiet_log();
    const command first = parse(kelm::fuzz::as_text(data, size));
    kelm::fuzz::require(first.bin.size() <= size, "a payload larger than the message");
    if (!first.decoded) return 0;
    // A value runs up to its closing tag line, so only values that cannot hold one travel whole.
    if (first.value.find("</value>") != std::string::npos) return 0;
    const command second = parse(kestrix_command::serialize(first.type, first.value, first.bin));
    kelm::fuzz::require(second.decoded && second.type == first.type && second.value == first.value &&
                            second.bin == first.bin,
                        "a decoded command that does not decode again as encoded");
    return 0;
}
