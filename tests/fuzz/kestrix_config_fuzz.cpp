// The agent's configuration file: read into a fresh agent's settings, written and read again.

#include <sstream>

#include "kelm/socket/agent_configuration.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using namespace kelm;

// Far beyond any real configuration; keeps each run short.
constexpr size_t max_file = 1 << 20;

std::string read_and_write(const std::string& text) {
    socket::system_info self;
    socket::agent_settings settings;
    std::istringstream in(text);
    socket::read_configuration(in, self, settings);
    std::ostringstream out;
    socket::write_configuration(out, self, settings);
    return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > max_file) return 0;
    fuzz::quiet_log();
    // The first pass drops what only reading keeps (a recent product without a version); from
    // then on a file reads back as written.
    const std::string written = read_and_write(read_and_write(fuzz::as_text(data, size)));
    fuzz::require(read_and_write(written) == written, "a configuration that does not read back as written");
    return 0;
}
