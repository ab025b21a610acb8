#include "kelm/platform/memory.h"

#include <gtest/gtest.h>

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
    near_miss[20] = 'x';
    for (size_t place = 0; place < 150; ++place) {
        std::string text(place, 'U');
        for (size_t i = 0; i < place; i += 7) text[i] = 'F';
        text += pattern + std::string(place % 40, 'F');
        EXPECT_EQ(find_bytes(text, pattern), place) << place;
        EXPECT_EQ(find_bytes(near_miss + text, pattern), near_miss.size() + place) << place;
        EXPECT_EQ(find_bytes(text.substr(0, place + pattern.size() - 1), pattern), std::string_view::npos) << place;
    }
}

TEST(find_bytes, a_text_of_near_misses_at_every_place_still_finds_the_pattern) {
    // Every place starts and ends like the pattern: the comparisons alone would be quadratic.
    const std::string pattern = "a" + std::string(60, 'b') + "a";
    const std::string text = std::string(1u << 16, 'a') + pattern;
    EXPECT_EQ(find_bytes(text, pattern), text.size() - pattern.size());
    EXPECT_EQ(find_bytes(std::string(1u << 16, 'a'), pattern), std::string_view::npos);
}

}  // namespace
}  // namespace kelm::platform
