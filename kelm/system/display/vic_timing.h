#pragma once
// The CTA-861 video identification codes (VICs): the table of video formats, the reverse
// lookup from a resolution to a VIC, and the texts that name formats and aspect ratios.
// EDID parsing does not belong here (edid_info.h); this is constant data and pure lookups.

#include <cstdint>
#include <string>

namespace kelm::system {

// Aspect codes of vic_timing::aspect.
inline constexpr uint32_t vic_aspect_4_3 = 0;
inline constexpr uint32_t vic_aspect_16_9 = 1;
inline constexpr uint32_t vic_aspect_64_27 = 2;
inline constexpr uint32_t vic_aspect_256_135 = 3;

// One CTA-861 video format. width is the active width as the standard's table writes it: the
// 720(1440) formats carry 720 with pixel_repetition set. refresh is the whole rate of the
// standard's pair (60 for 59.94/60 Hz).
struct vic_timing {
    uint8_t vic = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    bool interlaced = false;
    bool pixel_repetition = false;
    uint32_t refresh = 0;
    uint32_t aspect = vic_aspect_16_9;

    bool operator==(const vic_timing&) const = default;
};

// The table's record of a VIC; any number outside 1-127 and 193-219 gives the unknown record:
// that number with zero size and rate and aspect 16:9.
vic_timing get_vic_timing(uint8_t vic);

// The lowest VIC whose width, height, refresh and both flags equal the request (the aspect is
// not compared); the record of VIC 0 when none does.
vic_timing find_vic(uint32_t width, uint32_t height, uint32_t refresh, bool interlaced, bool pixel_repetition);

// "720(1440)x480i 59.94Hz/60Hz 4:3 (VIC=6)".
std::string vic_timing_to_text(const vic_timing& timing);

// "4:3", "16:9", "64:27", "256:135", else "InvalidAspectRatio".
std::string vic_aspect_name(uint32_t aspect);

// Name of a width-to-height ratio ("16:10"); a ratio of no known name raises an assertion report
// and gives the ratio with six decimals.
std::string aspect_ratio_name(float ratio);

}  // namespace kelm::system
