// The EDID text forms over arbitrary bytes: the command line's "@" byte list, the hex text of
// files and exchange records, and EDID files of either kind. What reads as an EDID must write
// and read back to the same bytes, in every form.

#include <cstdint>
#include <string>

#include "kelm/system/display/edid_file.h"
#include "kelm/system/display/edid_info.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using namespace kelm;
using system::edid_info;

// A full EDID as hex text is under 100 KB.
constexpr size_t max_text = 1 << 17;

void require_text_round_trip(const edid_info& edid, char separator) {
    std::string text;
    fuzz::require(edid.to_text(text, separator), "an EDID that cannot be written as text");
    edid_info again;
    fuzz::require(system::parse_edid_text(again, text, separator) && again == edid,
                  "an EDID whose text does not read back as the same bytes");
}

void require_file_round_trip(const edid_info& edid, const std::string& name) {
    const std::string path = fuzz::scratch_folder() + "/" + name;
    fuzz::require(edid.save_file(path), "an EDID that cannot be saved");
    edid_info again;
    fuzz::require(again.load_file(path) && again == edid, "a saved EDID that does not load as the same bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > max_text) return 0;
    fuzz::quiet_log();
    const std::string text = fuzz::as_text(data, size);

    for (const char separator : {',', ' '}) {
        edid_info edid;
        if (!system::parse_edid_text(edid, text, separator)) continue;
        require_text_round_trip(edid, ',');
        require_text_round_trip(edid, ' ');
    }

    edid_info loaded;
    if (loaded.load_file(fuzz::write_scratch_file("input.txt", data, size))) {
        require_file_round_trip(loaded, "copy.bin");
        require_file_round_trip(loaded, "copy.txt");
    }
    return 0;
}
