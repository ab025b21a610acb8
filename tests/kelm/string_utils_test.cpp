/*
 * Checks the text helpers by calling them directly with fixed inputs: formatting, splitting,
 * joining, trimming, natural ordering, conversion to UTF-8, path pieces, unique names and IPv4
 * texts. Several tests walk a local table of rows and print the row's input on a mismatch, so a
 * new case usually means one more row. No test leaves state behind for another, so they can run in
 * any order. Expected non-ASCII text is spelled as bytes, which keeps it independent of the
 * encoding of the source.
 */
#include "kelm/string_utils.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "kelm/log.h"
#include "tests/support/test_support.h"

namespace kelm {
namespace {

using string_list = std::vector<std::string>;

TEST(string_format, short_and_long_results_are_whole) {
    test::log_capture capture;
    EXPECT_EQ(string_format("%s=%04d|%-3s|%x|%.2f", "id", 42, "a", 255, 1.5), "id=0042|a  |ff|1.50");
    // The lengths lie just below, at and just above 128, plus one far beyond. The x's fill length
    // - 2 characters and "!7" the other two, so a result cut short by even one character shows up.
    for (size_t length : {127u, 128u, 129u, 5000u}) {
        const std::string text(length - 2, 'x');
        EXPECT_EQ(string_format("%s!%d", text.c_str(), 7), text + "!7") << length;
    }
    EXPECT_TRUE(capture.texts(log_level_error).empty());
}

TEST(split, pieces_and_delimiters) {
    struct split_case {
        std::string text;
        bool keep;
        string_list pieces;
    };
    // n delimiters give n + 1 pieces, so "a,b," ends with an empty piece and the empty text still
    // gives one. With keep, the delimiter stays at the end of the piece it closes: "a,", "b,", "".
    const split_case cases[] = {
        {",a", false, {"", "a"}},
        {",a", true, {",", "a"}},
        {"a,b,", false, {"a", "b", ""}},
        {"a,b,", true, {"a,", "b,", ""}},
        {"", false, {""}},
        {"a,,b", false, {"a", "", "b"}},
        {"abc", false, {"abc"}},
    };
    for (const auto& c : cases) EXPECT_EQ(string_utils::split(c.text, ',', c.keep), c.pieces) << c.text;
}

TEST(split, split_into_appends_to_the_list) {
    // The list starts with "x" so that clearing it before the split would be noticed.
    string_list pieces{"x"};
    string_utils::split_into("a b", ' ', pieces);
    EXPECT_EQ(pieces, (string_list{"x", "a", "b"}));
}

TEST(join_numbers, separators_only_between_numbers) {
    EXPECT_EQ(string_utils::join_numbers({}), "");
    EXPECT_EQ(string_utils::join_numbers({7}), "7");
    // 4294967295 is the largest 32-bit unsigned value; a detour through a signed int would print
    // -1.
    EXPECT_EQ(string_utils::join_numbers({0, 2, 4294967295u}), "0,2,4294967295");
    EXPECT_EQ(string_utils::join_numbers({1, 0}, ' '), "1 0");
}

TEST(split_at, a_text_separator_and_a_trailing_rest_only_when_not_empty) {
    struct split_case {
        std::string text;
        string_list pieces;
    };
    // Unlike split, an empty rest after the last separator is dropped and an empty text gives no
    // piece at all. Empty pieces in front of a separator stay: in "a @  @ b" the separators take
    // characters 1 to 3 and 4 to 6, with nothing between them.
    const split_case cases[] = {
        {"1920 x 1080 @ 60", {"1920 x 1080", "60"}},
        {"1920 x 1080 @ ", {"1920 x 1080"}},
        {" @ 60", {"", "60"}},
        {"a @  @ b", {"a", "", "b"}},
        {"no separator", {"no separator"}},
        {"", {}},
        {"1 @ 2 @ 3", {"1", "2", "3"}},
    };
    for (const auto& c : cases) EXPECT_EQ(string_utils::split_at(c.text, " @ "), c.pieces) << c.text;
}

TEST(join, separators_only_between_texts) {
    EXPECT_EQ(string_utils::join({}, ", "), "");
    EXPECT_EQ(string_utils::join({"a"}, ", "), "a");
    // An empty text still counts as an element and gets a separator on both sides.
    EXPECT_EQ(string_utils::join({"a", "", "b"}, "\n> "), "a\n> \n> b");
}

TEST(trim, white_space_and_custom_sets) {
    EXPECT_EQ(string_utils::trim(" \n\t a  b \r\f\v"), "a  b");
    EXPECT_EQ(string_utils::trim(" \n \n"), "");
    EXPECT_EQ(string_utils::trim(""), "");
    EXPECT_EQ(string_utils::trim("--a-b--", "-"), "a-b");
}

TEST(to_lower, only_ascii_letters_change) {
    // '@' and '[' are the ASCII neighbours of 'A' and 'Z' and catch a range that is one too wide.
    // The last two bytes are one UTF-8 letter, which lowering byte by byte in a Latin-1 locale
    // would break.
    EXPECT_EQ(string_utils::to_lower("ABC xyz 09 [@Z] \xC3\x89"), "abc xyz 09 [@z] \xC3\x89");
}

// Reduces a comparison result to -1, 0 or 1, because the table fixes only its direction and not
// its size.
int sign(int value) { return (value > 0) - (value < 0); }

TEST(natural_compare, order_table) {
    struct order_case {
        std::string_view a;
        std::string_view b;
        int expected;
    };
    // Digit runs compare by value and letters without regard to case. "file7b" against "file007a"
    // ties at 7, so the letters after the runs decide, and b comes after a.
    const order_case cases[] = {
        {"a2", "a10", -1},
        {"ABC", "abc", 0},
        {"abc", "abcd", -1},
        {"abcd", "abc", 1},
        {"1", "a", -1},
        {"a", "1", 1},
        {"file007", "file7", 0},
        {"file10", "file9", 1},
        {"file7b", "file007a", 1},
        {"", "", 0},
        {"", "a", -1},
        {"Zeta", "alpha", 1},
        {"\xC3\xA9", "e", -1},  // a non-ASCII byte is negative
        // digit runs longer than 32 bits keep their order
        {"x4294967296", "x1", 1},
        {"x99999999999", "x4294967295", 1},
        {"v00000000000000000012", "v12", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sign(string_utils::natural_compare(c.a, c.b)), c.expected) << c.a << " / " << c.b;
        // Equal texts must give false here, as std::stable_sort needs a strict ordering.
        EXPECT_EQ(string_utils::natural_less(c.a, c.b), c.expected < 0) << c.a << " / " << c.b;
    }
}

TEST(natural_compare, views_end_at_their_length) {
    // The views stop inside the buffer: three characters are "a10", two are "a1". Reading on past
    // the end of a view would change both results.
    const char buffer[] = "a10zzz";
    EXPECT_EQ(string_utils::natural_compare(std::string_view(buffer, 3), "A10"), 0);
    EXPECT_LT(string_utils::natural_compare(std::string_view(buffer, 2), "a10"), 0);
}

TEST(natural_compare, sorts_a_list) {
    string_list names{"img12.png", "IMG2.png", "img1.png", "Img10.png", "a", "img2.png"};
    // "IMG2.png" and "img2.png" compare equal, so only a stable sort fixes their order: the one
    // that came first in the input stays first.
    std::stable_sort(names.begin(), names.end(), string_utils::natural_less);
    EXPECT_EQ(names, (string_list{"a", "img1.png", "IMG2.png", "img2.png", "Img10.png", "img12.png"}));
}

TEST(wide_to_narrow, utf8_and_replacement) {
    EXPECT_EQ(wide_to_narrow(L"abc"), "abc");
    EXPECT_EQ(wide_to_narrow(L"\u00e9\u20ac\U0001F600"), "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    // A lone surrogate and the value just past the last code point, 0x10FFFF, have no UTF-8 form,
    // and each becomes one "?". The second value needs a wchar_t of 32 bits.
    const std::wstring invalid{L'a', static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x110000), L'b'};
    EXPECT_EQ(wide_to_narrow(invalid), "a??b");
    EXPECT_EQ(wide_to_narrow(L""), "");
    // The result is UTF-8 although code page 1252 is asked for, where this letter would be the
    // single byte E9.
    EXPECT_EQ(string_utils::to_narrow(L"\u00e9", 1252), "\xC3\xA9");
}

TEST(join_path, joins_with_one_slash) {
    // Slashes at the end of the folder shrink to one, and the extension is appended as given. An
    // empty folder adds no slash, which would otherwise turn a relative name into one at the root.
    EXPECT_EQ(join_path("C:/data//", "log", ".txt"), "C:/data/log.txt");
    EXPECT_EQ(join_path("", "log", ".txt"), "log.txt");
    EXPECT_EQ(join_path("logs\\", "a", ""), "logs/a");
    EXPECT_EQ(join_path("/", "etc", ""), "/etc");
}

TEST(remove_trailing_slashes, both_separators_any_number) {
    EXPECT_EQ(remove_trailing_slashes("C:/"), "C:");
    EXPECT_EQ(remove_trailing_slashes("a\\/\\"), "a");
    EXPECT_EQ(remove_trailing_slashes("///\\"), "");
    EXPECT_EQ(remove_trailing_slashes("a/b"), "a/b");
}

TEST(file_name_parts, extension_name_and_rest) {
    struct path_case {
        std::string_view path;
        std::string extension;
        std::string without_extension;
        std::string name;
        std::string stem;
    };
    // The extension starts at the last dot of the last path component and includes that dot. So
    // ".hidden" is all extension with an empty stem, and "archive.tar.gz" loses only ".gz".
    const path_case cases[] = {
        {"archive.tar.gz", ".gz", "archive.tar", "archive.tar.gz", "archive.tar"},
        {"README", "", "README", "README", "README"},
        {"C:/dir/sub\\file.txt", ".txt", "C:/dir/sub\\file", "file.txt", "file"},
        {"dir/.hidden", ".hidden", "dir/", ".hidden", ""},
        {"dir/", "", "dir/", "", ""},
        // a dot in a folder name is no extension
        {"./logs/log", "", "./logs/log", "log", "log"},
        {"a.d\\file", "", "a.d\\file", "file", "file"},
        {"./logs/log.txt", ".txt", "./logs/log", "log.txt", "log"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(get_file_extension(c.path), c.extension) << c.path;
        EXPECT_EQ(string_utils::remove_extension(c.path), c.without_extension) << c.path;
        EXPECT_EQ(get_file_name(c.path, true), c.name) << c.path;
        EXPECT_EQ(get_file_name(c.path, false), c.stem) << c.path;
    }
}

TEST(find_last_path_separator, later_of_both_kinds) {
    EXPECT_EQ(find_last_path_separator(""), -1);
    EXPECT_EQ(find_last_path_separator("abc"), -1);
    EXPECT_EQ(find_last_path_separator("a/b\\c"), 3);
    EXPECT_EQ(find_last_path_separator("a\\b/c"), 3);
}

TEST(get_parent_directory, parents_and_refusals) {
    struct parent_case {
        std::string_view path;
        bool found;
        std::string parent;
    };
    // Separators at the end are ignored before the last component is cut off. Relative paths are
    // refused, and so is "/home", whose parent would be the bare root. A refusal leaves the output
    // untouched, hence "kept".
    const parent_case cases[] = {
        {"C:/dir/file", true, "C:/dir"},
        {"C:/dir", true, "C:"},
        {"C:\\dir\\sub\\\\", true, "C:\\dir"},
        {"/home/user", true, "/home"},
        {"C:/", false, "kept"},
        {"a/b", false, "kept"},
        {"/home", false, "kept"},
        {"file", false, "kept"},
        {"", false, "kept"},
    };
    for (const auto& c : cases) {
        std::string parent = "kept";
        EXPECT_EQ(get_parent_directory(c.path, parent), c.found) << c.path;
        EXPECT_EQ(parent, c.parent) << c.path;
    }
}

TEST(make_unique_name, tries_candidates_in_order) {
    string_list asked;
    const string_list taken{"Copy", "Copy (2)"};
    // Records each candidate, so the test also sees the order of the questions and that they stop
    // at the first free name. Numbering starts at 2.
    const auto is_taken = [&](const std::string& name) {
        asked.push_back(name);
        return std::find(taken.begin(), taken.end(), name) != taken.end();
    };
    EXPECT_EQ(make_unique_name("Copy", is_taken), "Copy (3)");
    EXPECT_EQ(asked, (string_list{"Copy", "Copy (2)", "Copy (3)"}));

    asked.clear();
    EXPECT_EQ(make_unique_name("New", is_taken), "New");
    EXPECT_EQ(asked, string_list{"New"});
}

TEST(is_valid_ipv4, table) {
    const std::pair<std::string_view, bool> cases[] = {
        {"192.168.0.1", true},  {"010.0.0.1", true},  {"255.255.255.255", true}, {"0.0.0.1", true},
        {"000000000001.0.0.1", true},
        {"", false},            {"0.0.0.0", false},   {"256.1.1.1", false},      {"1.2.3", false},
        {"1.2.3.4.", false},    {"1.2.3.4.5", false}, {"1.2.3.-4", false},       {"1.2. 3.4", false},
        {"1.2.3.+4", false},    {"1..3.4", false},    {"a.b.c.d", false},        {"99999999999.1.1.1", false},
    };
    for (const auto& [text, valid] : cases) EXPECT_EQ(is_valid_ipv4(text), valid) << text;
}

}  // namespace
}  // namespace kelm
