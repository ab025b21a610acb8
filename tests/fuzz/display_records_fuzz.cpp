// The display records that peers exchange in agent commands and announcements, over arbitrary
// text: each of the four readers takes the text; what it reads must write and read back as the
// same record.

#include <cstdint>
#include <sstream>
#include <string>

#include "kelm/system/display/display_records.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using namespace kelm;

// Beyond the largest command a peer can send.
constexpr size_t max_text = 1 << 17;

template <typename record_type>
void require_round_trip(const std::string& text, void (*read)(record_type&, std::istream&),
                        std::ostream& (*write)(const record_type&, std::ostream&), const char* what) {
    record_type first;
    std::istringstream in(text);
    read(first, in);
    std::ostringstream out;
    write(first, out);
    record_type second;
    std::istringstream again(out.str());
    read(second, again);
    fuzz::require(second == first, what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > max_text) return 0;
    fuzz::quiet_log();
    const std::string text = fuzz::as_text(data, size);
    require_round_trip(text, system::read_basic_display_data, system::write_basic_display_data,
                       "a display record that does not read back as written");
    require_round_trip(text, system::read_basic_edid_data, system::write_basic_edid_data,
                       "an EDID record that does not read back as written");
    require_round_trip(text, system::read_basic_mosaic_data, system::write_basic_mosaic_data,
                       "a Mosaic record that does not read back as written");
    require_round_trip(text, system::read_basic_displays_ident_data, system::write_basic_displays_ident_data,
                       "an identification record that does not read back as written");
    return 0;
}
