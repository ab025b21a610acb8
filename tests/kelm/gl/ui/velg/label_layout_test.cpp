/*
 * These tests check how label text is cut into display lines and how pixel positions, text indexes
 * and line and column pairs are turned into one another. A test builds settings with in_mode, lays
 * the text out, and hands the resulting lines to the lookups, so lines and settings have to come
 * from the same mode and width. The fixed metrics make each expected width and height plain
 * arithmetic, and changing them shifts the cut points as well as the sizes.
 */
#include "kelm/gl/ui/velg/label_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/kelm/gl/ui/velg/velg_fixture.h"
#include "tests/support/test_support.h"

namespace kelm::velg::test {
namespace {

// Fixed metrics: 7 pixels a byte, 13 a line; "O" x 2 is 14.
class label_layout_test : public velg_test {
protected:
    // The default alignment 1 starts text at the left margin, 4 pixels in; the hit tests also use
    // 0 for centred and 2 for right-aligned.
    static label_layout_settings in_mode(int mode, int label_width = 200, int alignment = 1) {
        label_layout_settings settings;
        settings.text_mode = mode;
        settings.label_width = label_width;
        settings.h_alignment = alignment;
        return settings;
    }
    // Checks each line's stored width while collecting its text, so it cannot serve where lines
    // have no width, as in the test without a font.
    static std::vector<std::string> texts(const std::vector<label_text_line>& lines) {
        std::vector<std::string> out;
        for (const label_text_line& line : lines) {
            EXPECT_EQ(line.width_, static_cast<int>(line.label_string_.size()) * char_width) << line.label_string_;
            out.push_back(line.label_string_);
        }
        return out;
    }
    using lines = std::vector<std::string>;
};

// The multi-line and wrapped modes are left out of the list, since there a new line starts a
// display line.
TEST_F(label_layout_test, single_line_modes_show_new_lines_as_blanks) {
    for (const int mode : {0, 1, 3, 4, 5, 6, 7}) {
        const label_text_layout layout = layout_label_text("a\nb", in_mode(mode));
        EXPECT_EQ(texts(layout.lines), lines{"a b"}) << mode;
        EXPECT_EQ(layout.size, (vec2i{21, line_height + 4}));
    }
    const label_text_layout empty = layout_label_text("", in_mode(0));
    // Empty text still yields one empty line, so the label keeps the height of a line.
    EXPECT_EQ(texts(empty.lines), lines{""});
    EXPECT_EQ(empty.size, (vec2i{0, line_height + 4}));
}

TEST_F(label_layout_test, multi_line_mode_gives_one_line_per_text_line) {
    struct layout_case {
        std::string text;
        lines expected;
    };
    // Each new line adds one display line, even at the end of the text: "a\n" gives two. The last
    // case is 40 characters, 280 pixels, in a label 50 wide and still is not cut.
    const layout_case cases[] = {
        {"a\nb", {"a", "b"}},
        {"a\n", {"a", ""}},
        {"a\n\nbcd", {"a", "", "bcd"}},
        {"\n", {"", ""}},
        {"a very long line stays whole in mode two", {"a very long line stays whole in mode two"}},
    };
    for (const layout_case& c : cases) {
        const label_text_layout layout = layout_label_text(c.text, in_mode(text_mode_multi_line, 50));
        EXPECT_EQ(texts(layout.lines), c.expected) << c.text;
    }
    const label_text_layout three = layout_label_text("a\n\nbcd", in_mode(text_mode_multi_line));
    // The widest line, "bcd", sets the width; the empty middle line counts fully in the height.
    EXPECT_EQ(three.size, (vec2i{21, 3 * line_height + 4}));
}

TEST_F(label_layout_test, wrapped_mode_cuts_after_the_last_blank_that_fits) {
    // label width 82: wrapped to 78 pixels, a line fits below 64 (9 characters), chunks reach 50.
    struct wrap_case {
        std::string text;
        lines expected;
    };
    // For "one two three four" the first 9 characters are "one two t", so the cut falls after the
    // blank at index 7. "three four" is 70 pixels, too wide, and is cut after "three ". With no
    // blank in reach, a chunk takes 8 characters, as 7 make 49 pixels and 8 make 56, the first to
    // reach 50.
    const wrap_case cases[] = {
        {"short one", {"short one"}},
        {"one two three four", {"one two ", "three ", "four"}},
        {"hello abcdef ghijk", {"hello ", "abcdef ", "ghijk"}},  // a word never broken while a blank would do
        {"abcdefghijklmnopqrst", {"abcdefgh", "ijklmnop", "qrst"}},  // one word wider than the label
        {"ab abcdefghijklmn xy", {"ab ", "abcdefgh", "ijklmn xy"}},
        {"ab  cd ef gh ij", {"ab  cd ", "ef gh ij"}},
        {"a\nbb cc dd ee", {"a", "bb cc dd ", "ee"}},
    };
    for (const wrap_case& c : cases)
        EXPECT_EQ(texts(layout_label_text(c.text, in_mode(text_mode_wrapped, 82)).lines), c.expected) << c.text;
}

TEST_F(label_layout_test, wrapping_keeps_every_character_and_a_narrow_label_drops_empty_lines) {
    const std::string text = "the quick brown fox jumps over the lazy dog and keeps running";
    std::string joined;
    for (const label_text_line& line : layout_label_text(text, in_mode(text_mode_wrapped, 70)).lines)
        joined += line.label_string_;
    // The blank at a cut stays at the end of its line, so joining the lines gives back the text;
    // dropping it would shift every later index.
    EXPECT_EQ(joined, text);

    // The room for a line is the width less 14. At 10 nothing is left and even an empty line goes;
    // at 15 one pixel is left and it stays.
    EXPECT_TRUE(wrap_text({{"", 0}}, 10, font_description{}).empty());
    EXPECT_EQ(texts(wrap_text({{"", 0}}, 15, font_description{})), lines{""});
}

// The text would not fit a label 20 wide if it had any width. With all widths 0 it stays one line,
// and only the fixed 4 pixels of height remain.
TEST_F(label_layout_test, without_a_font_nothing_wraps_and_nothing_has_width) {
    set_backend(nullptr);
    const label_text_layout layout = layout_label_text("one two three four", in_mode(text_mode_wrapped, 20));
    ASSERT_EQ(layout.lines.size(), 1u);
    EXPECT_EQ(layout.size, (vec2i{0, 4}));
}

TEST_F(label_layout_test, pixel_positions_map_to_the_characters_left_of_them) {
    const std::vector<label_text_line> shown{{"abcd", 28}};
    struct hit_case {
        int alignment;
        int x;
        int index;
    };
    // The 28-pixel text starts at 4 when left-aligned, at (200 - 28) / 2 = 86 when centred and at
    // 172 when right-aligned. The index moves on once half a character is passed: x 7 is 3 pixels
    // in and gives 0, x 8 is 4 pixels in and gives 1.
    const hit_case cases[] = {
        {1, 4, 0},   {1, 7, 0},   {1, 8, 1},    {1, 31, 4},  {1, 500, 4}, {1, -20, 0},
        {0, 89, 0},  {0, 90, 1},  {2, 172, 0},  {2, 176, 1}, {2, 199, 4},
    };
    for (const hit_case& c : cases)
        EXPECT_EQ(get_char_index_at(shown, 0, c.x, in_mode(0, 200, c.alignment)), c.index)
            << "alignment " << c.alignment << " x " << c.x;
    // A line number outside the shown lines, on either side, gives index 0.
    EXPECT_EQ(get_char_index_at(shown, 1, 10, in_mode(0)), 0);
    EXPECT_EQ(get_char_index_at(shown, -1, 10, in_mode(0)), 0);
    // Centring never starts the text left of the margin.
    EXPECT_EQ(get_char_index_at({{std::string(40, 'x'), 280}}, 0, 8, in_mode(0, 200, 0)), 1);
}

TEST_F(label_layout_test, a_pixel_position_never_lands_inside_a_utf8_sequence) {
    const std::string text = "a\xC3\xA9z";  // the middle character is two bytes, 14 pixels
    const std::vector<label_text_line> shown{{text, 28}};
    // The halfway point is that of the whole 14-pixel character: 6 pixels in stays before it, 7
    // goes past both bytes to 3. Index 2 would split the sequence.
    EXPECT_EQ(get_char_index_at(shown, 0, 4 + 7 + 6, in_mode(0)), 1);
    EXPECT_EQ(get_char_index_at(shown, 0, 4 + 7 + 7, in_mode(0)), 3);
}

TEST_F(label_layout_test, index_and_line_column_are_inverse_in_the_multi_line_modes) {
    struct walk_case {
        int mode;
        std::string text;
    };
    const walk_case cases[] = {
        {text_mode_multi_line, "ab\n\ncd\n"},
        {text_mode_multi_line, "\nx\ny"},
        {text_mode_wrapped, "one two three four\nfive six seven"},
    };
    for (const walk_case& c : cases) {
        const label_layout_settings settings = in_mode(c.mode, 82);
        const std::vector<label_text_line> shown = layout_label_text(c.text, settings).lines;
        // The end of the text is included, because a caret can stand after the last character.
        for (int index = 0; index <= static_cast<int>(c.text.size()); ++index) {
            const line_and_column at = get_line_and_column(c.text, index, shown, settings);
            // Has to be an ASSERT: the next check indexes the shown lines with this value.
            ASSERT_LT(at.line, static_cast<int>(shown.size())) << c.text << " @" << index;
            EXPECT_LE(at.column, static_cast<int>(shown[static_cast<size_t>(at.line)].label_string_.size()));
            // This call gets no lines, so its result from text and settings has to agree with the
            // layout above.
            EXPECT_EQ(char_index_at_line(c.text, at.line, at.column, settings), index) << c.text << " @" << index;
        }
    }
}

TEST_F(label_layout_test, line_and_column_of_indexes_next_to_line_ends) {
    const label_layout_settings two = in_mode(text_mode_multi_line);
    const std::string text = "ab\n\ncd";
    const std::vector<label_text_line> shown = layout_label_text(text, two).lines;
    // A new line takes up one index: 2 is the end of "ab", 3 the empty line and 4 the start of
    // "cd".
    EXPECT_EQ(get_line_and_column(text, 2, shown, two), (line_and_column{0, 2}));
    EXPECT_EQ(get_line_and_column(text, 3, shown, two), (line_and_column{1, 0}));
    EXPECT_EQ(get_line_and_column(text, 4, shown, two), (line_and_column{2, 0}));
    EXPECT_EQ(get_line_and_column(text, 6, shown, two), (line_and_column{2, 2}));

    // A wrapped line's end belongs to it, not to the start of the next display line.
    const label_layout_settings eight = in_mode(text_mode_wrapped, 82);
    const std::string wrapped = "one two three four";
    const std::vector<label_text_line> cut = layout_label_text(wrapped, eight).lines;
    EXPECT_EQ(get_line_and_column(wrapped, 8, cut, eight), (line_and_column{0, 8}));
    EXPECT_EQ(get_line_and_column(wrapped, 9, cut, eight), (line_and_column{1, 1}));
    // The third line starts at 8 + 6 = 14. Index 14 itself maps back to the end of the second
    // line, so the round trip holds from an index, not from every line and column.
    EXPECT_EQ(char_index_at_line(wrapped, 2, 0, eight), 14);
}

// A new line is shown as one blank, so no index shifts and the column equals the index.
TEST_F(label_layout_test, single_line_modes_map_index_and_column_one_to_one) {
    const label_layout_settings zero = in_mode(0);
    const std::vector<label_text_line> shown = layout_label_text("a\nb", zero).lines;
    EXPECT_EQ(get_line_and_column("a\nb", 2, shown, zero), (line_and_column{0, 2}));
    EXPECT_EQ(char_index_at_line("a\nb", 0, 3, zero), 3);
}

TEST_F(label_layout_test, an_index_past_the_lines_is_reported) {
    const label_layout_settings two = in_mode(text_mode_multi_line);
    // The capture has to exist before the call whose error it is to catch.
    const kelm::test::log_capture log;
    get_line_and_column("ab", 2, {}, two);
    EXPECT_TRUE(log.contains("line_index < label_text_lines_.size()", log_level_error));
}

}  // namespace
}  // namespace kelm::velg::test
