// The acceptance checks of the text modes and the time-code reader.
#include "kelm/gl/ui/velg/text_validation.h"

#include <gtest/gtest.h>

#include <string>

namespace kelm::velg {
namespace {

// Incomplete numbers pass: the empty text, a lone minus and a lone separator. Point and comma both
// serve as separator, but "1,2.3" fails because only one is allowed. A minus may stand only in
// front, and a plus is refused.
TEST(text_validation_test, number_texts) {
    const std::pair<const char*, bool> cases[] = {
        {"", true},    {"-", true},    {".", true},   {"-12.5", true}, {",5", true}, {"12", true},
        {"1-", false}, {"1.2.", false}, {" 1", false}, {"1,2.3", false}, {"a", false}, {"+1", false},
    };
    for (const auto& [text, number] : cases) EXPECT_EQ(is_number_text(text), number) << text;
}

// Either half may be empty, so "12 " and " 34" pass. "1 2 3" fails on its second space.
TEST(text_validation_test, number_pair_texts) {
    const std::pair<const char*, bool> cases[] = {
        {"12 34", true}, {"12 ", true}, {" 34", true}, {"12", true}, {"1 2 3", false}, {"1 a", false},
    };
    for (const auto& [text, pair] : cases) EXPECT_EQ(is_number_pair_text(text), pair) << text;
    EXPECT_EQ(count_char("a b c", ' '), 2);
}

TEST(text_validation_test, time_code_texts) {
    const std::pair<const char*, bool> cases[] = {
        {"01:02:03:04", true}, {"+10", true},  {"-1:2", true},  {":1", true},   {"1.2:3", true},
        {"1:2:3:4:5", false},  {"1+2", false}, {"a", false},    {"::::", false}, {"1 2", false},
    };
    for (const auto& [text, code] : cases) EXPECT_EQ(is_timecode_text(text), code) << text;
}

// Without separators the digits are cut in pairs from the end, so "12345" gives 1, 23 and 45. A
// fifth field on the left is dropped, and the unreadable "x" counts as 0.
TEST(text_validation_test, time_codes_read_fields_from_the_right) {
    struct parse_case {
        const char* text;
        int64_t h, m, s, f;
    };
    const parse_case cases[] = {
        {"12345", 0, 1, 23, 45}, {"1:2", 0, 0, 1, 2},     {"5", 0, 0, 0, 5},          {"1234567", 1, 23, 45, 67},
        {"9:1:2:3:4", 1, 2, 3, 4}, {"01:x:03:04", 1, 0, 3, 4}, {"0:0:0:07", 0, 0, 0, 7},
    };
    for (const parse_case& c : cases) {
        // Starting away from zero shows that an unsigned text replaces the old value instead of
        // adding to it.
        time read(999.0);
        ASSERT_TRUE(parse_timecode(c.text, read)) << c.text;
        time expected;
        expected.set_timecode(c.h, c.m, c.s, c.f);
        EXPECT_DOUBLE_EQ(read.get_microseconds(), expected.get_microseconds()) << c.text;
    }
}

TEST(text_validation_test, a_sign_adds_or_subtracts_and_an_empty_text_reads_nothing) {
    // The value carries through the whole test: 1,000,000 plus one second, then minus the two
    // seconds of "-0200", leaves 0.
    time value(1'000'000.0);
    ASSERT_TRUE(parse_timecode("+1:00", value));
    EXPECT_DOUBLE_EQ(value.get_microseconds(), 2'000'000.0);
    ASSERT_TRUE(parse_timecode("-0200", value));
    EXPECT_DOUBLE_EQ(value.get_microseconds(), 0.0);
    EXPECT_FALSE(parse_timecode("", value));
    EXPECT_DOUBLE_EQ(value.get_microseconds(), 0.0);
}

TEST(text_validation_test, a_pattern_matches_whole_texts_and_a_broken_one_nothing) {
    const validation_pattern digits("[0-9]+");
    EXPECT_TRUE(digits.accepts("123"));
    EXPECT_FALSE(digits.accepts("12a"));
    // An empty pattern sets no restriction, although a whole-text match would otherwise accept
    // only the empty text.
    EXPECT_TRUE(validation_pattern("").accepts("anything"));
    // Long texts, deep and large patterns and runaway backtracking are refused, never a crash or a hang.
    const validation_pattern repeated("(a|b)*");
    EXPECT_TRUE(repeated.accepts(std::string(100'000, 'a')));
    EXPECT_TRUE(validation_pattern("(" + std::string(4'000, 'e') + ")").accepts(std::string(4'000, 'e')));
    EXPECT_FALSE(validation_pattern("(" + std::string(40'000, 'e') + ")").is_valid());  // too large
    EXPECT_FALSE(validation_pattern("a{66666666666666666666}").is_valid());
    // Without a final c, the ways to split 200 letters into a and aa grow exponentially, so plain
    // backtracking would not finish.
    EXPECT_FALSE(validation_pattern("(a|aa)*c").accepts(std::string(200, 'a')));
    const validation_pattern broken("[0-9");
    EXPECT_FALSE(broken.is_valid());
    // An invalid pattern refuses even the empty text, unlike the empty pattern above.
    EXPECT_FALSE(broken.accepts(""));
}

}  // namespace
}  // namespace kelm::velg
