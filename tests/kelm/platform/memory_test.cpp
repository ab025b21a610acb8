/*
 * Checks a byte search and the mapping of aligned pages. The search tests go from small edge cases
 * through long patterns with misleading neighbours to a text built to make naive comparison slow;
 * a miss is reported as npos. The mapping test asks for blocks of several shapes, writes to both
 * ends and gives each back with the size it was asked for.
 */
#include "kelm/platform/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace kelm::platform {
namespace {

using namespace std::string_literals;

TEST(find_bytes, finds_the_first_place_of_the_pattern) {
    constexpr size_t none = std::string_view::npos;
    const struct {
        const char* name;
        std::string text;
        std::string pattern;
        size_t expected;
    } cases[] = {
        {"the first of two", "xabyab", "ab", 1},
        {"at the very end", "xxxab", "ab", 3},
        {"after a false start that overlaps it", "aaab", "aab", 1},
        {"through zero bytes", "a\0b\0c"s, "\0c"s, 3},
        {"nowhere", "abcabc", "abd", none},
        {"longer than the text", "ab", "abc", none},
        {"in an empty text", "", "a", none},
        {"an empty pattern in an empty text", "", "", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(find_bytes(c.text, c.pattern), c.expected) << c.name;
}

// A long pattern is looked for by its first and last bytes, many places at a time: every place
// of a text must still be found, also behind places where only those two bytes match.
TEST(find_bytes, finds_a_long_pattern_at_every_place_past_near_misses) {
    const std::string pattern = "UUID_3989D57F_17A4_46CD_9851_5E8E0DFF87BF";
    std::string near_miss = pattern;
    // Changes one byte in the middle, so that the first and last bytes still match and just a full
    // comparison can reject it.
    near_miss[20] = 'x';
    for (size_t place = 0; place < 150; ++place) {
        std::string text(place, 'U');
        // The filler is made of the pattern's own first and last letters, which puts false
        // candidates in front of the match.
        for (size_t i = 0; i < place; i += 7) text[i] = 'F';
        text += pattern + std::string(place % 40, 'F');
        EXPECT_EQ(find_bytes(text, pattern), place) << place;
        // The 41-byte near miss comes first and has to be passed over: for place 10 the answer is
        // 51.
        EXPECT_EQ(find_bytes(near_miss + text, pattern), near_miss.size() + place) << place;
        // Cuts off the pattern's last byte, so the search must neither match nor read beyond the
        // end.
        EXPECT_EQ(find_bytes(text.substr(0, place + pattern.size() - 1), pattern), std::string_view::npos) << place;
    }
}

TEST(find_bytes, a_text_of_near_misses_at_every_place_still_finds_the_pattern) {
    // Every place starts and ends like the pattern: the comparisons alone would be quadratic.
    const std::string pattern = "a" + std::string(60, 'b') + "a";
    // The match starts at 65536, after a run of "a" in which nearly every place has "a" both there
    // and 61 bytes on.
    const std::string text = std::string(1u << 16, 'a') + pattern;
    EXPECT_EQ(find_bytes(text, pattern), text.size() - pattern.size());
    EXPECT_EQ(find_bytes(std::string(1u << 16, 'a'), pattern), std::string_view::npos);
}

TEST(map_aligned_pages, gives_zeroed_writable_blocks_on_the_alignment_asked) {
    struct shape {
        size_t bytes;
        size_t alignment;
        bool large_pages;
    };
    // The shapes include a block far smaller than its alignment (4096 bytes on 2 MiB) and one with
    // large pages whose 3 MiB is no multiple of 2 MiB.
    for (const shape asked : {shape{64 << 10, 64 << 10, false}, shape{4096, 2 << 20, false}, shape{2 << 20, 2 << 20, true},
                              shape{3 << 20, 1 << 20, true}}) {
        auto* block = static_cast<unsigned char*>(map_aligned_pages(asked.bytes, asked.alignment, asked.large_pages));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % asked.alignment, 0u) << asked.bytes;
        // The OR is zero just when the first and the last byte both are.
        EXPECT_EQ(block[0] | block[asked.bytes - 1], 0);
        block[0] = block[asked.bytes - 1] = 7;
        unmap_pages(block, asked.bytes);
    }
}

}  // namespace
}  // namespace kelm::platform
