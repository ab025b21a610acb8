// The event text reader over arbitrary bytes: both forms, nesting, escapes and broken tags must
// end without a crash, a hang or unbounded memory; what it reads must write back as text.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "kelm/gl/ui/velg/event_xml.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kelm::fuzz::quiet_log();
    std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
    kelm::velg::event e;
    kelm::velg::read_event_xml(stream, e);
    std::ostringstream written;
    kelm::velg::write_event_xml(written, e);
    return 0;
}
