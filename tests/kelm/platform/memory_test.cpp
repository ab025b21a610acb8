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

}  // namespace
}  // namespace kelm::platform
