/*
 * Pins how the compact mode encodings of an EDID turn into edid_mode values: two-byte standard
 * timings by arithmetic, and the established timing bitmaps by the position of each set bit. The
 * bitmap cases set all bits to check the count and both ends of the list, then single bits,
 * reserved bits and unusable input.
 */
#include "kelm/system/display/edid_mode.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace kelm::system {
namespace {

TEST(edid_mode, standard_timings) {
    struct slot_case {
        uint8_t b1, b2;
        edid_mode expected;
    };
    // Width is (b1 + 31) * 8, the top two bits of b2 choose the aspect ratio, and its low six bits
    // are the refresh rate minus 60. For 61 4F that is (97 + 31) * 8 = 1024, 4:3 gives 768, and 15
    // + 60 gives 75.
    const slot_case cases[] = {
        {0xD1, 0xC0, {1920, 1080, 60}},  // 16:9
        {0x81, 0x80, {1280, 1024, 60}},  // 5:4
        {0x01, 0x01, {256, 160, 61}},    // the unused-slot filler, 16:10
        {0x61, 0x4F, {1024, 768, 75}},   // 4:3
        {0xA9, 0x00, {1600, 1000, 60}},  // 16:10 whatever the EDID version
        {0xFF, 0xFF, {2288, 1287, 123}},
    };
    for (const slot_case& c : cases) {
        EXPECT_EQ(decode_standard_timing(c.b1, c.b2), c.expected) << std::hex << int{c.b1} << " " << int{c.b2};
    }
}

TEST(edid_mode, established_timings_1_and_2) {
    const std::vector<edid_mode> all = decode_established_timings(0xFF, 0xFF, 0xFF);
    ASSERT_EQ(all.size(), 17u);
    EXPECT_EQ(all.front(), (edid_mode{720, 400, 70}));
    EXPECT_EQ(all.back(), (edid_mode{1152, 870, 75}));
    for (const edid_mode& mode : all) {
        // Checks both directions: the 87 Hz mode must be interlaced and the other sixteen must not
        // be.
        EXPECT_EQ(mode.interlaced, (mode == edid_mode{1024, 768, 87, true, false}));
        EXPECT_FALSE(mode.reduced_blanking);
    }
    EXPECT_TRUE(decode_established_timings(0, 0, 0x7F).empty());  // only bit 7 of byte 37 is defined
    const std::vector<edid_mode> safe = {{640, 480, 60}, {800, 600, 60}, {1024, 768, 60}};
    EXPECT_EQ(decode_established_timings(0x21, 0x08, 0x00), safe);
}

TEST(edid_mode, established_timings_3) {
    std::array<uint8_t, 18> descriptor{};
    descriptor[3] = 0xF7;
    for (size_t n = 6; n < 12; ++n) descriptor[n] = 0xFF;
    const std::vector<edid_mode> all = get_established_timings_3(descriptor);
    // Bytes 6 to 10 give 40 modes and the high half of byte 11 gives four more.
    ASSERT_EQ(all.size(), 44u);
    int reduced = 0;
    for (size_t n = 0; n < all.size(); ++n) {
        EXPECT_FALSE(all[n].interlaced);
        if (!all[n].reduced_blanking) continue;
        // A reduced-blanking mode is a 60 Hz one, listed just before the same raster with full blanking.
        ++reduced;
        EXPECT_EQ(all[n].refresh, 60);
        ASSERT_LT(n + 1, all.size());
        EXPECT_EQ(all[n + 1], (edid_mode{all[n].width, all[n].height, 60}));
    }
    EXPECT_EQ(reduced, 5);
    EXPECT_EQ(all.front(), (edid_mode{640, 350, 85}));
    EXPECT_EQ(all.back(), (edid_mode{1920, 1440, 75}));

    descriptor.fill(0);
    descriptor[3] = 0xF7;
    descriptor[11] = 0x0F;  // reserved bits
    EXPECT_TRUE(get_established_timings_3(descriptor).empty());
    descriptor[6] = 0x08;
    EXPECT_EQ(get_established_timings_3(descriptor), std::vector<edid_mode>{(edid_mode{848, 480, 60})});
    descriptor[3] = 0xFC;
    EXPECT_TRUE(get_established_timings_3(descriptor).empty());
    descriptor[3] = 0xF7;
    // The tag is valid again at this point, so the missing eighteenth byte alone must make the
    // list empty.
    EXPECT_TRUE(get_established_timings_3(std::span<const uint8_t>(descriptor).first(17)).empty());
}

}  // namespace
}  // namespace kelm::system
