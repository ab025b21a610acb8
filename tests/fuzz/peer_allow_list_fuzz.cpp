// The peer list of KESTRIX_PEERS or the configuration file, over arbitrary bytes: reading must end
// without a crash, and a set list never admits a text that is no dotted address.

#include <cstdint>
#include <string>

#include "kelm/socket/peer_allow_list.h"
#include "kelm/string_utils.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr size_t max_list = 1 << 14;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > max_list) return 0;
    kelm::fuzz::quiet_log();
    const std::string text = kelm::fuzz::as_text(data, size);
    const kelm::socket::peer_allow_list list(text);
    kelm::fuzz::require(!list.is_set() || !list.allows(text) || kelm::is_valid_ipv4(text),
                        "a set list that admits a text that is no address");
    kelm::fuzz::require(!list.is_set() || !list.allows("10.1.2.3/8"), "a set list that admits a network as an address");
    list.allows("10.77.0.4");
    return 0;
}
