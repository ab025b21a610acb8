/*
 * Checks reading and in-place editing of an EDID held as a plain byte vector of 128-byte blocks.
 * The synthetic cases build a small EDID from the sample helpers, change bytes through bytes(),
 * run a query or an edit, and compare the answer or the whole vector. Limiting formats or renaming
 * leaves the checksum bytes as they were, so fix_checksums has to run after such edits and before
 * saving. Real dumps are compared with values stored from a reference decoder.
 */
#include "kelm/system/display/edid_info.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "kelm/platform/json.h"
#include "kelm/string_utils.h"
#include "tests/kelm/system/display/edid_samples.h"

namespace kelm::system {
namespace {

using test::sample_base_block;
using test::sample_cta_block;
using test::sample_edid;
using test::video_data_block;

// A block is in order when its 128 bytes, checksum included, add up to a multiple of 256. The
// caller must know that block k is complete, as the length is not checked here.
bool block_sums_to_zero(const edid_info& edid, size_t k) {
    const auto first = edid.bytes().begin() + static_cast<std::ptrdiff_t>(128 * k);
    return std::accumulate(first, first + 128, 0u) % 256 == 0;
}

edid_info first_bytes(const edid_info& edid, size_t count) {
    return edid_info(std::vector<uint8_t>(edid.bytes().begin(), edid.bytes().begin() + static_cast<std::ptrdiff_t>(count)));
}

std::vector<int> vic_numbers(const std::vector<vic_timing>& vics) {
    std::vector<int> numbers;
    for (const vic_timing& t : vics) numbers.push_back(t.vic);
    return numbers;
}

// The header check also looks at the length: the 127-byte and 200-byte prefixes start with the
// right eight bytes and still fail, as they are not whole blocks. Validity asks for more, since an
// EDID that announces a block it lacks passes the header check alone.
TEST(edid_info, header_and_validity) {
    const edid_info two_blocks = sample_edid({sample_cta_block({})});
    edid_info bad_header(sample_base_block());
    bad_header.bytes()[7] = 0xFF;
    edid_info announces_missing(sample_base_block());
    announces_missing.bytes()[126] = 1;
    struct header_case {
        const char* name;
        edid_info edid;
        bool header, valid;
    };
    const header_case cases[] = {
        {"empty", edid_info(), false, false},
        {"base block", edid_info(sample_base_block()), true, true},
        {"two blocks", two_blocks, true, true},
        {"127 bytes", first_bytes(two_blocks, 127), false, false},
        {"200 bytes", first_bytes(two_blocks, 200), false, false},
        {"bad header", bad_header, false, false},
        {"announced block missing", announces_missing, true, false},
    };
    for (const header_case& c : cases) {
        EXPECT_EQ(c.edid.check_header(), c.header) << c.name;
        EXPECT_EQ(c.edid.is_valid(), c.valid) << c.name;
    }
}

// block_checksum gives the byte that block k should end with, or 256 if the data does not hold the
// block. As 256 does not fit in a byte, it cannot equal a stored checksum.
TEST(edid_info, checksums_are_repaired_for_every_announced_block) {
    edid_info edid = sample_edid({sample_cta_block({video_data_block({0x90})})});
    edid.bytes()[127] ^= 0x55;
    edid.bytes()[255] ^= 0x55;
    EXPECT_NE(edid.block_checksum(0), edid.bytes()[127]);
    EXPECT_TRUE(edid.fix_checksums());
    EXPECT_TRUE(block_sums_to_zero(edid, 0));
    EXPECT_TRUE(block_sums_to_zero(edid, 1));
    EXPECT_EQ(edid.block_checksum(1), edid.bytes()[255]);
    EXPECT_EQ(edid.block_checksum(2), 256);
    // The largest index tests for 32-bit wrap: 128 * 0xFFFFFFFF + 128 is 0 modulo 2^32, so a
    // bounds check done in 32 bits would let it through.
    EXPECT_EQ(edid.block_checksum(0xFFFFFFFFu), 256);

    // An announced block that is missing: the base block is repaired all the same.
    edid_info short_one(sample_base_block());
    short_one.bytes()[126] = 1;
    EXPECT_FALSE(short_one.fix_checksums());
    EXPECT_TRUE(block_sums_to_zero(short_one, 0));

    // A block beyond the announced count keeps its byte.
    edid_info extra = sample_edid({sample_cta_block({})});
    // The other 127 bytes of this block sum to 2159, so a repair would have written 0x91 over the
    // last 0x11.
    extra.bytes().insert(extra.bytes().end(), 128, 0x11);
    EXPECT_TRUE(extra.fix_checksums());
    EXPECT_EQ(extra.bytes().back(), 0x11);
}

// Cuts a real EDID at four points: before the first byte, between the two manufacturer bytes 8 and
// 9, inside the third descriptor, and one byte short of a full block. Edits that need the whole
// base block must fail without changing a byte.
TEST(edid_info, fields_the_data_does_not_cover_read_empty_and_edits_fail) {
    const edid_info full = test::load_edid_fixture("lg-oled-c9-hdmi.bin");
    for (size_t length : {size_t{0}, size_t{9}, size_t{100}, size_t{127}}) {
        SCOPED_TRACE(length);
        edid_info edid = first_bytes(full, length);
        const edid_info before = edid;
        EXPECT_FALSE(edid.fix_checksums());
        EXPECT_FALSE(edid.limit_resolutions({get_vic_timing(16)}));
        EXPECT_FALSE(edid.limit_vics({get_vic_timing(16)}));
        EXPECT_EQ(edid, before);
        EXPECT_TRUE(edid.get_vics().empty());
        EXPECT_EQ(edid.block_checksum(0), 256);
        // The manufacturer id ends at byte 9, so with fewer than ten bytes even that edit has to
        // refuse. Text fields then read as empty strings and years as 0.
        if (length < 10) {
            EXPECT_FALSE(edid.qavify());
            EXPECT_FALSE(edid.set_manufacturer_id("QAV"));
            EXPECT_EQ(edid, before);
            EXPECT_EQ(edid.get_manufacturer(), "");
            EXPECT_EQ(edid.get_version(), "");
            EXPECT_EQ(edid.get_manufacture_year(), 0);
            EXPECT_EQ(edid.get_model_year(), 0);
            EXPECT_TRUE(edid.get_established_timings().empty());
            EXPECT_TRUE(edid.get_product_name().empty());
        }
    }
    // The C9 names itself in descriptor 4, which a 100-byte block cuts off.
    edid_info cut = first_bytes(full, 100);
    EXPECT_EQ(cut.get_manufacturer(), "GSM");
    EXPECT_TRUE(cut.get_product_name().empty());
    EXPECT_FALSE(cut.set_product_name("X"));
    EXPECT_FALSE(cut.qavify());
    EXPECT_EQ(cut.get_manufacturer(), "QAV");
}

// The id packs three letters into 15 bits, high byte first, with A as 1. QAV is 17, 1 and 22: 17 *
// 1024 + 1 * 32 + 22 = 17462 = 0x4436.
TEST(edid_info, manufacturer_id) {
    struct id_case {
        const char* text;
        uint8_t byte_8, byte_9;
        bool result;
    };
    // Characters up to '_' still fit in five bits, so 27, 28 and 31 are accepted and give 0x6F9F.
    // A lower-case or missing letter counts as 0 and a fourth one is ignored; both make the result
    // false, but the bytes are written all the same, as AB shows with 0x0440.
    const id_case cases[] = {
        {"QAV", 0x44, 0x36, true},  {"qav", 0x00, 0x00, false},  {"AB", 0x04, 0x40, false},
        {"[\\_", 0x6F, 0x9F, true}, {"QAVX", 0x44, 0x36, false}, {"", 0x00, 0x00, false},
    };
    for (const id_case& c : cases) {
        edid_info edid(sample_base_block());
        EXPECT_EQ(edid.set_manufacturer_id(c.text), c.result) << c.text;
        EXPECT_EQ(edid.bytes()[8], c.byte_8) << c.text;
        EXPECT_EQ(edid.bytes()[9], c.byte_9) << c.text;
    }
    edid_info zero(sample_base_block());
    zero.bytes()[8] = 0;
    zero.bytes()[9] = 0;
    // Three zero letters decode to three NUL characters, which is not the empty string that an
    // EDID too short for the id gives.
    EXPECT_EQ(zero.get_manufacturer(), std::string(3, '\0'));
}

TEST(edid_info, product_name) {
    edid_info edid(sample_base_block());
    // The getter returns all 13 payload bytes as stored, newline and padding included, so a caller
    // that wants the bare name has to trim it.
    EXPECT_EQ(edid.get_product_name(), "MONITOR\n     ");

    struct name_case {
        const char* name;
        const char* payload;
    };
    const name_case cases[] = {
        {"ABC", "ABC\n         "},
        {"ABCDEFGHIJKL", "ABCDEFGHIJKL\n"},
        {"ABCDEFGHIJKLM", "ABCDEFGHIJKLM"},
        {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLM"},
        {"", "\n            "},
    };
    for (const name_case& c : cases) {
        edid_info named(sample_base_block());
        EXPECT_TRUE(named.set_product_name(c.name));
        EXPECT_EQ(named.get_product_name(), c.payload);
        std::vector<uint8_t> expected = sample_base_block();
        std::copy_n(c.payload, 13, expected.begin() + 77);
        EXPECT_EQ(named.bytes(), expected) << c.name;  // nothing else moves, checksum included
    }

    // Only a display descriptor carries a tag: 0xFC at byte 3 of a detailed timing is blanking.
    edid_info no_name(sample_base_block());
    no_name.bytes()[75] = 0x10;
    no_name.bytes()[54 + 3] = 0xFC;
    const edid_info before = no_name;
    EXPECT_EQ(no_name.get_product_name(), "");
    EXPECT_FALSE(no_name.set_product_name("X"));
    EXPECT_EQ(no_name, before);
}

TEST(edid_info, qavify_marks_manufacturer_and_name) {
    edid_info edid(sample_base_block());
    EXPECT_TRUE(edid.qavify());
    EXPECT_EQ(edid.get_manufacturer(), "QAV");
    // The mark goes in front and the result is cut to 13 bytes, which pushes out four of the five
    // padding spaces.
    EXPECT_EQ(edid.get_product_name(), "QAV|MONITOR\n ");

    edid_info no_name(sample_base_block());
    no_name.bytes()[75] = 0x10;
    EXPECT_FALSE(no_name.qavify());
    EXPECT_EQ(no_name.get_manufacturer(), "QAV");  // the id is written before the name is looked for

    const edid_info real = test::load_edid_fixture("dell-p2415q-dp.bin");
    edid_info marked = real;
    EXPECT_TRUE(marked.qavify());
    EXPECT_EQ(marked.get_product_name(), "QAV|DELL P241");
}

TEST(edid_info, dates_and_version) {
    struct date_case {
        uint8_t week, year;
        int manufacture_year, model_year;
    };
    // Years count from 1990, so 30 gives 2020. Week 255 marks the year as a model year, while
    // weeks 12 and 0 leave it a year of manufacture; the getter that does not apply returns 0.
    const date_case cases[] = {{255, 30, 0, 2020}, {12, 28, 2018, 0}, {0, 0, 1990, 0}};
    for (const date_case& c : cases) {
        edid_info edid(sample_base_block());
        edid.bytes()[16] = c.week;
        edid.bytes()[17] = c.year;
        EXPECT_EQ(edid.get_manufacture_year(), c.manufacture_year);
        EXPECT_EQ(edid.get_model_year(), c.model_year);
    }
    EXPECT_EQ(edid_info(sample_base_block()).get_version(), "1.4");
}

TEST(edid_info, data_block_walk) {
    // An extended-tag block of length 2, then a video block: the walk finds it at header + 3.
    const edid_info edid = sample_edid({sample_cta_block({{0xE2, 0x05, 0x03}, video_data_block({0x90, 0x04})})});
    const std::vector<cta_data_block> blocks = edid.get_cta_data_blocks(1);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].code, 8u * 5 + 7);
    EXPECT_EQ(blocks[0].tag, 7);
    EXPECT_EQ(blocks[1].offset, 7u);
    EXPECT_EQ(blocks[1].code, 2u);
    EXPECT_EQ(std::vector<uint8_t>(blocks[1].payload.begin(), blocks[1].payload.end()),
              (std::vector<uint8_t>{0x90, 0x04}));
    EXPECT_TRUE(edid.get_cta_data_blocks(0).empty());
    EXPECT_TRUE(edid.get_cta_data_blocks(2).empty());

    // A collection offset below 4 holds nothing; one past the block ends at the block's last byte.
    std::vector<uint8_t> cta = sample_cta_block({video_data_block({0x10})});
    cta[2] = 2;
    EXPECT_TRUE(sample_edid({cta}).get_cta_data_blocks(1).empty());
    cta = sample_cta_block({});
    cta[2] = 255;
    // The headers lie at 4, 36, 68 and 100. A data block that does not fit is left out whole, not
    // shortened.
    for (size_t p = 4; p < 128; p += 32) cta[p] = 2 << 5 | 31;  // 32-byte blocks: the fourth would end at 131
    EXPECT_EQ(sample_edid({cta}).get_cta_data_blocks(1).size(), 3u);

    // A block that is not CTA-861 has no data blocks.
    cta = sample_cta_block({video_data_block({0x10})});
    cta[0] = 0x70;
    EXPECT_TRUE(sample_edid({cta}).get_vics().empty());
}

TEST(edid_info, vics_of_short_video_descriptors) {
    // 0x90 is 16 with the native bit set, which is taken off, while 0xC1 lies above the native
    // range and stays 193. 0x80 and 0xDC name no format and are dropped. The second 16 stays, so
    // duplicates are kept, and the audio payload in the second extension is skipped.
    const edid_info edid = sample_edid({
        sample_cta_block({video_data_block({0x90, 0x04, 0xC1, 0x80, 0x41, 0xDB, 0xDC, 0x10})}),
        sample_cta_block({{0x23, 0x09, 0x07, 0x07}, video_data_block({0x5F})}),
    });
    EXPECT_EQ(vic_numbers(edid.get_vics()), (std::vector<int>{16, 4, 193, 65, 219, 16, 95}));
    EXPECT_EQ(edid.get_vics()[0], get_vic_timing(16));
}

TEST(edid_info, limit_vics_keeps_listed_formats_in_place) {
    struct limit_case {
        std::vector<int> keep;
        std::vector<uint8_t> payload;
    };
    // Kept codes move to the front in their old order and zeros fill the rest, so the block keeps
    // its length and later offsets hold. 0x90 comes back as 16, without its native bit, and 97 is
    // not added because the EDID did not list it.
    const limit_case cases[] = {
        {{16}, {16, 0, 0}}, {{}, {0, 0, 0}}, {{5, 16}, {16, 5, 0}}, {{4, 5, 16, 97}, {16, 4, 5}},
    };
    for (const limit_case& c : cases) {
        edid_info edid = sample_edid({sample_cta_block({video_data_block({0x90, 0x04, 0x05}), {0x23, 0x09, 0x07, 0x07}})});
        std::vector<vic_timing> keep;
        for (int vic : c.keep) keep.push_back(get_vic_timing(static_cast<uint8_t>(vic)));
        std::vector<uint8_t> expected = edid.bytes();
        std::copy(c.payload.begin(), c.payload.end(), expected.begin() + 128 + 5);
        EXPECT_TRUE(edid.limit_vics(keep));
        EXPECT_EQ(edid.bytes(), expected);  // header, audio block and checksum untouched
    }
}

TEST(edid_info, limit_resolutions_keeps_safe_vesa_modes) {
    edid_info edid = sample_edid({sample_cta_block({video_data_block({0x90, 0x04, 0x05})})});
    std::vector<uint8_t> expected = edid.bytes();
    // 0x21 stands for 640x480 and 800x600 at 60 Hz and 0x08 for 1024x768 at 60 Hz. They stay
    // although the list passed in names just VIC 4.
    expected[35] = 0x21;
    expected[36] = 0x08;
    expected[37] = 0x00;
    std::fill(expected.begin() + 40, expected.begin() + 54, 0);
    expected[128 + 5] = 4;
    expected[128 + 6] = 0;
    expected[128 + 7] = 0;
    EXPECT_TRUE(edid.limit_resolutions({get_vic_timing(4)}));
    EXPECT_EQ(edid.bytes(), expected);
    EXPECT_EQ(edid.get_established_timings(),
              (std::vector<edid_mode>{{640, 480, 60}, {800, 600, 60}, {1024, 768, 60}}));
}

// "-limit-vic fhd@30,uhd -fix -se": the saved EDID has valid checksums and exactly the kept codes.
TEST(edid_info, limited_and_fixed_edid_keeps_exactly_the_named_formats) {
    edid_info edid = test::load_edid_fixture("lg-oled-c9-hdmi.bin");
    const std::vector<vic_timing> keep = {find_vic(1920, 1080, 30, false, false), find_vic(3840, 2160, 60, false, false)};
    // Pins the lookup first, so that a wrong code fails here and not as a puzzling mismatch after
    // the round trip.
    ASSERT_EQ(vic_numbers(keep), (std::vector<int>{34, 97}));
    EXPECT_TRUE(edid.limit_resolutions(keep));
    // Has to follow the limit, which rewrites bytes without updating the checksums.
    EXPECT_TRUE(edid.fix_checksums());
    test::temp_dir dir;
    ASSERT_TRUE(edid.save_file(dir.file("out.bin")));
    edid_info saved;
    ASSERT_TRUE(saved.load_file(dir.file("out.bin")));
    EXPECT_TRUE(saved.is_valid());
    // Byte 126 counts the extensions, so it is also the index of the last block and the loop
    // includes it.
    for (uint32_t k = 0; k <= saved.bytes()[126]; ++k) EXPECT_EQ(saved.block_checksum(k), saved.bytes()[128 * k + 127]);
    EXPECT_EQ(vic_numbers(saved.get_vics()), (std::vector<int>{97, 34}));  // in the EDID's own order
}

// Values that the reference decoder edid-decode gives for each real-world dump.
TEST(edid_info, real_world_edids_agree_with_the_reference_decoder) {
    const nlohmann::json reference =
        nlohmann::json::parse(test::read_file(test::edid_fixture_path("reference_decoded.json")));
    ASSERT_EQ(reference.size(), 26u);
    for (const auto& [name, expected] : reference.items()) {
        SCOPED_TRACE(name);
        const edid_info edid = test::load_edid_fixture(name);
        EXPECT_TRUE(edid.is_valid());
        for (uint32_t k = 0; k <= edid.bytes()[126]; ++k) EXPECT_EQ(edid.block_checksum(k), edid.bytes()[128 * k + 127]);
        EXPECT_EQ(edid.get_manufacturer(), expected["manufacturer"].get<std::string>());
        EXPECT_EQ(edid.get_version(), expected["version"].get<std::string>());
        EXPECT_EQ(edid.bytes()[16], expected["week"].get<int>());
        // A reference entry may lack a year or a name; value() then supplies the same 0 or empty
        // text that the getters give for an absent field.
        EXPECT_EQ(edid.get_manufacture_year(), expected.value("year", 0));
        EXPECT_EQ(edid.get_model_year(), expected.value("model_year", 0));
        EXPECT_EQ(string_utils::trim(edid.get_product_name()), expected.value("product_name", ""));

        const auto expect_modes = [](const std::vector<edid_mode>& modes, const nlohmann::json& listed) {
            // A failed ASSERT leaves just the lambda: the loop cannot index past the shorter list,
            // and the other checks for this EDID still run.
            ASSERT_EQ(modes.size(), listed.size());
            for (size_t n = 0; n < modes.size(); ++n) {
                EXPECT_EQ(modes[n].width, listed[n][0].get<int>()) << n;
                EXPECT_EQ(modes[n].height, listed[n][1].get<int>()) << n;
                EXPECT_EQ(modes[n].interlaced, listed[n][2].get<bool>()) << n;
                EXPECT_LT(std::fabs(modes[n].refresh - listed[n][3].get<double>()), 1.0) << n;
            }
        };
        expect_modes(edid.get_established_timings(), expected["established"]);
        std::vector<edid_mode> standard;
        // The eight two-byte slots fill bytes 38 to 53. Unused ones are filtered here because
        // decode_standard_timing turns 01 01 into a 256x160 mode like any other pair.
        for (size_t slot = 38; slot < 54; slot += 2) {
            const uint8_t b1 = edid.bytes()[slot], b2 = edid.bytes()[slot + 1];
            if (b1 > 1 || b2 > 1) standard.push_back(decode_standard_timing(b1, b2));  // 01 01 marks an unused slot
        }
        expect_modes(standard, expected["standard"]);
        EXPECT_EQ(vic_numbers(edid.get_vics()), expected["vics"].get<std::vector<int>>());
    }
}

}  // namespace
}  // namespace kelm::system
