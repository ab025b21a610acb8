/*
 * Checks a product record in the forms it takes: file names written and parsed, comparisons
 * between records, and JSON. Tables cover the known cases of naming, parsing and ordering, and a
 * second parser built from regular expressions is held against the real one on random texts. Two
 * flag bits matter to names and order: 1 chooses lab over show, and 2 puts an M after the version.
 * An even minor number makes a beta, which is derived each time and not stored as a flag.
 */
#include "kelm/product_version_info.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <regex>
#include <string>

#include "kelm/log.h"
#include "kelm/platform/json.h"
#include "tests/support/test_support.h"

namespace kelm {
namespace {

using timing::date_time;

// Puts the build text before the date, the reverse of the constructor, because more cases set a
// text than a date.
product_version_info record(const std::string& name, version_number version, int32_t flags = 0,
                            const std::string& info = "", const date_time& date = date_time()) {
    return product_version_info(name, version, flags, date, info);
}

struct name_case {
    product_version_info source;
    std::string installer;
    std::string base;
};

class product_file_names : public testing::TestWithParam<name_case> {};

TEST_P(product_file_names, follow_the_naming_rule) {
    const name_case& c = GetParam();
    EXPECT_EQ(c.source.get_installer_name(), c.installer);
    EXPECT_EQ(c.source.get_base_name(), c.base);
    // The executable is named after the base name, so it carries the version and variant but not
    // the installer marker.
    EXPECT_EQ(c.source.get_executable_path(), c.base + "_x64.exe");
}

// For version 2.4.10 with flags 3 and text rc1, the even 4 gives _beta, bit 2 gives 10M and bit 1
// gives _lab, with rc1 between them. Flag 4 leaves the name as it is. In the last row the base
// name lacks the first _installer of the installer name, even though that one belongs to the
// product name.
INSTANTIATE_TEST_SUITE_P(
    table, product_file_names,
    testing::Values(
        name_case{record("demo", {1, 3, 5}), "demo_installer_v_1_3_5_show.exe", "demo_v_1_3_5_show"},
        name_case{record("demo", {2, 4, 10}, 3, "rc1"), "demo_beta_installer_v_2_4_10M_rc1_lab.exe",
                  "demo_beta_v_2_4_10M_rc1_lab"},
        name_case{record("demo", {1, 0, 0}), "demo_beta_installer_v_1_0_0_show.exe", "demo_beta_v_1_0_0_show"},
        name_case{record("demo", {1, 1, -3}, 4), "demo_installer_v_1_1_-3_show.exe", "demo_v_1_1_-3_show"},
        name_case{record("Demo Studio", {1, 1, 0}, 2), "demo studio_installer_v_1_1_0M_show.exe",
                  "demo studio_v_1_1_0M_show"},
        name_case{record("my_installer_tool", {1, 1, 0}), "my_installer_tool_installer_v_1_1_0_show.exe",
                  "my_tool_installer_v_1_1_0_show"}));

// When parsed is false the members after it are not looked at.
struct parse_case {
    const char* text;
    bool parsed;
    std::string name;
    version_number version;
    int32_t flags;
    std::string info;
};

class product_file_name_parsing : public testing::TestWithParam<parse_case> {};

TEST_P(product_file_name_parsing, reads_name_version_variant_and_build_text) {
    const parse_case& c = GetParam();
    // Starting from a filled record makes leftovers visible: a success must replace every value,
    // and a failure must change none.
    product_version_info parsed = record("old", {9, 9, 9}, 1, "old", date_time(2020, 1, 2));
    const product_version_info before = parsed;
    ASSERT_EQ(parsed.parse_file_name(c.text), c.parsed);
    if (!c.parsed) {
        EXPECT_EQ(parsed, before);
        return;
    }
    EXPECT_EQ(parsed, record(c.name, c.version, c.flags, c.info));
    // A file name carries no date, so parsing puts back the default in place of the old one.
    EXPECT_EQ(parsed.get_build_date(), date_time::get_default());
}

// The build text runs up to the last _lab or _show, and _lab counts anywhere after the version, so
// _my_label_show gives the text my_label and flag 1. Leading zeros are dropped: 007 reads as 7.
// Rejected are names without _v_ or with only two numbers, a text with a line break, and a number
// too big for 32 bits.
INSTANTIATE_TEST_SUITE_P(
    table, product_file_name_parsing,
    testing::Values(parse_case{"demo_installer_v_1_3_5_show.exe", true, "demo", {1, 3, 5}, 0, ""},
                    parse_case{"demo_beta_installer_v_2_4_10M_rc1_lab.exe", true, "demo", {2, 4, 10}, 3, "rc1"},
                    parse_case{"demo_v_1_3_5_rc1_show_x64.exe", true, "demo", {1, 3, 5}, 0, "rc1"},
                    parse_case{"demo_beta_v_2_4_10M_lab", true, "demo", {2, 4, 10}, 3, ""},
                    parse_case{"demo_v_1_3_5_my_label_show.exe", true, "demo", {1, 3, 5}, 1, "my_label"},
                    parse_case{"Demo_installer_v_1_0_1_show.exe", true, "demo", {1, 0, 1}, 0, ""},
                    parse_case{"demo_v_007_3_5", true, "demo", {7, 3, 5}, 0, ""},
                    parse_case{"demo_1_3_5.exe", false, "", {}, 0, ""},
                    parse_case{"demo_v_1_3.exe", false, "", {}, 0, ""},
                    parse_case{"demo_v_1_3_5\n_show", false, "", {}, 0, ""},
                    parse_case{"demo_v_1_3_99999999999_show", false, "", {}, 0, ""},
                    parse_case{"", false, "", {}, 0, ""}));

// Parsing drops the _beta marker, so the second text comes back whole only because the even minor
// 4 produces it again.
TEST(product_file_name_parsing, installer_names_of_parsed_records_are_the_parsed_texts) {
    for (const char* text : {"demo_installer_v_1_3_5_show.exe", "demo_beta_installer_v_2_4_10M_rc1_lab.exe"}) {
        product_version_info parsed;
        ASSERT_TRUE(parsed.parse_file_name(text));
        EXPECT_EQ(parsed.get_installer_name(), text);
    }
}

// The naming rule as regular expressions, to hold the parser against on many texts.
std::optional<product_version_info> parse_with_regular_expressions(const std::string& text) {
    // The patterns are static so that they are compiled once for thousands of calls. The dot
    // matches no line ends, so a text containing one fails the whole rule.
    static const std::regex rule(".*_v_\\d+_\\d+_\\d+.*");
    static const std::regex version_pattern("\\d+_\\d+_\\d+M?");
    // The greedy group reaches the last variant word: _a_show_b_lab gives a_show_b. A plain _show
    // has no second underscore to match and so gives no build text.
    static const std::regex info_pattern("^_(.*)_(lab|show)");
    static const std::regex m_piece("\\d+M{1}");
    if (!std::regex_match(text, rule)) return std::nullopt;
    std::smatch version_match;
    // Takes the first three numbers in the text, which need not be those after _v_:
    // x_1_2_3_v_4_5_6 gives version 1_2_3, prefix x_ and suffix _v_4_5_6.
    std::regex_search(text, version_match, version_pattern);
    const std::string prefix = version_match.prefix();
    const std::string suffix = version_match.suffix();
    std::smatch info_match;
    const std::string info = std::regex_search(suffix, info_match, info_pattern) ? info_match[1].str() : "";
    // Stays the whole prefix when no marker stands before the version.
    std::string name = prefix;
    // The order of this list decides, not the position in the text. The beta forms come before
    // their plain forms, or the name of demo_beta_installer_ would keep its _beta. For
    // a_v_b_installer_v_ the installer marker wins over the earlier _v_, and the name is a_v_b.
    for (const char* marker : {"_beta_installer_", "_installer_", "_beta_v_", "_v_"}) {
        const size_t found = prefix.find(marker);
        if (found != std::string::npos) {
            name = prefix.substr(0, found);
            break;
        }
    }
    std::vector<std::string> pieces;
    std::stringstream version_text(version_match.str());
    for (std::string piece; std::getline(version_text, piece, '_');) pieces.push_back(piece);
    // Only the third number can carry the M, and the version pattern guarantees that there are
    // three pieces.
    const bool m_bit = std::regex_match(pieces[2], m_piece);
    const int32_t flags = (m_bit ? 2 : 0) + (suffix.find("_lab") != std::string::npos ? 1 : 0);
    // stoi stops at the first character that is no digit, so 10M gives 10.
    return record(name, {std::stoi(pieces[0]), std::stoi(pieces[1]), std::stoi(pieces[2])}, flags, info);
}

TEST(product_file_name_parsing, agrees_with_the_regular_expressions_of_the_rule) {
    // Marker fragments, digits, line ends and a two-byte letter, which join into near misses as
    // well as valid names.
    const std::vector<std::string> pieces = {"_", "v", "_v_", "1", "23", "M", "_lab", "_show", "_installer_",
                                             "_beta", "x", "\n", "\r", "\xC3\xA9", "_1_2_3", ".exe"};
    // A fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937 random(7);
    int parsed_count = 0;
    for (int i = 0; i < 4000; ++i) {
        // The limit itself is never reached: some_pieces(5) joins at most four pieces, and
        // possibly none.
        const auto some_pieces = [&](size_t most) {
            std::string some;
            for (size_t n = random() % most; n > 0; --n) some += pieces[random() % pieces.size()];
            return some;
        };
        std::string text = some_pieces(5);
        // About three texts in four get a marker and a version, since random pieces alone would
        // seldom form a valid name.
        if (random() % 4 != 0) text += "_v_" + some_pieces(3) + "4_5_6" + some_pieces(2);
        text += some_pieces(6);
        product_version_info parsed;
        const bool parsed_ok = parsed.parse_file_name(text);
        const std::optional<product_version_info> expected = parse_with_regular_expressions(text);
        ASSERT_EQ(parsed_ok, expected.has_value()) << text;
        // Both parsers rejected the text, so there is no record to compare.
        if (!expected) continue;
        ++parsed_count;
        ASSERT_EQ(parsed, *expected) << text << " gave " << parsed.get_product_name() << " "
                                     << parsed.get_build_info();
    }
    // Agreement would prove little if nearly all texts were rejected, so enough of them must have
    // parsed.
    EXPECT_GT(parsed_count, 500);
}

// With both results false, neither record comes first, which does not mean that the two are equal.
struct order_case {
    const char* name;
    product_version_info a;
    product_version_info b;
    bool a_before_b;
    bool b_before_a;
};

class product_order : public testing::TestWithParam<order_case> {};

TEST_P(product_order, is_decided_by_the_first_differing_rule) {
    const order_case& c = GetParam();
    EXPECT_EQ(c.a < c.b, c.a_before_b);
    EXPECT_EQ(c.b < c.a, c.b_before_a);
}

// The fourth argument is the day of the week, counted from 0 for Sunday. The second date
// deliberately contradicts its calendar day, so it differs from the first in nothing else.
const date_time monday(2024, 3, 4, 1, 12, 0, 0, 0);
const date_time monday_as_sunday(2024, 3, 4, 0, 12, 0, 0, 0);
const date_time tuesday(2024, 3, 5, 2, 12, 0, 0, 0);

// Names compare as unsigned bytes, so z (7A) comes before C3. Numbers compare by value, which puts
// minor 2 before 10. Dates that differ only in the day of the week end the comparison with neither
// first, even though the build texts a and b differ. The M bit weighs more than the lab bit: flags
// 1 comes before flags 2. The variant in turn weighs more than the build text, so show with z
// comes before lab with a.
INSTANTIATE_TEST_SUITE_P(
    table, product_order,
    testing::Values(
        order_case{"name", record("abc", {9, 9, 9}), record("abd", {1, 1, 1}), true, false},
        order_case{"shorter_name_first", record("ab", {9, 9, 9}), record("abc", {1, 1, 1}), true, false},
        order_case{"name_bytes_unsigned", record("az", {1, 1, 1}), record("a\xC3\xA9", {1, 1, 1}), true, false},
        order_case{"minor_by_value", record("d", {1, 2, 3}), record("d", {1, 10, 0}), true, false},
        order_case{"signed_build", record("d", {1, 1, -1}), record("d", {1, 1, 0}), true, false},
        order_case{"date", record("d", {1, 1, 1}, 3, "z", tuesday), record("d", {1, 1, 1}, 0, "a", monday),
                   false, true},
        order_case{"day_of_week_only", record("d", {1, 1, 1}, 0, "a", monday),
                   record("d", {1, 1, 1}, 0, "b", monday_as_sunday), false, false},
        order_case{"without_m_first", record("d", {1, 1, 1}, 1), record("d", {1, 1, 1}, 2), true, false},
        order_case{"show_first", record("d", {1, 1, 1}, 0, "z"), record("d", {1, 1, 1}, 1, "a"), true, false},
        order_case{"build_text", record("d", {1, 1, 1}, 0, "a"), record("d", {1, 1, 1}, 0, "b"), true, false},
        order_case{"equal", record("d", {1, 1, 1}, 0, "a"), record("d", {1, 1, 1}, 0, "a"), false, false},
        order_case{"other_flag_bits", record("d", {1, 1, 1}, 4), record("d", {1, 1, 1}, 0), false, false}),
    [](const testing::TestParamInfo<order_case>& info) { return std::string(info.param.name); });

// Equality is stricter than the order: flag bit 4 and the day of the week count here, although
// neither puts one record before the other.
TEST(product_version_info, other_flag_bits_make_records_unequal) {
    EXPECT_NE(record("d", {1, 1, 1}, 4), record("d", {1, 1, 1}, 0));
    EXPECT_NE(record("d", {1, 1, 1}, 0, "", monday), record("d", {1, 1, 1}, 0, "", monday_as_sunday));
    // The case of a name given to the constructor makes no difference to equality.
    EXPECT_EQ(record("D", {1, 1, 1}, 1, "x", monday), record("d", {1, 1, 1}, 1, "x", monday));
}

TEST(product_version_info, same_product_and_newer) {
    const auto show_3_2 = record("demo", {3, 2, 0});
    const auto show_4_2 = record("demo", {4, 2, 0});
    const auto show_3_1 = record("demo", {3, 1, 0});
    const auto show_3_3 = record("demo", {3, 3, 0});
    // The major number may differ here, but an even minor never matches an odd one: 3.2 goes with
    // 4.2 and 3.1 with 3.3, while 3.1 and 4.2 are apart. The name and the lab bit must agree as
    // well.
    EXPECT_TRUE(show_3_2.is_same_product(show_4_2));
    EXPECT_FALSE(show_3_1.is_same_product(show_4_2));
    EXPECT_FALSE(show_4_2.is_same_product(show_3_1));
    EXPECT_TRUE(show_3_1.is_same_product(show_3_3));
    EXPECT_FALSE(show_3_2.is_same_product(record("demo", {3, 2, 0}, 1)));
    EXPECT_FALSE(show_3_2.is_same_product(record("other", {3, 2, 0})));

    EXPECT_TRUE(show_4_2.is_newer_than(show_3_2));
    EXPECT_FALSE(show_3_2.is_newer_than(show_4_2));
    // The comparison is strict, so a record is not newer than itself.
    EXPECT_FALSE(show_3_2.is_newer_than(show_3_2));
    // Between odd minors a higher major is not enough: 4.3 is not newer than 3.1, though 3.3 is.
    // Between even minors 4.2 does count as newer than 3.2.
    EXPECT_FALSE(record("demo", {4, 3, 0}).is_newer_than(show_3_1));
    EXPECT_TRUE(show_3_3.is_newer_than(show_3_1));
}

TEST(product_version_info, a_version_is_known_when_any_number_is_set) {
    EXPECT_FALSE(product_version_info().has_version());
    EXPECT_TRUE(record("d", {0, 0, 1}).has_version());
    // The test is for a number other than zero, so a negative one counts as set.
    EXPECT_TRUE(record("d", {0, -1, 0}).has_version());
}

TEST(product_version_json, a_default_record_writes_only_the_three_members) {
    // The date and build text are left out while they have their defaults. The JSON library sorts
    // object keys, which makes an exact text comparison possible.
    EXPECT_EQ(product_version_info().to_json_string(),
              R"({"flags":0,"product_name":"","version":{"build":0,"major":0,"minor":0}})");
}

TEST(product_version_json, a_full_record_writes_the_exact_compact_text_and_reads_it_back) {
    // Each part of the date has a different value, so two swapped members would show in the text.
    const auto written = record("demo", {2, 4, 10}, 3, "rc1", date_time(2024, 3, 5, 2, 7, 8, 9, 10));
    const std::string text = written.to_json_string();
    EXPECT_EQ(text,
              R"({"build_date":{"day":5,"day_of_week":2,"hour":7,"milliseconds":10,"minute":8,"month":3,)"
              R"("second":9,"year":2024},"build_info":"rc1","flags":3,"product_name":"demo",)"
              R"("version":{"build":10,"major":2,"minor":4}})");
    EXPECT_EQ(nlohmann::json::parse(text).get<product_version_info>(), written);
}

TEST(product_version_json, reading_keeps_the_name_case_and_absent_optional_members) {
    test::log_capture capture;
    // Filled beforehand to show what reading leaves alone: an absent date or build text keeps its
    // old value, while minor and build, absent inside the version, become 0 and not the old 1.
    product_version_info read = record("x", {1, 1, 1}, 0, "kept", monday);
    read.from_json(nlohmann::json::parse(R"({"product_name":"Demo","flags":2,"version":{"major":5}})"));
    EXPECT_EQ(read.get_product_name(), "Demo");
    EXPECT_EQ(read.get_flags(), 2);
    EXPECT_EQ(read.get_version(), version_number(5, 0, 0));
    EXPECT_EQ(read.get_build_info(), "kept");
    EXPECT_EQ(read.get_build_date(), monday);

    product_version_info empty;
    empty.from_json(nlohmann::json::object());
    EXPECT_EQ(empty, product_version_info());
    // Absent members are no errors, so neither read may have logged anything.
    EXPECT_TRUE(capture.messages().empty());
}

TEST(product_version_json, a_value_that_is_no_object_asserts_per_member_and_gives_defaults) {
    test::log_capture capture;
    product_version_info read;
    // A JSON string is not parsed as a file name, even when it holds a valid one.
    read.from_json(nlohmann::json("demo_installer_v_1_3_5_show.exe"));
    EXPECT_EQ(read, product_version_info());
    const auto errors = capture.texts(log_level_error);
    // Stops the test before the indexing below if the count is wrong. The errors come in the order
    // in which the members are read.
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_NE(errors[0].find("key 'product_name'"), std::string::npos);
    EXPECT_NE(errors[1].find("key 'flags'"), std::string::npos);
    EXPECT_NE(errors[2].find("key 'version'"), std::string::npos);
}

TEST(product_version_json, a_version_of_the_wrong_type_asserts_once) {
    test::log_capture capture;
    const auto value = nlohmann::json::parse(R"({"version":{"major":"one","minor":2}})");
    // The bad major falls back to 0 and the minor is still read. The absent build is 0 without a
    // message, which leaves a single error.
    EXPECT_EQ(jsonable::get_value_version_number("version", value), version_number(0, 2, 0));
    EXPECT_EQ(capture.texts(log_level_error).size(), 1u);
    EXPECT_TRUE(capture.contains("key 'major'", log_level_error));
}

TEST(product_version_json, bytes_that_are_no_utf8_are_written_as_replacement_characters) {
    // The lone E9 is no complete sequence, while C3 A9 and the four bytes from F0 are valid and
    // stay. ED A0 80 encodes a surrogate and C0 AF is an overlong form, so both are invalid.
    const auto written = record("d\xE9mo\xC3\xA9", {1, 1, 1}, 0, "\xF0\x9F\x98\x80\xED\xA0\x80\xC0\xAF");
    const auto value = nlohmann::json::parse(written.to_json_string());
    EXPECT_EQ(value["product_name"], "d\xEF\xBF\xBDmo\xC3\xA9");
    // Each invalid byte is replaced on its own: three from the surrogate and two from the overlong
    // form give five replacement characters.
    EXPECT_EQ(value["build_info"], "\xF0\x9F\x98\x80\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
}  // namespace kelm
