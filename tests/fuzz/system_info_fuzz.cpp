// The announcement value that a peer's discovery datagram carries: read, written and read again.

#include <sstream>

#include "kelm/socket/system_info.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using namespace kelm;

// The largest UDP datagram: no announcement is longer.
constexpr size_t max_datagram = 65507;

std::string read_and_write(const std::string& text) {
    socket::system_info record;
    std::istringstream in(text);
    socket::read_system_info_element(in, record);
    std::ostringstream out;
    socket::write_system_info(out, record);
    return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > max_datagram) return 0;
    fuzz::quiet_log();
    // The first pass settles what a writer never emits (an empty project, fields of a target
    // without version); from then on a record reads back as written.
    const std::string written = read_and_write(read_and_write(fuzz::as_text(data, size)));
    fuzz::require(read_and_write(written) == written, "a system_info that does not read back as written");
    return 0;
}
