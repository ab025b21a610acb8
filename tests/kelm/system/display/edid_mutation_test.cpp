// Random and mutated EDIDs through every query and edit of the model: under the sanitizers
// this shows that no operation reads or writes outside the bytes, whatever they claim.

#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>
#include <random>

#include "kelm/system/display/edid_file.h"
#include "kelm/system/display/edid_info.h"
#include "tests/kelm/system/display/edid_samples.h"

namespace kelm::system {
namespace {

// Takes the .bin dumps and passes over other files in the directory, such as the JSON reference.
// The order of a directory listing is unspecified, so a round number points to the same dump only
// where the listing order is the same.
std::vector<edid_info> fixture_edids() {
    std::vector<edid_info> edids;
    for (const auto& entry : std::filesystem::directory_iterator(test::edid_fixture_path(""))) {
        if (entry.path().extension() == ".bin") edids.push_back(test::load_edid_fixture(entry.path().filename().string()));
    }
    return edids;
}

// A damaged copy: flipped bytes (often in the fields that steer the walks), a changed length.
edid_info mutate(const edid_info& source, std::mt19937& random) {
    std::vector<uint8_t> bytes = source.bytes();
    std::uniform_int_distribution<int> byte(0, 255);
    const int flips = std::uniform_int_distribution<int>(0, 8)(random);
    // The empty check keeps the modulo by bytes.size() from dividing by zero.
    for (int n = 0; n < flips && !bytes.empty(); ++n) {
        // These are the extension count at 126 and, in the first two extensions, bytes such as the
        // tag, the collection offset and the first data block header. They may lie past the end of
        // a short EDID, hence the bounds check before the write.
        static constexpr size_t steering[] = {126, 128, 130, 131, 132, 256, 258, 260};
        size_t at = random() % 2 ? steering[random() % std::size(steering)] : random() % bytes.size();
        if (at < bytes.size()) bytes[at] = static_cast<uint8_t>(byte(random));
    }
    switch (random() % 4) {
        case 0: bytes.resize(random() % (bytes.size() + 1)); break;
        case 1: bytes.resize(bytes.size() + random() % 200, static_cast<uint8_t>(byte(random))); break;
        default: break;
    }
    return edid_info(bytes);
}

// Takes a copy, because the edits at the end change it. The queries and the text round trip come
// first and see the damaged bytes as they arrived.
void exercise(edid_info edid) {
    const size_t size = edid.size();
    (void)edid.check_header();
    (void)edid.is_valid();
    (void)edid.get_manufacturer();
    (void)edid.get_version();
    (void)edid.get_manufacture_year();
    (void)edid.get_model_year();
    (void)edid.get_established_timings();
    (void)edid.get_product_name();
    // Runs past 255, the largest extension count that byte 126 can hold.
    for (uint32_t k = 0; k < 260; ++k) {
        for (const cta_data_block& block : edid.get_cta_data_blocks(k)) {
            ASSERT_LE(block.offset + 1 + block.payload.size(), edid_info::block_size);
            // The payload is a view into the EDID's own bytes, so both of its ends must lie within
            // them.
            ASSERT_GE(block.payload.data(), edid.bytes().data());
            ASSERT_LE(block.payload.data() + block.payload.size(), edid.bytes().data() + edid.size());
        }
    }
    for (const vic_timing& t : edid.get_vics()) ASSERT_NE(t.width, 0u);

    std::string text;
    ASSERT_TRUE(edid.to_text(text, ','));
    edid_info parsed;
    // The parser reports a bad header through its result but still delivers the bytes, which must
    // match in either case.
    EXPECT_EQ(parse_edid_text(parsed, text, ','), edid.check_header());
    ASSERT_EQ(parsed, edid);

    (void)edid.set_manufacturer_id("XYZ");
    (void)edid.set_product_name("name");
    (void)edid.qavify();
    (void)edid.limit_resolutions({get_vic_timing(16), get_vic_timing(97)});
    // Success means that the announced blocks are all present, which keeps the loop within the
    // data.
    if (edid.fix_checksums()) {
        for (uint32_t k = 0; k <= edid.bytes()[126]; ++k) {
            const auto first = edid.bytes().begin() + 128 * k;
            ASSERT_EQ(std::accumulate(first, first + 128, 0u) % 256, 0u);
        }
    }
    ASSERT_EQ(edid.size(), size);  // no edit changes the length
}

TEST(edid_mutation, damaged_real_edids) {
    const std::vector<edid_info> sources = fixture_edids();
    // Also keeps the modulo by sources.size() below from dividing by zero.
    ASSERT_GE(sources.size(), 26u);
    std::mt19937 random(20240611);
    for (int round = 0; round < 4000; ++round) {
        const edid_info edid = mutate(sources[round % sources.size()], random);
        ASSERT_NO_FATAL_FAILURE(exercise(edid)) << "round " << round;
    }
}

TEST(edid_mutation, random_bytes_behind_a_header) {
    std::mt19937 random(7);
    const std::vector<uint8_t> header = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    for (int round = 0; round < 2000; ++round) {
        std::vector<uint8_t> bytes(header.begin(), header.begin() + random() % 9);
        bytes.resize(random() % 520);
        // Random bytes start at 8. If fewer header bytes were copied, zeros from resize fill the
        // gap, so a prefix of seven still gives a complete header.
        for (size_t n = bytes.size() < 8 ? bytes.size() : 8; n < bytes.size(); ++n) bytes[n] = static_cast<uint8_t>(random());
        // A random byte would rarely be the CTA-861 tag, and without it the data block walk would
        // hardly be reached.
        if (bytes.size() > 130 && random() % 2) bytes[128] = edid_info::cta861_tag;
        ASSERT_NO_FATAL_FAILURE(exercise(edid_info(bytes))) << "round " << round;
    }
}

}  // namespace
}  // namespace kelm::system
