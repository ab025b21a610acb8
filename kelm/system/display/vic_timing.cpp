/*
 * Holds a constant table of CTA-861 video formats and answers lookups on it in both directions. At
 * compile time the rows are spread into a 256-entry array indexed by VIC, which serves lookups by
 * number, while the lookup by resolution scans the rows themselves in order. The text functions
 * turn a record into its display name from its size, rate and aspect code; names of float ratios
 * come from a separate small list. The tables are constexpr and the functions keep no state, so
 * calls need no particular order.
 */
#include "kelm/system/display/vic_timing.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

#include "kelm/log.h"

namespace kelm::system {

namespace {

// These flags fill the fourth and fifth fields of a row by position. Both fields are bool, so
// exchanging p or i with rep or no_rep would still compile and silently set the wrong property.
constexpr bool p = false;  // progressive
constexpr bool i = true;   // interlaced
constexpr bool rep = true;  // 720(1440): pixel repetition
constexpr bool no_rep = false;
constexpr uint32_t a4_3 = vic_aspect_4_3;
constexpr uint32_t a16_9 = vic_aspect_16_9;
constexpr uint32_t a64_27 = vic_aspect_64_27;
constexpr uint32_t a256_135 = vic_aspect_256_135;

// CTA-861-G, table of video identification codes, in VIC order.
constexpr vic_timing vic_rows[] = {
    {1, 640, 480, p, no_rep, 60, a4_3},
    {2, 720, 480, p, no_rep, 60, a4_3},
    {3, 720, 480, p, no_rep, 60, a16_9},
    {4, 1280, 720, p, no_rep, 60, a16_9},
    {5, 1920, 1080, i, no_rep, 60, a16_9},
    {6, 720, 480, i, rep, 60, a4_3},
    {7, 720, 480, i, rep, 60, a16_9},
    {8, 720, 240, p, rep, 60, a4_3},
    {9, 720, 240, p, rep, 60, a16_9},
    {10, 2880, 480, i, no_rep, 60, a4_3},
    {11, 2880, 480, i, no_rep, 60, a16_9},
    {12, 2880, 240, p, no_rep, 60, a4_3},
    {13, 2880, 240, p, no_rep, 60, a16_9},
    {14, 1440, 480, p, no_rep, 60, a4_3},
    {15, 1440, 480, p, no_rep, 60, a16_9},
    {16, 1920, 1080, p, no_rep, 60, a16_9},
    {17, 720, 576, p, no_rep, 50, a4_3},
    {18, 720, 576, p, no_rep, 50, a16_9},
    {19, 1280, 720, p, no_rep, 50, a16_9},
    {20, 1920, 1080, i, no_rep, 50, a16_9},
    {21, 720, 576, i, rep, 50, a4_3},
    {22, 720, 576, i, rep, 50, a16_9},
    {23, 720, 288, p, rep, 50, a4_3},
    {24, 720, 288, p, rep, 50, a16_9},
    {25, 2880, 576, i, no_rep, 50, a4_3},
    {26, 2880, 576, i, no_rep, 50, a16_9},
    {27, 2880, 288, p, no_rep, 50, a4_3},
    {28, 2880, 288, p, no_rep, 50, a16_9},
    {29, 1440, 576, p, no_rep, 50, a4_3},
    {30, 1440, 576, p, no_rep, 50, a16_9},
    {31, 1920, 1080, p, no_rep, 50, a16_9},
    {32, 1920, 1080, p, no_rep, 24, a16_9},
    {33, 1920, 1080, p, no_rep, 25, a16_9},
    {34, 1920, 1080, p, no_rep, 30, a16_9},
    {35, 2880, 480, p, no_rep, 60, a4_3},
    {36, 2880, 480, p, no_rep, 60, a16_9},
    {37, 2880, 576, p, no_rep, 50, a4_3},
    {38, 2880, 576, p, no_rep, 50, a16_9},
    {39, 1920, 1080, i, no_rep, 50, a16_9},  // 1250 total lines
    {40, 1920, 1080, i, no_rep, 100, a16_9},
    {41, 1280, 720, p, no_rep, 100, a16_9},
    {42, 720, 576, p, no_rep, 100, a4_3},
    {43, 720, 576, p, no_rep, 100, a16_9},
    {44, 720, 576, i, rep, 100, a4_3},
    {45, 720, 576, i, rep, 100, a16_9},
    {46, 1920, 1080, i, no_rep, 120, a16_9},
    {47, 1280, 720, p, no_rep, 120, a16_9},
    {48, 720, 480, p, no_rep, 120, a4_3},
    {49, 720, 480, p, no_rep, 120, a16_9},
    {50, 720, 480, i, rep, 120, a4_3},
    {51, 720, 480, i, rep, 120, a16_9},
    {52, 720, 576, p, no_rep, 200, a4_3},
    {53, 720, 576, p, no_rep, 200, a16_9},
    {54, 720, 576, i, rep, 200, a4_3},
    {55, 720, 576, i, rep, 200, a16_9},
    {56, 720, 480, p, no_rep, 240, a4_3},
    {57, 720, 480, p, no_rep, 240, a16_9},
    {58, 720, 480, i, rep, 240, a4_3},
    {59, 720, 480, i, rep, 240, a16_9},
    {60, 1280, 720, p, no_rep, 24, a16_9},
    {61, 1280, 720, p, no_rep, 25, a16_9},
    {62, 1280, 720, p, no_rep, 30, a16_9},
    {63, 1920, 1080, p, no_rep, 120, a16_9},
    {64, 1920, 1080, p, no_rep, 100, a16_9},
    {65, 1280, 720, p, no_rep, 24, a64_27},
    {66, 1280, 720, p, no_rep, 25, a64_27},
    {67, 1280, 720, p, no_rep, 30, a64_27},
    {68, 1280, 720, p, no_rep, 50, a64_27},
    {69, 1280, 720, p, no_rep, 60, a64_27},
    {70, 1280, 720, p, no_rep, 100, a64_27},
    {71, 1280, 720, p, no_rep, 120, a64_27},
    {72, 1920, 1080, p, no_rep, 24, a64_27},
    {73, 1920, 1080, p, no_rep, 25, a64_27},
    {74, 1920, 1080, p, no_rep, 30, a64_27},
    {75, 1920, 1080, p, no_rep, 50, a64_27},
    {76, 1920, 1080, p, no_rep, 60, a64_27},
    {77, 1920, 1080, p, no_rep, 100, a64_27},
    {78, 1920, 1080, p, no_rep, 120, a64_27},
    {79, 1680, 720, p, no_rep, 24, a64_27},
    {80, 1680, 720, p, no_rep, 25, a64_27},
    {81, 1680, 720, p, no_rep, 30, a64_27},
    {82, 1680, 720, p, no_rep, 50, a64_27},
    {83, 1680, 720, p, no_rep, 60, a64_27},
    {84, 1680, 720, p, no_rep, 100, a64_27},
    {85, 1680, 720, p, no_rep, 120, a64_27},
    {86, 2560, 1080, p, no_rep, 24, a64_27},
    {87, 2560, 1080, p, no_rep, 25, a64_27},
    {88, 2560, 1080, p, no_rep, 30, a64_27},
    {89, 2560, 1080, p, no_rep, 50, a64_27},
    {90, 2560, 1080, p, no_rep, 60, a64_27},
    {91, 2560, 1080, p, no_rep, 100, a64_27},
    {92, 2560, 1080, p, no_rep, 120, a64_27},
    {93, 3840, 2160, p, no_rep, 24, a16_9},
    {94, 3840, 2160, p, no_rep, 25, a16_9},
    {95, 3840, 2160, p, no_rep, 30, a16_9},
    {96, 3840, 2160, p, no_rep, 50, a16_9},
    {97, 3840, 2160, p, no_rep, 60, a16_9},
    {98, 4096, 2160, p, no_rep, 24, a256_135},
    {99, 4096, 2160, p, no_rep, 25, a256_135},
    {100, 4096, 2160, p, no_rep, 30, a256_135},
    {101, 4096, 2160, p, no_rep, 50, a256_135},
    {102, 4096, 2160, p, no_rep, 60, a256_135},
    {103, 3840, 2160, p, no_rep, 24, a64_27},
    {104, 3840, 2160, p, no_rep, 25, a64_27},
    {105, 3840, 2160, p, no_rep, 30, a64_27},
    {106, 3840, 2160, p, no_rep, 50, a64_27},
    {107, 3840, 2160, p, no_rep, 60, a64_27},
    {108, 1280, 720, p, no_rep, 48, a16_9},
    {109, 1280, 720, p, no_rep, 48, a64_27},
    {110, 1680, 720, p, no_rep, 48, a64_27},
    {111, 1920, 1080, p, no_rep, 48, a16_9},
    {112, 1920, 1080, p, no_rep, 48, a64_27},
    {113, 2560, 1080, p, no_rep, 48, a64_27},
    {114, 3840, 2160, p, no_rep, 48, a16_9},
    {115, 4096, 2160, p, no_rep, 48, a256_135},
    {116, 3840, 2160, p, no_rep, 48, a64_27},
    {117, 3840, 2160, p, no_rep, 100, a16_9},
    {118, 3840, 2160, p, no_rep, 120, a16_9},
    {119, 3840, 2160, p, no_rep, 100, a64_27},
    {120, 3840, 2160, p, no_rep, 120, a64_27},
    {121, 5120, 2160, p, no_rep, 24, a64_27},
    {122, 5120, 2160, p, no_rep, 25, a64_27},
    {123, 5120, 2160, p, no_rep, 30, a64_27},
    {124, 5120, 2160, p, no_rep, 48, a64_27},
    {125, 5120, 2160, p, no_rep, 50, a64_27},
    {126, 5120, 2160, p, no_rep, 60, a64_27},
    {127, 5120, 2160, p, no_rep, 100, a64_27},
    {193, 5120, 2160, p, no_rep, 120, a64_27},
    {194, 7680, 4320, p, no_rep, 24, a16_9},
    {195, 7680, 4320, p, no_rep, 25, a16_9},
    {196, 7680, 4320, p, no_rep, 30, a16_9},
    {197, 7680, 4320, p, no_rep, 48, a16_9},
    {198, 7680, 4320, p, no_rep, 50, a16_9},
    {199, 7680, 4320, p, no_rep, 60, a16_9},
    {200, 7680, 4320, p, no_rep, 100, a16_9},
    {201, 7680, 4320, p, no_rep, 120, a16_9},
    {202, 7680, 4320, p, no_rep, 24, a64_27},
    {203, 7680, 4320, p, no_rep, 25, a64_27},
    {204, 7680, 4320, p, no_rep, 30, a64_27},
    {205, 7680, 4320, p, no_rep, 48, a64_27},
    {206, 7680, 4320, p, no_rep, 50, a64_27},
    {207, 7680, 4320, p, no_rep, 60, a64_27},
    {208, 7680, 4320, p, no_rep, 100, a64_27},
    {209, 7680, 4320, p, no_rep, 120, a64_27},
    {210, 10240, 4320, p, no_rep, 24, a64_27},
    {211, 10240, 4320, p, no_rep, 25, a64_27},
    {212, 10240, 4320, p, no_rep, 30, a64_27},
    {213, 10240, 4320, p, no_rep, 48, a64_27},
    {214, 10240, 4320, p, no_rep, 50, a64_27},
    {215, 10240, 4320, p, no_rep, 60, a64_27},
    {216, 10240, 4320, p, no_rep, 100, a64_27},
    {217, 10240, 4320, p, no_rep, 120, a64_27},
    {218, 4096, 2160, p, no_rep, 100, a256_135},
    {219, 4096, 2160, p, no_rep, 120, a256_135},
};

// Every VIC number to its record, built at compile time so that a lookup is one index.
constexpr std::array<vic_timing, 256> make_vic_index() {
    // Value initialisation applies the member defaults, so an entry that no row replaces has zero
    // size and rate, both flags false and aspect 16:9.
    std::array<vic_timing, 256> index{};
    // Numbering all entries lets an unlisted VIC such as 150 still report 150. The counter is
    // wider than a VIC on purpose of the loop bound: a uint8_t would wrap from 255 to 0 and never
    // reach 256.
    for (size_t n = 0; n < index.size(); ++n) index[n].vic = static_cast<uint8_t>(n);
    // Each row lands at the position of its own number, so the gap between 127 and 193 needs no
    // special case. If a number were listed twice, the later row would win here, whereas find_vic
    // returns the first row that matches.
    for (const vic_timing& row : vic_rows) index[row.vic] = row;
    return index;
}

// Being a compile-time constant, the array is ready even for code that runs during static
// initialisation.
constexpr std::array<vic_timing, 256> vic_index = make_vic_index();

// Fractional-rate formats are named by both rates of their pair.
const char* paired_rate_text(uint32_t refresh) {
    // The lower rate of a pair is the whole rate times 1000/1001: 60 gives 59.94 and 120 gives
    // 119.88. The records store just the whole rate, so these texts are where the fractional one
    // appears.
    switch (refresh) {
        case 24: return "23.97Hz/24Hz";
        case 30: return "29.97Hz/30Hz";
        case 60: return "59.94Hz/60Hz";
        case 120: return "119.88Hz/120Hz";
        case 240: return "239.76Hz/240Hz";
        // Null tells vic_timing_to_text to print the plain number, as for 50, which becomes
        // "50Hz".
        default: return nullptr;
    }
}

}  // namespace

// A uint8_t cannot exceed 255 and the array has 256 entries, so the index needs no range check.
// The caller receives its own copy of the record.
vic_timing get_vic_timing(uint8_t vic) { return vic_index[vic]; }

vic_timing find_vic(uint32_t width, uint32_t height, uint32_t refresh, bool interlaced, bool pixel_repetition) {
    // Rows are in VIC order, so the first match is the lowest VIC, as the candidate lists rank them.
    for (const vic_timing& row : vic_rows) {
        // Formats that differ only in aspect resolve to the earlier row: 3840x2160p at 60 gives
        // VIC 97 (16:9), not 107 (64:27). The request must use the table's own form, so 720 with
        // pixel_repetition finds 480i, while 1440 finds nothing; likewise 59.94 Hz has to be asked
        // for as 60.
        if (row.width == width && row.height == height && row.refresh == refresh && row.interlaced == interlaced &&
            row.pixel_repetition == pixel_repetition)
            return row;
    }
    // No row has number 0, so a vic of 0 in the result means that nothing matched.
    return get_vic_timing(0);
}

// No check is made for an unknown record: VIC 19 gives "1280x720p 50Hz 16:9 (VIC=19)", and the
// record of VIC 0 gives "0x0p 0Hz 16:9 (VIC=0)".
std::string vic_timing_to_text(const vic_timing& timing) {
    std::string text = std::to_string(timing.width);
    // The bracketed number is the width with each pixel sent twice, so 720 becomes "720(1440)".
    // Doubling in 64 bits keeps a very large width from wrapping.
    if (timing.pixel_repetition) text += "(" + std::to_string(2 * uint64_t{timing.width}) + ")";
    text += "x" + std::to_string(timing.height) + (timing.interlaced ? "i" : "p") + " ";
    const char* paired = paired_rate_text(timing.refresh);
    // The null test has to come before the conversion, because building a std::string from a null
    // pointer is undefined.
    text += paired ? std::string(paired) : std::to_string(timing.refresh) + "Hz";
    // std::to_string promotes the uint8_t to int, so the VIC prints as a number and not as a
    // character.
    text += " " + vic_aspect_name(timing.aspect) + " (VIC=" + std::to_string(timing.vic) + ")";
    return text;
}

std::string vic_aspect_name(uint32_t aspect) {
    switch (aspect) {
        case vic_aspect_4_3: return "4:3";
        case vic_aspect_16_9: return "16:9";
        case vic_aspect_64_27: return "64:27";
        case vic_aspect_256_135: return "256:135";
        // A code above 3 gets this text without an assertion report, unlike an unnamed ratio in
        // aspect_ratio_name.
        default: return "InvalidAspectRatio";
    }
}

std::string aspect_ratio_name(float ratio) {
    struct named_ratio {
        float ratio;
        const char* name;
    };
    // The closest two entries, 1.6 and 5/3, are about 0.067 apart, so at most one can match and
    // the order of the list has no effect. The ratio 5/3 is named in its unreduced form, "15:9".
    static constexpr named_ratio named[] = {
        {1.0f, "1:1"},          {16.0f / 9.0f, "16:9"},   {1.6f, "16:10"},        {4.0f / 3.0f, "4:3"},
        {1.25f, "5:4"},         {5.0f / 3.0f, "15:9"},    {64.0f / 27.0f, "64:27"}, {256.0f / 135.0f, "256:135"},
    };
    for (const named_ratio& entry : named) {
        // Epsilon is 2^-23, the step between neighbouring floats from 1 to 2, and the comparison
        // is strict, so from 1 upwards the ratio must be the very same float. 1920.0f / 1080.0f
        // rounds to the same value as 16.0f / 9.0f and gives "16:9"; 1366.0f / 768.0f, about
        // 1.7786, matches nothing. A NaN fails every comparison and also falls through.
        if (std::fabs(ratio - entry.ratio) < std::numeric_limits<float>::epsilon()) return entry.name;
    }
    KELM_ASSERT(false, "Unsupported aspect ratio");
    char text[64];
    // A ratio of 1.5 gives "1.500000". The largest float needs 39 digits, a sign, a point and six
    // decimals, 47 characters in all, so 64 bytes hold any result.
    std::snprintf(text, sizeof(text), "%f", static_cast<double>(ratio));
    return text;
}

}  // namespace kelm::system
