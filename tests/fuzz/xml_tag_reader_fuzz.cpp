// The tagged text reader over arbitrary bytes: a record with a field of every kind and a nested
// record of its own type (one reader per level, as the system's records nest), and the log
// packet that peers send. What is read must write back as text that reads the same again.

#include <cstdint>
#include <sstream>
#include <string>

#include "kelm/socket/mesh_log_publisher.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/xml_sample.h"

namespace {

using namespace kelm;

// Far beyond any record or datagram of the system; keeps each run short.
constexpr size_t max_text = 1 << 16;

std::string read_and_write_record(const std::string& text) {
    std::istringstream in(text);
    test::sample record;
    test::read_sample(in, record);
    std::ostringstream out;
    test::write_sample(out, record);
    return out.str();
}

std::string read_and_write_packet(const std::string& text) {
    return socket::log_message_to_xml(socket::parse_network_message(text));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > max_text) return 0;
    fuzz::quiet_log();
    const std::string text = fuzz::as_text(data, size);

    const std::string record_text = read_and_write_record(text);
    fuzz::require(read_and_write_record(record_text) == record_text, "a record that does not read back as written");

    const std::string packet = read_and_write_packet(text);
    fuzz::require(read_and_write_packet(packet) == packet, "a log packet that does not read back as written");
    return 0;
}
