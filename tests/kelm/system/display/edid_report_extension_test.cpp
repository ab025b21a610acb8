/*
 * Pins the text report of extension blocks, along with the decoding and the name tables behind it.
 * A test builds a 128-byte block, puts it behind the sample base block with sample_edid, prints it
 * into a string stream and compares the lines. Some tests go through print_extension_block, which
 * adds the heading, checksum, tag and version, and others call the CTA-861 or DisplayID printer
 * directly. The DisplayID timing tests work one level lower, on the bytes of a single timing or
 * data block.
 */
#include "kelm/system/display/edid_report_extension.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "kelm/log.h"
#include "tests/kelm/system/display/edid_report_lines.h"
#include "tests/kelm/system/display/edid_samples.h"

namespace kelm::system {
namespace {

using ::testing::Contains;
using ::testing::ElementsAreArray;
using ::testing::Not;

// Prints block k alone, with its heading but without the base block report or the separator that
// the full report puts before it. Block 0 is the base block, so the first extension is 1.
std::vector<std::string> extension_lines(const edid_info& edid, uint32_t k) {
    std::ostringstream out;
    print_extension_block(edid, k, out);
    return test::text_lines(out.str());
}

// Keeps the order of the lines, so the result serves both for counting and for comparing a
// sequence. Indentation is part of the match, so the start has to include the leading spaces.
std::vector<std::string> lines_starting_with(const std::vector<std::string>& lines, const std::string& start) {
    std::vector<std::string> found;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(found),
                 [&start](const std::string& line) { return line.starts_with(start); });
    return found;
}

// A 128-byte extension block of the given tag, other bytes from byte 1 on, the rest zero.
std::vector<uint8_t> extension_block(uint8_t tag, std::initializer_list<uint8_t> from_byte_1 = {}) {
    // The checksum byte stays zero here; sample_edid fills it in when the block is joined to the
    // base block.
    std::vector<uint8_t> block(128, 0);
    block[0] = tag;
    std::copy(from_byte_1.begin(), from_byte_1.end(), block.begin() + 1);
    return block;
}

TEST(edid_report_extension, blocks_the_data_does_not_hold_read_as_zeros) {
    const std::vector<uint8_t> base = test::sample_base_block();
    const std::vector<uint8_t> cta = test::sample_cta_block({test::video_data_block({0x90})});
    // The announced extension breaks off after 72 bytes. It must be reported just like one that is
    // missing altogether, without decoding the part that is there.
    std::vector<uint8_t> half_block = test::patched(base, {{126, 1}});
    half_block.insert(half_block.end(), cta.begin(), cta.begin() + 72);
    std::vector<uint8_t> one_of_two = test::sample_edid({cta}).bytes();
    one_of_two[126] = 2;

    // A block of zeros sums to zero, so its checksum reads as OK, while tag 0 has no name and ends
    // in the invalid note.
    const std::vector<std::string> missing_block = {"---",
                                                    "Extension Block #1",
                                                    "Checksum: OK",
                                                    "Extension Block Tag: Invalid",
                                                    "Extension Block Version: 0",
                                                    "INVALID extension block"};
    for (const std::vector<uint8_t>& bytes : {test::patched(base, {{126, 1}}), half_block}) {
        const std::vector<std::string> lines = test::report_lines(edid_info(bytes));
        ASSERT_GE(lines.size(), missing_block.size());
        EXPECT_THAT(std::vector<std::string>(lines.end() - 6, lines.end()), ElementsAreArray(missing_block));
        EXPECT_THAT(lines, Contains("Number of Extension Blocks: 1"));
    }

    // Here block 1 is complete and block 2 is announced but absent, so the zeros must replace the
    // second block without disturbing the report of the first.
    const std::vector<std::string> lines = test::report_lines(edid_info(one_of_two));
    EXPECT_THAT(lines, Contains("CEA 861 Timing Extension:"));
    EXPECT_THAT(std::vector<std::string>(lines.end() - 5, lines.end()),
                ElementsAreArray({"Extension Block #2", "Checksum: OK", "Extension Block Tag: Invalid",
                                  "Extension Block Version: 0", "INVALID extension block"}));
}

TEST(edid_report_extension, checksum_names_stored_and_expected_bytes) {
    const edid_info good = test::load_edid_fixture("dell-p2415q-dp.bin");
    EXPECT_THAT(extension_lines(good, 1), Contains("Checksum: OK"));
    // Byte 255 is the last byte of block 1. Patching it does not recompute anything, so the report
    // shows the patched 0xea next to the 0xeb that the other 127 bytes call for.
    const edid_info bad(test::patched(good.bytes(), {{255, 0xEA}}));
    EXPECT_THAT(extension_lines(bad, 1), Contains("Checksum: BAD (0xea, should be 0xeb)"));
}

TEST(edid_report_extension, kinds_without_a_decoder_print_a_note) {
    // The note for an unknown tag gives the number in decimal, so 0x20 appears as 32.
    const std::tuple<uint8_t, const char*, const char*> cases[] = {
        {0x10, "Video Timing Block", "VTB extension not implemented"},
        {0x40, "Display Information", "DI extension not implemented"},
        {0x50, "Localized String", "LS extension not implemented"},
        {0x60, "Digital Video Packet Link", "DPVL extension not implemented"},
        {0xF0, "Block Map", "Block Map extension not implemented"},
        {0xFF, "Manufacturer-defined", "Manufacturer extension not implemented"},
        {0x20, "Invalid", "Tag 32 extension not implemented"},
    };
    for (const auto& [tag, name, note] : cases) {
        SCOPED_TRACE(note);
        // Has to exist before the report is printed to catch its messages, and a new one for each
        // case keeps the assertion of one tag out of the next.
        test::log_capture log;
        const edid_info edid = test::sample_edid({extension_block(tag, {1})});
        EXPECT_THAT(extension_lines(edid, 1),
                    ElementsAreArray({std::string("Extension Block #1"), std::string("Checksum: OK"),
                                      std::string("Extension Block Tag: ") + name,
                                      std::string("Extension Block Version: 1"), std::string(note)}));
        // Only a tag that no table names is a programming matter worth an assertion report.
        EXPECT_EQ(log.contains("Assertion: false", log_level_error), tag == 0x20);
    }
}

TEST(edid_report_extension, cta861_data_blocks_and_video_descriptors) {
    // The three data blocks take 3, 6 and 4 bytes from byte 4 on, which puts the detailed timing
    // offset at 4 + 13 = 17. The report lists the descriptor 0x00 as VIC 0 with an empty raster,
    // whereas get_vics leaves out codes without a format. 0x90 and 0x10 are both VIC 16 and differ
    // just in the native mark.
    const edid_info edid = test::sample_edid({test::sample_cta_block({
        {0xE2, 0x05, 0x01},                                // extended tag 5, colorimetry, length 2
        test::video_data_block({0x90, 0x10, 0xC1, 0x00, 0x41}),
        {0x23, 0x09, 0x07, 0x07},                          // audio, length 3
    })});
    std::ostringstream out;
    print_cta861_block(edid, 1, out);
    EXPECT_THAT(test::text_lines(out.str()),
                ElementsAreArray({
                    "CEA 861 Timing Extension:",
                    "   DTD Offset: 17 bytes",
                    "   Underscan: Not Supported",
                    "   Basic Audio: Not Supported",
                    "   YCbCr444: Not Supported",
                    "   YCbCr422: Not Supported",
                    "   Number of Native DTDs: 0",
                    "   Data Block Type: ext_colorimetry",
                    "      Data Block Size: 2",
                    "   Data Block Type: video",
                    "      Data Block Size: 5",
                    "      Video:",
                    "      Short Video Descriptor #1: 1920x1080p 59.94Hz/60Hz 16:9 (VIC=16) (Native)",
                    "      Short Video Descriptor #2: 1920x1080p 59.94Hz/60Hz 16:9 (VIC=16)",
                    "      Short Video Descriptor #3: 5120x2160p 119.88Hz/120Hz 64:27 (VIC=193)",
                    "      Short Video Descriptor #4: 0x0p 0Hz 16:9 (VIC=0)",
                    "      Short Video Descriptor #5: 1280x720p 23.97Hz/24Hz 64:27 (VIC=65)",
                    "   Data Block Type: audio",
                    "      Data Block Size: 3",
                    "   Total Number of DTDs: 0 (0 are native)",
                }));
}

// The 1920x1080 at 60 Hz detailed timing of the sample base block.
std::vector<uint8_t> sample_detailed_timing() {
    // An 18-byte descriptor: the first of the base block, from byte 54 up to but not including 72.
    const std::vector<uint8_t> base = test::sample_base_block();
    return {base.begin() + 54, base.begin() + 72};
}

TEST(edid_report_extension, cta861_flags_and_native_detailed_timings) {
    // Byte 2 is 4, so the detailed timings start at once and there are no data blocks. In byte 3,
    // 0xF2, the upper four bits are the four feature flags and the lower four give two native
    // timings.
    std::vector<uint8_t> block = extension_block(0x02, {3, 4, 0xF2});
    // The timings follow one another in steps of 18 bytes. The zeros from byte 58 on end the list
    // after the third.
    for (size_t start : {4, 22, 40}) std::ranges::copy(sample_detailed_timing(), block.begin() + start);
    std::ostringstream out;
    print_cta861_block(test::sample_edid({block}), 1, out);
    const std::vector<std::string> lines = test::text_lines(out.str());

    for (const char* flag : {"Underscan", "Basic Audio", "YCbCr444", "YCbCr422"})
        EXPECT_THAT(lines, Contains(std::string("   ") + flag + ": Supported"));
    EXPECT_THAT(lines, Contains("   Number of Native DTDs: 2"));
    EXPECT_THAT(lines_starting_with(lines, "   Detailed Timing Descriptor:"), ::testing::SizeIs(3));
    EXPECT_THAT(lines, Contains("      Pixel Clock: 148.50 MHz"));
    // The native count applies to the first timings in order, so with a count of two the third is
    // not native.
    EXPECT_THAT(lines_starting_with(lines, "   DTD is native: "),
                ElementsAreArray({"   DTD is native: Yes", "   DTD is native: Yes", "   DTD is native: No"}));
    EXPECT_EQ(lines.back(), "   Total Number of DTDs: 3 (2 are native)");
}

TEST(edid_report_extension, cta861_detailed_timings_stop_before_byte_109) {
    // Nothing but non-zero bytes from byte 4: timings at 4, 22, 40, 58, 76 and 94.
    std::vector<uint8_t> block = extension_block(0x02, {3, 4, 0x00});
    // Non-zero bytes keep the list from ending early, so the size of the block has to stop it.
    // After the timing at 94 the next would cover bytes 112 to 129, past the checksum at 127.
    std::fill(block.begin() + 4, block.end(), 0x11);
    std::ostringstream out;
    print_cta861_block(test::sample_edid({block}), 1, out);
    EXPECT_EQ(test::text_lines(out.str()).back(), "   Total Number of DTDs: 6 (0 are native)");
}

TEST(edid_report_extension, cta861_offset_below_4_means_no_detailed_timings) {
    for (uint8_t offset : {0, 1, 2, 3}) {
        SCOPED_TRACE(static_cast<int>(offset));
        std::vector<uint8_t> block = extension_block(0x02, {3, offset, 0x01});
        // With these bytes in place, a walk that ignored the small offset would find data blocks
        // or timings to print, so the empty lists below mean something.
        std::fill(block.begin() + 4, block.end(), 0x11);
        std::ostringstream out;
        print_cta861_block(test::sample_edid({block}), 1, out);
        const std::vector<std::string> lines = test::text_lines(out.str());
        EXPECT_THAT(lines, Contains("   DTD Offset: " + std::to_string(offset) + " bytes"));
        EXPECT_THAT(lines_starting_with(lines, "   Detailed Timing Descriptor:"), ::testing::IsEmpty());
        EXPECT_THAT(lines_starting_with(lines, "   Data Block Type:"), ::testing::IsEmpty());
        // The native count is taken from the flags byte as it stands, even when no timing is
        // listed.
        EXPECT_EQ(lines.back(), "   Total Number of DTDs: 0 (1 are native)");
    }
}

// A DisplayID extension block (version 1.2) of the given section size with data blocks from
// byte 5 and a correct section checksum after them.
std::vector<uint8_t> displayid_block(uint8_t section_size, std::initializer_list<uint8_t> data_blocks) {
    // Byte 1 holds the version and byte 2 the section size; bytes 3 and 4 stay zero. The section
    // checksum goes to 5 + section_size, so a size of 121 puts it at 126, the last place before
    // the block's own checksum at 127.
    std::vector<uint8_t> block = extension_block(0x70, {0x12, section_size});
    std::copy(data_blocks.begin(), data_blocks.end(), block.begin() + 5);
    unsigned sum = 0;
    // The sum starts at byte 1, as the extension tag at byte 0 does not belong to the section.
    for (size_t i = 1; i < 5u + section_size; ++i) sum += block[i];
    // The outer modulo turns 256 into 0 when the sum is already a multiple of 256. For an empty
    // section the sum is 0x12 = 18 and the checksum is 238, or 0xee.
    block[5 + section_size] = static_cast<uint8_t>((256 - sum % 256) % 256);
    return block;
}

// Calls the DisplayID printer directly with an empty indent, so the lines start with its own
// heading and not with the general extension lines.
std::vector<std::string> displayid_lines(const std::vector<uint8_t>& block) {
    std::ostringstream out;
    print_displayid_block(test::sample_edid({block}), 1, out, "");
    return test::text_lines(out.str());
}

TEST(edid_report_extension, displayid_section_without_data_blocks) {
    // The general part prints byte 1 as a decimal number, so version 1.2, stored as 0x12, reads as
    // 18.
    EXPECT_THAT(extension_lines(test::sample_edid({displayid_block(0, {})}), 1),
                ElementsAreArray({
                    "Extension Block #1",
                    "Checksum: OK",
                    "Extension Block Tag: DisplayID",
                    "Extension Block Version: 18",
                    "DisplayID Extension:",
                    "   Section Size: 0 bytes",
                    "   Product Type Identifier: 0 (should be 0)",
                    "   Extension Count: 0 (should be 0)",
                    "   Data Blocks:",
                    "   ------------",
                    "   Checksum: OK",
                }));
    // In an empty section the checksum directly follows the four header bytes, at byte 5.
    EXPECT_THAT(displayid_lines(test::patched(displayid_block(0, {}), {{5, 0x00}})),
                Contains("   Checksum: BAD (00, should be ee)"));
}

TEST(edid_report_extension, displayid_data_blocks_between_separators) {
    // The first data block has a three-byte header and two payload bytes, so it covers bytes 5 to
    // 9 and the next header starts at 10. The zeros after it read as further empty data blocks,
    // which is why just the first 14 lines and the last one are compared.
    const std::vector<uint8_t> block = displayid_block(121, {0x7F, 0x01, 0x02, 0xAA, 0xBB, 0x09, 0x00, 0x00});
    const std::vector<std::string> lines = displayid_lines(block);
    const std::vector<std::string> head = {"DisplayID Extension:",
                                           "   Section Size: 121 bytes",
                                           "   Product Type Identifier: 0 (should be 0)",
                                           "   Extension Count: 0 (should be 0)",
                                           "   Data Blocks:",
                                           "   ------------",
                                           "      Block Tag: Vendor Specific",
                                           "      Revision (and other data): 1",
                                           "      Payload Size: 2",
                                           "   ------------",
                                           "      Block Tag: Video Timing Range Limits",
                                           "      Revision (and other data): 0",
                                           "      Payload Size: 0",
                                           "   ------------"};
    ASSERT_GE(lines.size(), head.size());
    EXPECT_THAT(std::vector<std::string>(lines.begin(), lines.begin() + 14), ElementsAreArray(head));
    EXPECT_EQ(lines.back(), "   Checksum: OK");
}

TEST(edid_report_extension, displayid_data_block_past_the_block_ends_the_walk) {
    // A payload of 200 bytes from byte 8 would run far past the block. Such a data block is not
    // printed at all, not even its tag, but the section checksum is still checked.
    EXPECT_THAT(displayid_lines(displayid_block(121, {0x03, 0x00, 200})),
                ElementsAreArray({"DisplayID Extension:", "   Section Size: 121 bytes",
                                  "   Product Type Identifier: 0 (should be 0)", "   Extension Count: 0 (should be 0)",
                                  "   Data Blocks:", "   ------------", "   Checksum: OK"}));
}

TEST(edid_report_extension, displayid_section_size_is_bounded_by_its_block) {
    // A section size of 255 would put data and checksum up to byte 260; the walk and the
    // checksum stop at the block's end: bytes 1-126 summed, the checksum read from byte 127.
    std::vector<uint8_t> block = extension_block(0x70, {0x12, 0xFF});
    const edid_info edid = test::sample_edid({block});
    ASSERT_EQ(edid.bytes()[255], 0x7F);  // the block's own checksum, where the section's would be
    std::ostringstream out;
    print_displayid_block(edid, 1, out, "");
    const std::vector<std::string> lines = test::text_lines(out.str());
    EXPECT_THAT(lines, Contains("   Section Size: 255 bytes"));
    // Empty data blocks at 5, 8, ... 122; the one at 125 would take byte 127 as a size of 127.
    EXPECT_THAT(lines_starting_with(lines, "      Block Tag: "), ::testing::SizeIs(40));
    // Bytes 1 to 126 sum to 0x12 + 0xFF = 273, which is 17 modulo 256, and 256 - 17 = 239 = 0xef.
    EXPECT_EQ(lines.back(), "   Checksum: BAD (7f, should be ef)");
}

// A 20-byte Type I timing; every size field is written minus one, as stored.
std::array<uint8_t, 20> type_1_timing(uint32_t clock_field, uint8_t flags, uint16_t h_active, uint16_t h_blank,
                                      uint16_t h_offset, uint16_t h_sync, uint16_t v_active, uint16_t v_blank,
                                      uint16_t v_offset, uint16_t v_sync) {
    // The clock takes three bytes, low byte first, then come the flags and eight 16-bit fields,
    // also low byte first. A width of 1920 is passed as 1919 = 0x077F and stored as 7F 07. The top
    // bit of the two offset fields carries the sync polarity.
    std::array<uint8_t, 20> b{};
    b[0] = clock_field & 0xFF;
    b[1] = (clock_field >> 8) & 0xFF;
    b[2] = (clock_field >> 16) & 0xFF;
    b[3] = flags;
    const uint16_t fields[] = {h_active, h_blank, h_offset, h_sync, v_active, v_blank, v_offset, v_sync};
    for (size_t i = 0; i < 8; ++i) {
        b[4 + 2 * i] = fields[i] & 0xFF;
        b[5 + 2 * i] = fields[i] >> 8;
    }
    return b;
}

// 1920x1080 at 148.50 MHz with blanks 280 and 45, preferred, 16:9, horizontal sync positive.
const std::array<uint8_t, 20> full_hd = type_1_timing(14849, 0x84, 1919, 279, 0x8000 | 87, 43, 1079, 44, 3, 4);

TEST(edid_report_extension, displayid_type_1_timing_decoding) {
    displayid_timing t;
    // The result is the number of bytes used. The clock field counts in steps of 10 kHz, so 14849
    // + 1 gives 148.5 MHz. The refresh rate divides that by the total raster: 2200 * 1125 =
    // 2475000 pixels make 60 Hz.
    ASSERT_EQ(decode_displayid_timing(full_hd, t), 20);
    EXPECT_EQ(t.type, 3);
    EXPECT_EQ(t.pixel_clock, 148500000u);
    EXPECT_EQ(t.width, 1920);
    EXPECT_EQ(t.height, 1080);
    EXPECT_FLOAT_EQ(t.refresh, 60.0f);
    EXPECT_TRUE(t.preferred);
    EXPECT_FALSE(t.stereo);
    EXPECT_FALSE(t.interlaced);
    EXPECT_FLOAT_EQ(t.aspect, 16.0f / 9.0f);
    // 0x8000 | 87 splits into the positive polarity bit and 87 + 1 = 88.
    EXPECT_EQ(t.h_offset, 88);
    EXPECT_TRUE(t.h_sync_positive);
    EXPECT_EQ(t.h_sync_width, 44);
    EXPECT_EQ(t.v_offset, 4);
    EXPECT_FALSE(t.v_sync_positive);
    EXPECT_EQ(t.v_sync_width, 5);

    // The largest clock field is 167.77 GHz: past 32 bits in Hz.
    ASSERT_EQ(decode_displayid_timing(type_1_timing(0xFFFFFF, 0x30, 0, 0, 0x7FFF, 0, 0, 0, 0xFFFF, 0), t), 20);
    EXPECT_EQ(t.pixel_clock, 167772160000u);
    EXPECT_FLOAT_EQ(t.refresh, 167772160000.0f / 4.0f);
    EXPECT_TRUE(t.stereo);
    EXPECT_TRUE(t.stereo_always);
    EXPECT_TRUE(t.interlaced);
    EXPECT_FLOAT_EQ(t.aspect, 1.0f);
    EXPECT_EQ(t.h_offset, 32768);
    EXPECT_FALSE(t.h_sync_positive);
    EXPECT_EQ(t.v_offset, 32768);
    EXPECT_TRUE(t.v_sync_positive);

    // Bits 5 and 6 describe stereo: 0x20 alone means always, 0x40 alone means optional, and both
    // together count as no stereo. The low four bits choose the aspect ratio, and codes from 8 up
    // fall back to 1.
    const std::tuple<uint8_t, bool, bool, float> flag_cases[] = {
        {0x40, true, false, 1.0f}, {0x60, false, false, 1.0f}, {0x01, false, false, 1.25f},
        {0x02, false, false, 4.0f / 3.0f}, {0x03, false, false, 5.0f / 3.0f}, {0x05, false, false, 1.6f},
        {0x06, false, false, 64.0f / 27.0f}, {0x07, false, false, 256.0f / 135.0f}, {0x08, false, false, 1.0f},
        {0x0F, false, false, 1.0f},
    };
    for (const auto& [flags, stereo, always, aspect] : flag_cases) {
        SCOPED_TRACE(static_cast<int>(flags));
        // t still holds the previous result, so a field that the decoder failed to reset would
        // show up here.
        decode_displayid_timing(type_1_timing(0, flags, 0, 0, 0, 0, 0, 0, 0, 0), t);
        EXPECT_EQ(t.stereo, stereo);
        EXPECT_EQ(t.stereo_always, always);
        EXPECT_FLOAT_EQ(t.aspect, aspect);
    }
}

TEST(edid_report_extension, displayid_timing_report) {
    displayid_timing t;
    decode_displayid_timing(full_hd, t);
    std::ostringstream out;
    // The prefix must open each line, with the printer's own indentation placed after it.
    print_displayid_timing(t, out, "> ");
    EXPECT_THAT(test::text_lines(out.str()), ElementsAreArray({
                                                 "> DisplayID Type I Timing - Detailed",
                                                 ">    Summary: 1920x1080p@60",
                                                 ">    Pixel Clock: 148500000 Hz (148.500 MHz)",
                                                 ">    Preferred: Yes",
                                                 ">    Stereo: No",
                                                 ">    Aspect Ratio: 16:9",
                                                 ">    Horizontal Active Image: 1920",
                                                 ">    Horizontal Blank: 280",
                                                 ">    Horizontal Offset (Front Porch): 88",
                                                 ">    Horizontal Sync Polarity: Positive",
                                                 ">    Horizontal Sync Width: 44",
                                                 ">    Vertical Active Image: 1080",
                                                 ">    Vertical Blank Lines: 45",
                                                 ">    Vertical Sync Offset (Front Porch): 4",
                                                 ">    Vertical Sync Polarity: Negative",
                                                 ">    Vertical Sync Width: 5",
                                             }));

    // Changes the decoded struct directly to reach the other wordings. The summary rounds the
    // rate, so 29.97 appears as 30, and the i or p before it follows the interlaced field.
    t.interlaced = true;
    t.stereo = true;
    t.stereo_always = false;
    t.refresh = 29.97f;
    std::ostringstream other;
    print_displayid_timing(t, other, "");
    const std::vector<std::string> lines = test::text_lines(other.str());
    EXPECT_THAT(lines, Contains("   Summary: 1920x1080i@30"));
    EXPECT_THAT(lines, Contains("   Stereo: Yes (Optionnal)"));
    t.stereo_always = true;
    std::ostringstream always;
    print_displayid_timing(t, always, "");
    EXPECT_THAT(test::text_lines(always.str()), Contains("   Stereo: Yes (Always)"));
}

TEST(edid_report_extension, displayid_data_block_timing_lists) {
    // payload_size is what the header claims and bytes_given is what the printer receives. Both
    // timings are written first and then cut to length, so the two numbers can disagree.
    auto data_block = [](uint8_t tag, uint8_t payload_size, size_t bytes_given) {
        std::vector<uint8_t> bytes = {tag, 0, payload_size};
        bytes.insert(bytes.end(), full_hd.begin(), full_hd.end());
        bytes.insert(bytes.end(), full_hd.begin(), full_hd.end());
        bytes.resize(bytes_given);
        std::ostringstream out;
        print_displayid_data_block(bytes, out, "");
        return test::text_lines(out.str());
    };
    // Two whole timings, then one whole and a partial one, then a size larger than the bytes given.
    EXPECT_THAT(data_block(3, 40, 43), Contains("Timings (2):"));
    EXPECT_THAT(lines_starting_with(data_block(3, 40, 43), "DisplayID "), ::testing::SizeIs(2));
    // A payload of 30 bytes holds one timing of 20 and half of another, and the partial one is not
    // counted.
    EXPECT_THAT(data_block(3, 30, 33), Contains("Timings (1):"));
    // With 22 bytes given, 19 remain after the header, one short of a timing. The size line still
    // repeats the claimed 40.
    EXPECT_THAT(data_block(3, 40, 22), Contains("Timings (0):"));
    EXPECT_THAT(data_block(3, 40, 22), Contains("Payload Size: 40"));
    // These tags get the list heading but no decoded timing, although the 20 bytes given would be
    // enough for one. The next loop takes the tags just outside these ranges, which print just the
    // tag, revision and size lines.
    for (uint8_t tag : {4, 8, 17, 19}) EXPECT_THAT(data_block(tag, 20, 23), Contains("Timings (0):"));
    for (uint8_t tag : {2, 9, 16, 20}) {
        const std::vector<std::string> lines = data_block(tag, 20, 23);
        EXPECT_EQ(lines.size(), 3u);
        EXPECT_THAT(lines, Not(Contains("Timings (0):")));
    }
}

TEST(edid_report_extension, name_tables) {
    EXPECT_EQ(extension_block_name(0x70), "DisplayID");
    EXPECT_EQ(extension_block_name(0x00), "Invalid");
    EXPECT_EQ(cta_data_block_name(0), "Invalid");
    // Extended tags use the combined code 8 * extended tag + 7, so 7 is extended tag 0, and 71 is
    // extended tag 8, which has no name. Codes without an entry give "Invalid" and not an empty
    // string.
    EXPECT_EQ(cta_data_block_name(7), "ext_video");
    EXPECT_EQ(cta_data_block_name(71), "Invalid");
    EXPECT_EQ(cta_data_block_name(8 * 121 + 7), "ext_hdmi_forum_sink_capability");
    // 19 is the last timing type with a name and 20 the first number after it without one, which
    // pins the end of that range.
    EXPECT_EQ(displayid_block_name(19), "Type VI Timing - Detailed");
    EXPECT_EQ(displayid_block_name(20), "Invalid");
    EXPECT_EQ(displayid_block_name(127), "Vendor Specific");
}

}  // namespace
}  // namespace kelm::system
