// The file dialog's reading of /proc/self/mounts over any text: nothing throws, and every point
// found lies below /media or /run/media.

#include <cstddef>
#include <cstdint>
#include <string>

#include "kelm/gl/ui/velg/file_dialog.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kelm::fuzz::quiet_log();
    const std::string text = kelm::fuzz::as_text(data, size);
    for (const std::string& point : kelm::velg::file_dialog::get_media_mount_points(text))
        kelm::fuzz::require(point.starts_with("/media/") || point.starts_with("/run/media/"),
                            "only removable media are drives");
    return 0;
}
