// The file dialog's reading of /proc/self/mounts over any text: nothing throws, every removable
// medium found lies below /media or /run/media, and every network share found has a mount point.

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
    for (const kelm::velg::network_share& share : kelm::velg::file_dialog::get_network_shares(text))
        kelm::fuzz::require(!share.point.empty(), "a share is mounted somewhere");
    return 0;
}
