/*
 * Checks a table of CTA-861 video formats looked up by number, the search that leads from a format
 * back to its number, and the texts built from them. The rows that hold a format are gathered once
 * by walking all 256 numbers, and both the structure test and the round trip through the search
 * run over that list. A width of 0 marks a number without a format, and a search that finds
 * nothing returns the entry of number 0.
 */
#include "kelm/system/display/vic_timing.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "kelm/log.h"
#include "tests/support/test_support.h"

namespace kelm::system {
namespace {

std::vector<vic_timing> table_rows() {
    std::vector<vic_timing> rows;
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int n = 0; n < 256; ++n) {
        const vic_timing t = get_vic_timing(static_cast<uint8_t>(n));
        // Holds for numbers without a format too: 128 comes back as 128 with zero sizes, not as
        // number 0.
        EXPECT_EQ(t.vic, n);
        if (t.width != 0) rows.push_back(t);
    }
    return rows;
}

// Leaves out the number and the aspect ratio, so a 4:3 format and its 16:9 twin on the same raster
// count as the same.
bool same_format(const vic_timing& a, const vic_timing& b) {
    return a.width == b.width && a.height == b.height && a.interlaced == b.interlaced &&
           a.pixel_repetition == b.pixel_repetition && a.refresh == b.refresh;
}

TEST(vic_timing, telling_rows_and_unknown_numbers) {
    const bool i = true, p = false;
    // The numbers without a format sit at the edges of the two used ranges, 1 to 127 and 193 to
    // 219, and at both ends of the byte.
    const vic_timing expected[] = {
        {1, 640, 480, p, false, 60, vic_aspect_4_3},        {6, 720, 480, i, true, 60, vic_aspect_4_3},
        {16, 1920, 1080, p, false, 60, vic_aspect_16_9},    {31, 1920, 1080, p, false, 50, vic_aspect_16_9},
        {97, 3840, 2160, p, false, 60, vic_aspect_16_9},    {102, 4096, 2160, p, false, 60, vic_aspect_256_135},
        {193, 5120, 2160, p, false, 120, vic_aspect_64_27}, {219, 4096, 2160, p, false, 120, vic_aspect_256_135},
        {0, 0, 0, p, false, 0, vic_aspect_16_9},            {128, 0, 0, p, false, 0, vic_aspect_16_9},
        {192, 0, 0, p, false, 0, vic_aspect_16_9},          {220, 0, 0, p, false, 0, vic_aspect_16_9},
        {255, 0, 0, p, false, 0, vic_aspect_16_9},
    };
    // The braces turn the number into an int; as a uint8_t it would be printed as a character.
    for (const vic_timing& row : expected) EXPECT_EQ(get_vic_timing(row.vic), row) << int{row.vic};
}

// The table's structure follows from how CTA-861 builds its formats; these derive it rather than
// restate it.
TEST(vic_timing, table_agrees_with_what_the_standard_derives) {
    const std::vector<vic_timing> rows = table_rows();
    std::set<int> numbers;
    for (const vic_timing& t : rows) numbers.insert(t.vic);
    std::set<int> expected_numbers;
    for (int n = 1; n <= 127; ++n) expected_numbers.insert(n);
    for (int n = 193; n <= 219; ++n) expected_numbers.insert(n);
    EXPECT_EQ(numbers, expected_numbers);

    // The checks in the loop accept a 1080-line row with or without the interlaced mark, so the
    // total is what notices a mark that was lost or added.
    int interlaced = 0;
    for (const vic_timing& t : rows) {
        SCOPED_TRACE(vic_timing_to_text(t));
        // 720-wide interlaced and 240/288-line formats are below the lowest TMDS clock without doubling.
        EXPECT_EQ(t.pixel_repetition, t.width == 720 && (t.interlaced || t.height < 480));
        // Interlace exists only for the 480, 576 and 1080 line rasters.
        if (t.interlaced) {
            ++interlaced;
            EXPECT_TRUE(t.height == 480 || t.height == 576 || t.height == 1080);
        }
        EXPECT_TRUE(std::set<uint32_t>({24, 25, 30, 48, 50, 60, 100, 120, 200, 240}).count(t.refresh));
        const uint64_t w = t.width, h = t.height;
        // The 640-wide format is left out because it has no 16:9 twin: the next number already
        // belongs to a 720-wide raster.
        if (t.height <= 576 && t.width != 640) {
            // Standard definition comes in 4:3 / 16:9 pairs of consecutive VICs on one raster.
            const bool is_4_3 = t.aspect == vic_aspect_4_3;
            ASSERT_TRUE(is_4_3 || t.aspect == vic_aspect_16_9);
            // The 4:3 format comes first, so its twin is one number up and the twin of a 16:9
            // format one number down: 6 pairs with 7.
            const vic_timing twin = get_vic_timing(static_cast<uint8_t>(is_4_3 ? t.vic + 1 : t.vic - 1));
            EXPECT_TRUE(same_format(t, twin));
            EXPECT_EQ(twin.aspect, is_4_3 ? vic_aspect_16_9 : vic_aspect_4_3);
        } else if (t.aspect == vic_aspect_16_9) {
            // For 1920 x 1080 both sides are 17280.
            EXPECT_EQ(w * 9, h * 16);  // square pixels
        } else if (t.aspect == vic_aspect_256_135) {
            // For 4096 x 2160 both sides are 552960.
            EXPECT_EQ(w * 135, h * 256);
        } else if (t.aspect == vic_aspect_64_27 && w * 27 != h * 64 && t.width != 1680) {
            // Anamorphic 64:27 reuses a 16:9 raster, which has its own 16:9 format at the same rate.
            EXPECT_EQ(w * 9, h * 16);
            EXPECT_TRUE(find_vic(t.width, t.height, t.refresh, false, false).aspect == vic_aspect_16_9);
        } else if (t.width != 640) {
            // What remains is 64:27 with square pixels, such as 5120 x 2160, where 5120 x 27 =
            // 2160 x 64 = 138240, and the 1680-wide formats. Those fit neither rule, since 16:9 at
            // that width would need 945 lines.
            EXPECT_EQ(t.aspect, vic_aspect_64_27);
        }
    }
    EXPECT_EQ(interlaced, 21);
    // The 1250-line 1080i format differs from VIC 20 only in its blanking, which the table does not hold.
    vic_timing vic_39 = get_vic_timing(39);
    // Equality compares the number as well, so it is aligned first.
    vic_39.vic = 20;
    EXPECT_EQ(vic_39, get_vic_timing(20));
}

TEST(vic_timing, find_vic_picks_the_lowest_matching_vic) {
    struct find_case {
        uint32_t width, height, refresh;
        bool interlaced, repetition;
        int expected;
    };
    // All five values have to match exactly. 59 Hz finds nothing because 59.94 Hz formats are
    // listed as 60, and 720x480i is found only with repetition set. Where several numbers share a
    // format the lowest wins, as 20 does over 39.
    const find_case cases[] = {
        {720, 480, 60, false, false, 2},  {1280, 720, 60, false, false, 4},   {1920, 1080, 60, false, false, 16},
        {1920, 1080, 50, true, false, 20}, {1920, 1080, 30, false, false, 34}, {3840, 2160, 60, false, false, 97},
        {4096, 2160, 120, false, false, 219}, {720, 480, 60, true, true, 6},  {1920, 1080, 59, false, false, 0},
        {720, 480, 60, true, false, 0},    {1000, 1000, 60, false, false, 0}, {640, 480, 60, false, true, 0},
    };
    for (const find_case& c : cases) {
        const vic_timing found = find_vic(c.width, c.height, c.refresh, c.interlaced, c.repetition);
        EXPECT_EQ(found.vic, c.expected) << c.width << "x" << c.height << "@" << c.refresh;
        if (c.expected == 0) {
            EXPECT_EQ(found, get_vic_timing(0));
        }
    }
    // Every format is found again, as itself or as a lower VIC of the same format.
    for (const vic_timing& t : table_rows()) {
        const vic_timing found = find_vic(t.width, t.height, t.refresh, t.interlaced, t.pixel_repetition);
        EXPECT_TRUE(same_format(found, t)) << int{t.vic};
        // With the line above, this allows number 3 to be found as 2, its twin, but not the other
        // way round.
        EXPECT_LE(found.vic, t.vic);
    }
}

TEST(vic_timing, texts) {
    // Rates with a 1000/1001 variant show both, 60 / 1.001 = 59.94 first; 48 and 50 stand alone.
    // Decimals are cut and not rounded: 24 / 1.001 = 23.976 appears as 23.97. The bracketed width
    // is the doubled one of a format with pixel repetition.
    const std::pair<int, const char*> cases[] = {
        {6, "720(1440)x480i 59.94Hz/60Hz 4:3 (VIC=6)"}, {10, "2880x480i 59.94Hz/60Hz 4:3 (VIC=10)"},
        {31, "1920x1080p 50Hz 16:9 (VIC=31)"},          {32, "1920x1080p 23.97Hz/24Hz 16:9 (VIC=32)"},
        {34, "1920x1080p 29.97Hz/30Hz 16:9 (VIC=34)"},  {46, "1920x1080i 119.88Hz/120Hz 16:9 (VIC=46)"},
        {57, "720x480p 239.76Hz/240Hz 16:9 (VIC=57)"},  {111, "1920x1080p 48Hz 16:9 (VIC=111)"},
        {193, "5120x2160p 119.88Hz/120Hz 64:27 (VIC=193)"}, {102, "4096x2160p 59.94Hz/60Hz 256:135 (VIC=102)"},
        {0, "0x0p 0Hz 16:9 (VIC=0)"},
    };
    for (const auto& [vic, text] : cases) EXPECT_EQ(vic_timing_to_text(get_vic_timing(static_cast<uint8_t>(vic))), text);
    EXPECT_EQ(vic_aspect_name(3), "256:135");
    // 3 is the last valid aspect, so 4 tests the first value beyond it.
    EXPECT_EQ(vic_aspect_name(4), "InvalidAspectRatio");
}

TEST(vic_timing, aspect_ratio_names) {
    const std::pair<float, const char*> cases[] = {
        {1.0f, "1:1"},          {16.0f / 9.0f, "16:9"}, {1.6f, "16:10"},         {4.0f / 3.0f, "4:3"},
        {1.25f, "5:4"},         {5.0f / 3.0f, "15:9"},  {64.0f / 27.0f, "64:27"}, {256.0f / 135.0f, "256:135"},
        {1920.0f / 1080.0f, "16:9"},
    };
    test::log_capture log;
    for (const auto& [ratio, text] : cases) EXPECT_EQ(aspect_ratio_name(ratio), text);
    EXPECT_FALSE(log.contains("Unsupported aspect ratio"));

    // A ratio without a name is written as a plain number, and an error is logged besides.
    EXPECT_EQ(aspect_ratio_name(2.0f), "2.000000");
    EXPECT_TRUE(log.contains("Unsupported aspect ratio", kelm::log_level_error));
}

}  // namespace
}  // namespace kelm::system
