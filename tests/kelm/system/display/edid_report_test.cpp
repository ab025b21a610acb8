/*
 * Turns EDID bytes into report text and compares that text with expected lines, from whole golden
 * files down to single fields. The bytes come from fixtures, from shortened or mutated copies of
 * them, or from a sample base block with some bytes replaced. Most checks capture the output of a
 * print function in a string stream and split it into lines; exact matchers then fix the order and
 * number of lines, while Contains looks for one complete line anywhere. The tests share no mutable
 * state, so they can run in any order. Small builders make prefixes and 18-byte descriptors, and
 * their callers must keep to the size limits of those arrays.
 */
#include "kelm/system/display/edid_report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <iomanip>
#include <random>
#include <sstream>
#include <tuple>

#include "kelm/system/display/edid_report_extension.h"
#include "tests/kelm/system/display/edid_report_lines.h"
#include "tests/kelm/system/display/edid_samples.h"

namespace kelm::system {
namespace {

using ::testing::Contains;
using ::testing::ElementsAreArray;

// Golden reports, checked line by line against the field rules and against edid-decode's reading
// of the same bytes:
// - dell-p2415q-dp: EDID 1.4, digital DisplayPort, CTA-861 block with video, audio and speaker
//   data blocks and four detailed timings, one native.
// - dell-up2715k-dp2-tile0: EDID 1.4 with a DisplayID block holding two Type I timings.
// - analog-vga: the base block of asus-vw246-hdmi made an analog display (input byte 0x0E, first
//   detailed timing with analog composite sync on green, no extension, checksum repaired).
// - dell-p2415q-dp-truncated: the first 100 bytes of dell-p2415q-dp, as a peer might send them.
class edid_report_golden : public ::testing::TestWithParam<const char*> {};

TEST_P(edid_report_golden, report_matches_reviewed_text) {
    const std::string name = GetParam();
    const edid_info edid = test::load_edid_fixture(name + ".bin");
    // An EDID without bytes would still give a short report, so this stops the test before a
    // fixture that yielded no data shows up as a puzzling text difference.
    ASSERT_FALSE(edid.empty());
    std::ostringstream out;
    print_edid(edid, out);
    // The whole text is compared, so a change in spacing, order or the final line break fails too;
    // a deliberate change to the report format needs the .report.txt files updated with it.
    EXPECT_EQ(out.str(), test::read_file(test::edid_fixture_path(name + ".report.txt")));
}

INSTANTIATE_TEST_SUITE_P(fixtures, edid_report_golden,
                         ::testing::Values("dell-p2415q-dp", "dell-up2715k-dp2-tile0", "analog-vga",
                                           "dell-p2415q-dp-truncated"));

// The first n bytes of an EDID in a buffer of exactly that size, so that a read past the end
// reaches the allocator's red zone.
edid_info prefix(const edid_info& edid, size_t n) {
    // n must not exceed the size of the EDID, because the end iterator is formed without a check.
    // With n = 0 the range is empty and the result is an EDID without bytes.
    return edid_info(std::vector<uint8_t>(edid.bytes().begin(), edid.bytes().begin() + static_cast<std::ptrdiff_t>(n)));
}

TEST(edid_report, empty_edid_prints_the_head_and_stops) {
    EXPECT_THAT(test::report_lines(edid_info()),
                ElementsAreArray({"EDID:", "-----", "Raw Data: 0 bytes", "EDID data missing..."}));
}

// A group is printed only once all its bytes are there. Week and year are bytes 16 and 17, so 17
// bytes still end at the header and 18 bytes reach the week. The ten chromaticity bytes 25 to 34
// need a size of 35, and the eight two-byte standard timings from byte 38 need 54. The four
// descriptors fill bytes 54 to 125 and count as one group, so 125 bytes print none of them. The
// extension count and the checksum also go together: 127 bytes end where 126 do.
TEST(edid_report, short_data_ends_the_report_after_the_last_whole_group) {
    const edid_info full = test::load_edid_fixture("dell-p2415q-dp.bin");
    const std::pair<size_t, const char*> cases[] = {
        {7, "[0x0000] 00ffffffffffff"},
        {8, "Header: OK"},
        {17, "Header: OK"},
        {18, "Manufacture Week: 35"},
        {19, "Manufacture Week: 35"},
        {20, "EDID Version: 1.4"},
        {24, "EDID Version: 1.4"},
        {25, "Continuous Frequency: No"},
        {34, "Continuous Frequency: No"},
        {35, "Chromaticity Y: R=0.3339844 G=0.6386719 B=0.0429688 W=0.3291016"},
        {37, "Chromaticity Y: R=0.3339844 G=0.6386719 B=0.0429688 W=0.3291016"},
        {38, "1280x1024@75"},
        {53, "1280x1024@75"},
        {54, "Standard Timing 8: 256x160@61"},
        {125, "Standard Timing 8: 256x160@61"},
        {126, "   Video Timing Support Flags: default GTF"},
        {127, "   Video Timing Support Flags: default GTF"},
    };
    for (const auto& [size, last_line] : cases) {
        SCOPED_TRACE(size);
        const std::vector<std::string> lines = test::report_lines(prefix(full, size));
        // Stops before the index below is computed: with fewer than two lines, size() - 2 would
        // wrap round to a huge unsigned value.
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines.back(), "EDID data missing...");
        EXPECT_EQ(lines[lines.size() - 2], last_line);
    }
}

TEST(edid_report, every_prefix_of_a_real_edid_reports_within_its_bytes) {
    for (const char* name : {"dell-p2415q-dp.bin", "dell-up2715k-dp2-tile0.bin"}) {
        const edid_info full = test::load_edid_fixture(name);
        // The bound is inclusive, so both the empty prefix and the complete EDID are covered.
        // Lengths between 128 and the full size cut into the extension block.
        for (size_t n = 0; n <= full.size(); ++n) {
            SCOPED_TRACE(n);
            const std::vector<std::string> lines = test::report_lines(prefix(full, n));
            // Even the empty report has four lines, and lines[2] and back() below rely on them
            // being there.
            ASSERT_GE(lines.size(), 4u);
            EXPECT_EQ(lines[2], "Raw Data: " + std::to_string(n) + " bytes");
            // Comparing two booleans checks both directions: the closing message must appear below
            // 128 bytes and must not be the last line from 128 on, even when an extension block is
            // cut short.
            EXPECT_EQ(lines.back() == "EDID data missing...", n < 128);
        }
    }
}

// Random and mutated EDIDs of any length: the report stays inside the data (the sanitizer build
// catches any read outside) and gives one section per announced extension block.
TEST(edid_report, mutated_edids_report_every_announced_block) {
    // The fixed seed repeats the same engine sequence on each run, so with the same standard
    // library the round number in a failure is enough to find its bytes again.
    std::mt19937 random(20240611);
    const std::vector<uint8_t> seed = test::load_edid_fixture("dell-p2415q-dp.bin").bytes();
    for (int round = 0; round < 400; ++round) {
        std::vector<uint8_t> bytes = seed;
        // Both bounds are inclusive. A length below the seed's cuts it, a greater one pads it with
        // zeros, and 640 bytes make room for five 128-byte blocks.
        bytes.resize(std::uniform_int_distribution<size_t>(0, 640)(random), 0);
        const int mutations = std::uniform_int_distribution<int>(0, 40)(random);
        // The emptiness test must come before the index is drawn, since bytes.size() - 1 would
        // wrap for an empty vector. Offsets may repeat, so the number of mutations is an upper
        // limit on the bytes changed.
        for (int m = 0; m < mutations && !bytes.empty(); ++m) {
            bytes[std::uniform_int_distribution<size_t>(0, bytes.size() - 1)(random)] =
                static_cast<uint8_t>(random());
        }
        // Shortening a vector leaves its capacity as it was, and a read just past the end would
        // still fall inside the allocation. Asking for the spare space to be dropped lets the
        // sanitizer notice such a read.
        bytes.shrink_to_fit();
        SCOPED_TRACE(round);
        const std::vector<std::string> lines = test::report_lines(edid_info(bytes));
        // A base block that is not complete never gets as far as the extension count, and
        // bytes[126] may not even exist, so the checks below apply from 128 bytes on.
        if (bytes.size() < 128) {
            EXPECT_EQ(lines.back(), "EDID data missing...");
            continue;
        }
        // Byte 126 may itself have been mutated, so the announced count can be anything from 0 to
        // 255, whatever the length of the data.
        EXPECT_THAT(lines, Contains("Number of Extension Blocks: " + std::to_string(bytes[126])));
        const auto sections = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.starts_with("Extension Block #");
        });
        // The count follows the announcement and not the data: 128 bytes with byte 126 set to 7
        // must still give seven sections, although none of those blocks is present.
        EXPECT_EQ(sections, bytes[126]);
    }
}

// One set of byte changes and the lines they must produce. changes only refers to its pairs and
// does not own them, so a case has to be built in place from braces and used while that object
// lives. absent_prefix is null when no line has to be missing.
struct field_case {
    std::initializer_list<std::pair<size_t, uint8_t>> changes;
    std::vector<std::string> present;
    const char* absent_prefix;
};

TEST(edid_report, base_block_fields) {
    // The sample base block is analog (byte 20 is 0) unless a case sets bit 7 of byte 20.
    const field_case cases[] = {
        {{{16, 255}, {17, 30}}, {"Model Year: 2020"}, "Manufacture Week"},
        {{{16, 0}, {17, 0}}, {"Manufacture Year: 1990", "Manufacture Week: 0"}, "Model Year"},
        {{{21, 0}, {22, 0}},
         {"Screen Size: 0 cm x 0 cm", "Aspect Ratio (Landscape): 0.000", "Aspect Ratio (Portrait): 0.000"}, nullptr},
        {{{20, 0x80}, {21, 79}, {22, 0}},
         {"Screen Size: 0 cm x 0 cm", "Aspect Ratio (Landscape): 1.780000", "Aspect Ratio (Portrait): 0.000000"},
         nullptr},
        {{{20, 0x80}, {21, 0}, {22, 79}},
         {"Aspect Ratio (Landscape): 0.000000", "Aspect Ratio (Portrait): 0.561798"}, nullptr},
        {{{20, 0x80}, {21, 0}, {22, 99}}, {"Aspect Ratio (Portrait): 0.505051"}, nullptr},
        {{{21, 60}, {22, 34}}, {"Screen Size: 60 cm x 34 cm", "Aspect Ratio (Landscape): 0.000"}, nullptr},
        {{{20, 0x80}, {23, 120}}, {"Gamma: 2.200000"}, nullptr},
        {{{20, 0x80}, {23, 255}}, {"Gamma: 0.000000"}, nullptr},
        {{{20, 0x00}, {23, 120}}, {"Gamma: 2.200"}, nullptr},
        {{{20, 0x20}}, {"Video Signal Interface: Analog", "Signal Level Standard: Video=0.714 Sync=0.286"}, nullptr},
        {{{20, 0x40}}, {"Signal Level Standard: Video=1.000 Sync=0.400"}, nullptr},
        {{{20, 0x60}}, {"Signal Level Standard: Video=0.700 Sync=0.000"}, nullptr},
        {{{20, 0x10}},
         {"Video Setup: Blank-to-Black setup or pedestal", "Separate Sync H & V Signals: Not Supported"}, nullptr},
        {{{20, 0x0F}},
         {"Video Setup: Blank Level = Black Level", "Separate Sync H & V Signals: Supported",
          "Composite Sync Signal on Horizontal: Supported", "Composite Sync Signal on Green Video: Supported",
          "Serration on the Vertical Sync: Supported"},
         nullptr},
        {{{20, 0xA5}}, {"Video Signal Interface: Digital", "Color Bit Depth: 8", "DVI Standard Supported: DisplayPort"},
         "Signal Level"},
        {{{20, 0xE1}}, {"Color Bit Depth: 16", "DVI Standard Supported: DVI"}, nullptr},
        {{{20, 0xF2}}, {"Color Bit Depth: 0", "DVI Standard Supported: HDMIa"}, nullptr},
        {{{20, 0x8F}}, {"Color Bit Depth: 0", "DVI Standard Supported: Invalid"}, nullptr},
        {{{20, 0x80}, {24, 0x18}},
         {"Display Color Type: Undefined", "Supported Color Encoding Formats: RGB444 YCrCb444 YCrCb422"}, nullptr},
        {{{20, 0x80}, {24, 0x10}}, {"Supported Color Encoding Formats: RGB444 YCrCb422"}, nullptr},
        {{{20, 0x00}, {24, 0x10}}, {"Display Color Type: NonRGB", "Supported Color Encoding Formats:"}, nullptr},
        {{{24, 0xFF}},
         {"Standby Mode: Supported", "Suspect Mode: Supported", "Very Low Power (Active Off): Supported",
          "Display Color Type: Undefined", "Default Color Space: sRGB",
          "Preferred Timing Mode: Yes (see 18 Byte Descriptor)", "Continuous Frequency: Yes"},
         nullptr},
        {{{24, 0x00}},
         {"Standby Mode: Not Supported", "Display Color Type: Grayscale", "Default Color Space: Not sRGB",
          "Preferred Timing Mode: No", "Continuous Frequency: No"},
         nullptr},
        // Low bits, from bit 7 down: Rx Ry Gx Gy in byte 25, Bx By Wx Wy in byte 26.
        {{{25, 0xE4}, {26, 0x1B}, {27, 0xFF}, {31, 0xFF}},
         {"Chromaticity X: R=0.9990234 G=0.0009766 B=0.9960938 W=0.0019531",
          "Chromaticity Y: R=0.0019531 G=0.0000000 B=0.0009766 W=0.0029297"},
         nullptr},
        {{{35, 0x00}, {36, 0x10}, {37, 0x7F}}, {"Established Timings (1):", "1024x768@87(I)"}, nullptr},
        {{{38, 0x01}, {39, 0x01}}, {"Standard Timing 1: 256x160@61"}, nullptr},
        {{{38, 0x00}, {39, 0x40}}, {"Standard Timing 1: 0x0@0"}, nullptr},
        {{{52, 0x81}, {53, 0x80}}, {"Standard Timing 8: 1280x1024@60"}, nullptr},
    };
    for (const field_case& c : cases) {
        // Each case starts from a fresh sample block, so changes do not carry over from one case
        // to the next. The offsets go through at(), which throws for one outside the block.
        const edid_info edid(test::patched(test::sample_base_block(), c.changes));
        const std::vector<std::string> lines = test::report_lines(edid);
        // Contains compares complete lines, so the expected \"Gamma: 2.200\" of an analog display
        // is not met by the \"Gamma: 2.200000\" of a digital one.
        for (const std::string& line : c.present) EXPECT_THAT(lines, Contains(line));
        if (c.absent_prefix) {
            // Only the start of the line is given, so the field must be missing whatever its value
            // would have been.
            for (const std::string& line : lines) EXPECT_FALSE(line.starts_with(c.absent_prefix)) << line;
        }
    }
}

// The 128 bytes of a block must add up to 0 modulo 256. Here the first 127 leave 0x1B, and 0x1B +
// 0xE5 = 0x100. Only the stored checksum is changed, so the expected byte stays e5 while the
// stored one reads e4.
TEST(edid_report, base_checksum_names_stored_and_expected_bytes) {
    const edid_info good = test::load_edid_fixture("dell-p2415q-dp.bin");
    EXPECT_THAT(test::report_lines(good), Contains("Checksum: OK"));
    const edid_info bad(test::patched(good.bytes(), {{127, 0xE4}}));
    EXPECT_THAT(test::report_lines(bad), Contains("Checksum: BAD (e4, should be e5)"));
}

// A wrong first byte costs only the header line; the manufacturer and the extension count, from
// the early and the last part of the block, must still be decoded.
TEST(edid_report, header_other_than_the_edid_header_is_reported_and_the_report_goes_on) {
    const edid_info edid(test::patched(test::sample_base_block(), {{0, 0x01}}));
    const std::vector<std::string> lines = test::report_lines(edid);
    EXPECT_THAT(lines, Contains("Header: invalid"));
    EXPECT_THAT(lines, Contains("Manufacturer: ABC"));
    EXPECT_THAT(lines, Contains("Number of Extension Blocks: 0"));
}

// Descriptor 3 starts at byte 54 + 2 * 18 = 90. Its bytes 0x02 0x3A would read as a pixel clock of
// 0x3A02 * 10 kHz = 148.50 MHz, so taken alone it would pass for a detailed timing; its place
// after a display descriptor decides instead.
TEST(edid_report, descriptors_after_a_display_descriptor_are_display_descriptors) {
    // Descriptor 2 is the product name; descriptor 3 gets timing-like bytes 0-1.
    const edid_info edid(test::patched(test::sample_base_block(), {{90, 0x02}, {91, 0x3A}}));
    const std::vector<std::string> lines = test::report_lines(edid);
    const auto third = std::find(lines.begin(), lines.end(), "Descriptor #3 - Display Descriptor:");
    // The lines after the title are read through this iterator, which must not happen when the
    // title was not found.
    ASSERT_NE(third, lines.end());
    // A display descriptor has zeros in bytes 0 and 1. Other values add this line, but the tag is
    // decoded all the same.
    EXPECT_EQ(*(third + 1), "INVALID");
    EXPECT_EQ(*(third + 2), "   Tag: Dummy");
    EXPECT_THAT(lines, Contains("Descriptor #1 - Detailed Timing Descriptor:"));
}

std::vector<std::string> detailed_timing_lines(const std::array<uint8_t, 18>& descriptor, const std::string& indent) {
    std::ostringstream out;
    print_detailed_timing(descriptor, out, indent);
    return test::text_lines(out.str());
}

// Horizontal video takes 0x01 from byte 2 and the high nibble 0xA of byte 4: 0xA01 = 2561. Byte 11
// is 0xE4, or 11 10 01 00 in bits, handing two high bits each to horizontal porch, horizontal
// sync, vertical porch and vertical sync: 0x305 = 773, 0x206 = 518, 0x17 = 23 and 0x08 = 8.
// Different values in neighbouring fields make a swapped nibble or bit pair show. Pixel clock
// 0xFFFF counts units of 10 kHz, the largest value the field holds.
TEST(edid_report, detailed_timing_assembles_every_split_field) {
    // Every field with high bits in the shared nibble bytes 4, 7, 11 and 14.
    const std::array<uint8_t, 18> descriptor = {0xFF, 0xFF, 0x01, 0x02, 0xAB, 0x03, 0x04, 0xCD, 0x05,
                                                0x06, 0x78, 0xE4, 0x10, 0x20, 0x12, 0x03, 0x04, 0x9E};
    EXPECT_THAT(detailed_timing_lines(descriptor, "  >"),
                ElementsAreArray({
                    "  >Detailed Timing Descriptor:",
                    "  >   Pixel Clock: 655.35 MHz",
                    "  >   Horizontal Addressable Video: 2561",
                    "  >   Horizontal Blanking: 2818",
                    "  >   Vertical Addressable Video: 3075",
                    "  >   Vertical Blanking: 3332",
                    "  >   Horizontal Front Porch: 773",
                    "  >   Horizontal Sync Pulse Width: 518",
                    "  >   Vertical Front Porch: 23",
                    "  >   Vertical Sync Pulse Width: 8",
                    "  >   Horizontal Addressable Video Image Size: 272 mm",
                    "  >   Vertical Addressable Video Image Size: 544 mm",
                    "  >   Horizontal Border: 3",
                    "  >   Vertical Border: 4",
                    "  >   Interlaced: Yes",
                    "  >   Stereo Viewing Support: Normal Display - No Stereo",
                    "  >   Sync: Digital Separate Without Serrations VSync+ HSync+",
                }));
}

// Stereo depends on bits 6, 5 and 0 together; with bits 6 and 5 clear, bit 0 makes no difference.
// Bits 4 and 3 choose the sync type and thereby the meaning of bit 2: in 0x14, digital composite,
// it stands for serrations, while in 0x1C, digital separate, it makes the vertical sync positive.
// For the analog types bit 1 chooses between green only and all three colours, as 0x0E shows.
TEST(edid_report, detailed_timing_stereo_and_sync_from_the_flags_byte) {
    const std::tuple<uint8_t, const char*, const char*> cases[] = {
        {0x00, "Normal Display - No Stereo", "Analog Composite Without Serrations On Green Signal"},
        {0x01, "Normal Display - No Stereo", "Analog Composite Without Serrations On Green Signal"},
        {0x20, "Field sequential stereo, right image when stereo sync signal = 1",
         "Analog Composite Without Serrations On Green Signal"},
        {0x40, "Field sequential stereo, left image when stereo sync signal",
         "Analog Composite Without Serrations On Green Signal"},
        {0x21, "2-way interleaved stereo, right image on even lines",
         "Analog Composite Without Serrations On Green Signal"},
        {0x41, "2-way interleaved stereo, left image on even lines",
         "Analog Composite Without Serrations On Green Signal"},
        {0x60, "4-way interleaved stereo", "Analog Composite Without Serrations On Green Signal"},
        {0x61, "Side-by-Side interleaved stereo", "Analog Composite Without Serrations On Green Signal"},
        {0x0E, "Normal Display - No Stereo", "Bipolar Analog Composite With Serrations On All (RGB)"},
        {0x14, "Normal Display - No Stereo", "Digital Composite With Serrations VSync- HSync-"},
        {0x16, "Normal Display - No Stereo", "Digital Composite With Serrations VSync- HSync+"},
        {0x18, "Normal Display - No Stereo", "Digital Separate Without Serrations VSync- HSync-"},
        {0x1C, "Normal Display - No Stereo", "Digital Separate Without Serrations VSync+ HSync-"},
    };
    for (const auto& [flags, stereo, sync] : cases) {
        // Without the cast the byte would be traced as a character and not as a number.
        SCOPED_TRACE(static_cast<int>(flags));
        std::array<uint8_t, 18> descriptor{};
        descriptor[17] = flags;
        const std::vector<std::string> lines = detailed_timing_lines(descriptor, "");
        // The three lines checked below are the last of the 17, so a shorter report must end the
        // test before they are indexed.
        ASSERT_EQ(lines.size(), 17u);
        EXPECT_EQ(lines[14], "   Interlaced: No");
        EXPECT_EQ(lines[15], std::string("   Stereo Viewing Support: ") + stereo);
        EXPECT_EQ(lines[16], std::string("   Sync: ") + sync);
    }
}

// An 18-byte display descriptor with the given tag and bytes from byte 4 on.
std::array<uint8_t, 18> display_descriptor(uint8_t tag, std::initializer_list<uint8_t> from_byte_4) {
    // The braces clear all 18 bytes. Bytes 0 and 1 must stay 0 to mark a display descriptor, and
    // whatever the caller does not supply reads as 0.
    std::array<uint8_t, 18> descriptor{};
    descriptor[3] = tag;
    // The copy has no bound of its own: at most 14 values fit between byte 4 and the end of the
    // array.
    std::copy(from_byte_4.begin(), from_byte_4.end(), descriptor.begin() + 4);
    return descriptor;
}

std::array<uint8_t, 18> text_descriptor(uint8_t tag, const std::string& payload) {
    std::array<uint8_t, 18> descriptor = display_descriptor(tag, {});
    // Text starts at byte 5 and byte 4 stays 0. Of a longer payload only the first 13 characters
    // are kept; a shorter one is followed by zeros.
    std::copy_n(payload.begin(), std::min<size_t>(payload.size(), 13), descriptor.begin() + 5);
    return descriptor;
}

// Bits in byte 4 of a range descriptor add 255 to its rates: 0x0F raises all four, turning 1 and 2
// into 256 and 257 Hz, while 0x02 raises only the vertical maximum, 75 to 330. White point x is
// (0x50 * 4 + 1) / 1024 = 0.3134766, its low bits coming from 0x06. Standard timings count on from
// 9, after the eight of the base block. In the last byte given for tag 0xF7, 0x1F, only bit 4
// names a mode; the low four bits add no line.
TEST(edid_report, display_descriptor_reports_by_tag) {
    struct descriptor_case {
        std::array<uint8_t, 18> descriptor;
        const char* indent;
        std::vector<std::string> lines;
    };
    const descriptor_case cases[] = {
        {text_descriptor(0xFC, " \tAB C\n\r\f\v   "), "",
         {"Display Descriptor:", "   Tag: Display Product Name", "   Display Product Name: \"AB C\""}},
        {text_descriptor(0xFE, "LINE\n        "), "",
         {"Display Descriptor:", "   Tag: Alphanumeric Data String", "   Data String: \"LINE\""}},
        // Padded with zero bytes after the line feed: they are no part of the text.
        {text_descriptor(0xFC, "PANEL 27\n"), "",
         {"Display Descriptor:", "   Tag: Display Product Name", "   Display Product Name: \"PANEL 27\""}},
        {text_descriptor(0xFF, "0123456789ABC"), "",
         {"Display Descriptor:", "   Tag: Display Product Serial Number",
          "   Display Product Serial Number: \"0123456789ABC\""}},
        {display_descriptor(0xFD, {0x0F, 1, 2, 3, 4, 25, 2}), "",
         {"Display Descriptor:", "   Tag: Display Range Limits", "   Vertical Rate Range: [256, 257] Hz",
          "   Horizontal Rate Range: [258, 259] kHz", "   Max Pixel Clock: 250 MHz",
          "   Video Timing Support Flags: default+secondary GTF"}},
        {display_descriptor(0xFD, {0x02, 48, 75, 30, 83, 17, 4}), "",
         {"Display Descriptor:", "   Tag: Display Range Limits", "   Vertical Rate Range: [48, 330] Hz",
          "   Horizontal Rate Range: [30, 83] kHz", "   Max Pixel Clock: 170 MHz",
          "   Video Timing Support Flags: CVT"}},
        {display_descriptor(0xFD, {0x00, 50, 60, 30, 80, 0, 3}), "",
         {"Display Descriptor:", "   Tag: Display Range Limits", "   Vertical Rate Range: [50, 60] Hz",
          "   Horizontal Rate Range: [30, 80] kHz", "   Max Pixel Clock: 0 MHz", "   Video Timing Support Flags:"}},
        {display_descriptor(0xFB, {0, 1, 0x06, 0x50, 0x54, 120, 2, 0x00, 0x80, 0x00, 255}), "",
         {"Display Descriptor:", "   Tag: Color Point Data",
          "   Second White Point: Index=1 X=0.3134766 Y=0.3300781 Gamma=2.2000000",
          "   Third White Point: Index=2 X=0.5000000 Y=0.0000000 Gamma=0.0000000"}},
        {display_descriptor(0xFA, {0, 0xD1, 0xC0, 0x81, 0x80, 0x01, 0x01, 0x00, 0x00, 0xA9, 0x40, 0x61, 0x40}), "",
         {"Display Descriptor:", "   Tag: Standard Timing Identifications", "   Standard Timing #9: 1920x1080@60",
          "   Standard Timing #10: 1280x1024@60", "   Standard Timing #11: 256x160@61",
          "   Standard Timing #12: 248x155@60", "   Standard Timing #13: 1600x1200@60",
          "   Standard Timing #14: 1024x768@60"}},
        {display_descriptor(0xF7, {0, 0x0A, 0x80, 0x80, 0, 0, 0, 0x1F}), "",
         {"Display Descriptor:", "   Tag: Established Timings III", "Established Timings (3):", "   640x350@85",
          "   1280x768@60(RB)", "   1920x1440@75"}},
        {display_descriptor(0x05, {0, 1, 2, 3}), "", {"Display Descriptor:", "   Tag: Manufacturer Data Tag Number"}},
        {display_descriptor(0x10, {}), "", {"Display Descriptor:", "   Tag: Dummy"}},
        {display_descriptor(0x11, {}), "", {"Display Descriptor:", "   Tag: Invalid"}},
    };
    for (const descriptor_case& c : cases) {
        std::ostringstream out;
        print_display_descriptor(c.descriptor, out, c.indent);
        // The complete output is compared in order, so an extra line, such as one for an unused
        // white point or mode bit, fails the case.
        EXPECT_THAT(test::text_lines(out.str()), ElementsAreArray(c.lines));
    }

    std::array<uint8_t, 18> invalid = text_descriptor(0xFC, "X\n           ");
    // The bytes of a valid name stay in place, which shows that the name is still printed after
    // INVALID and that the indent leads each line, including that one.
    invalid[1] = 0x01;
    std::ostringstream out;
    print_display_descriptor(invalid, out, ">>");
    EXPECT_THAT(test::text_lines(out.str()),
                ElementsAreArray({">>Display Descriptor:", ">>INVALID", ">>   Tag: Display Product Name",
                                  ">>   Display Product Name: \"X\""}));
}

// The two flags are interlaced and reduced blanking, in that order, and each adds its own suffix.
// A default mode is all zeros and still gives a text.
TEST(edid_report, mode_texts) {
    EXPECT_EQ(edid_mode_to_text({1024, 768, 87, true, false}), "1024x768@87(I)");
    EXPECT_EQ(edid_mode_to_text({1680, 1050, 60, false, true}), "1680x1050@60(RB)");
    EXPECT_EQ(edid_mode_to_text({}), "0x0@0");
}

// The codes sit at the edges of the tables: 5 is the last interface and 6 the first past it.
// Descriptor tags have gaps as well: 15 ends the manufacturer range, and 246 lies just below the
// defined tags at the top.
TEST(edid_report, name_tables_give_invalid_past_their_codes) {
    EXPECT_EQ(video_interface_name(5), "DisplayPort");
    EXPECT_EQ(video_interface_name(6), "Invalid");
    EXPECT_EQ(color_encoding_name(3), "Invalid");
    EXPECT_EQ(stereo_mode_name(7), "Invalid");
    EXPECT_EQ(display_descriptor_name(15), "Manufacturer Data Tag Number");
    EXPECT_EQ(display_descriptor_name(246), "Invalid");
    EXPECT_EQ(display_descriptor_name(248), "CVT");
    EXPECT_EQ(display_descriptor_name(249), "DCM");
}

// Each report function on a caller's stream set to hexadecimal, a '*' fill and two decimals:
// numbers come out decimal and the stream is handed back as it was.
TEST(edid_report, report_functions_leave_the_callers_stream_as_they_found_it) {
    const edid_info edid = test::load_edid_fixture("dell-up2715k-dp2-tile0.bin");
    // The clock is stored low byte first: 0x023A = 570 units of 10 kHz, or 5.70 MHz. The remaining
    // bytes are 0.
    const std::array<uint8_t, 18> timing{0x3A, 0x02};
    displayid_timing displayid;
    const std::array<uint8_t, 20> displayid_bytes{0x01, 0x3A};
    // The DisplayID clock is stored less one: 0x3A01 = 14849 stands for 14850 units of 10 kHz, or
    // 148.5 MHz. Decoding comes first because the printer below only refers to this object.
    decode_displayid_timing(displayid_bytes, displayid);
    const std::pair<const char*, std::function<void(std::ostream&)>> printers[] = {
        {"Raw Data: 256 bytes", [&](std::ostream& out) { print_edid(edid, out); }},
        {"Gamma: 2.200000", [&](std::ostream& out) { print_edid(edid, out); }},
        {"   Pixel Clock: 5.70 MHz", [&](std::ostream& out) { print_detailed_timing(timing, out, ""); }},
        {"   Max Pixel Clock: 250 MHz",
         [&](std::ostream& out) { print_display_descriptor(display_descriptor(0xFD, {0, 1, 2, 3, 4, 25}), out, ""); }},
        {"Extension Block Version: 18", [&](std::ostream& out) { print_extension_block(edid, 1, out); }},
        {"   Pixel Clock: 148500000 Hz (148.500 MHz)",
         [&](std::ostream& out) { print_displayid_timing(displayid, out, ""); }},
    };
    for (const auto& [line, print] : printers) {
        std::ostringstream out;
        // Each setting would show in a function that relied on the stream's state: in hexadecimal
        // 256 would print as 100 and version 18 as 12, and scientific notation would turn 2.200000
        // into 2.20e+00.
        out << std::hex << std::scientific << std::setfill('*') << std::setprecision(2);
        const std::ios::fmtflags flags = out.flags();
        print(out);
        EXPECT_THAT(test::text_lines(out.str()), Contains(line));
        // Fill and precision are not part of the format flags, so restoring the flags alone would
        // not be enough and each is checked separately.
        EXPECT_EQ(out.flags(), flags);
        EXPECT_EQ(out.fill(), '*');
        EXPECT_EQ(out.precision(), 2);
    }
}

}  // namespace
}  // namespace kelm::system
