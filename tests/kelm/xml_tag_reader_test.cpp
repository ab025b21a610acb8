/*
 * Checks the XML readers on records, single values, raw text and random input. A reader binds tag
 * names to variables or handlers, and the bound elements are read when parse runs, when
 * read_element has called its binding function, or at the latest when the reader is destroyed.
 * Unknown elements are skipped with their children, and a depth bound shared by nested readers
 * limits the recursion. After a read the stream matters as much as the values: a refused record
 * leaves its position unchanged, and an unreadable number leaves it failed.
 */
#include "kelm/xml_tag_reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "kelm/key_modifier_state.h"
#include "kelm/log.h"
#include "kelm/xml_writer.h"
#include "tests/support/child_test_run.h"
#include "tests/support/test_support.h"
#include "tests/support/xml_sample.h"

namespace kelm {
namespace {

using test::read_sample;
using test::sample;
using test::write_sample;

// The values are chosen to strain the format: a count above the int32_t range, a number beyond 32
// bits, and a text with markup characters, a newline, a carriage return and blanks at both ends.
sample make_sample() {
    sample record;
    record.number = -12;
    record.count = 4000000000u;
    record.big = 1234567890123;
    record.ratio = 2.5;
    record.flag = true;
    record.text = "  <a> & \"b\"\nline two\r ";
    record.list = {7, -8, 9};
    record.nested = std::make_unique<sample>();
    record.nested->number = 3;
    record.nested->text = "inner";
    return record;
}

// The writer puts each value on a line of its own. In text it escapes "<", "&" and the newline,
// but leaves ">", quotes and the carriage return as they are. A list becomes one element per
// entry, and the inner record shows that an empty list and an absent nested record write nothing.
const char* const sample_text =
    "<sample>\n"
    "<number>\n-12\n</number>\n"
    "<count>\n4000000000\n</count>\n"
    "<big>\n1234567890123\n</big>\n"
    "<ratio>\n2.5\n</ratio>\n"
    "<flag>\n1\n</flag>\n"
    "<text>\n  &lt;a> &amp; \"b\"&#xA;line two\r \n</text>\n"
    "<list>\n7\n</list>\n<list>\n-8\n</list>\n<list>\n9\n</list>\n"
    "<nested>\n"
    "<sample>\n"
    "<number>\n3\n</number>\n"
    "<count>\n0\n</count>\n"
    "<big>\n0\n</big>\n"
    "<ratio>\n0\n</ratio>\n"
    "<flag>\n0\n</flag>\n"
    "<text>\ninner\n</text>\n"
    "</sample>\n"
    "\n</nested>\n"
    "</sample>\n";

TEST(xml_record, writes_the_golden_text_and_reads_it_back) {
    const sample written = make_sample();
    std::ostringstream out;
    write_sample(out, written);
    EXPECT_EQ(out.str(), sample_text);

    std::istringstream in(sample_text);
    sample read;
    ASSERT_TRUE(read_sample(in, read));
    EXPECT_EQ(read, written);
    EXPECT_FALSE(in.fail());
}

TEST(xml_record, doubles_round_trip_exactly_at_seventeen_digits) {
    sample written;
    // The sum is 0.30000000000000004 as a double. At the default six digits it would be written as
    // 0.3 and read back as another number; seventeen digits are enough for any double.
    written.ratio = 0.1 + 0.2;
    std::ostringstream out;
    out.precision(17);
    write_sample(out, written);
    std::istringstream in(out.str());
    sample read;
    ASSERT_TRUE(read_sample(in, read));
    EXPECT_EQ(read.ratio, written.ratio);
}

TEST(xml_record, fields_in_any_order_and_absent_fields_keep_their_value) {
    std::istringstream in(
        "<sample>\n<text>\nt\n</text>\n<list>\n5\n</list>\n<number>\n4\n</number>\n</sample>\n");
    sample read;
    // Values set before the read show that a missing element leaves its field alone and does not
    // reset it.
    read.count = 77;
    read.flag = true;
    ASSERT_TRUE(read_sample(in, read));
    EXPECT_EQ(read.number, 4);
    EXPECT_EQ(read.text, "t");
    EXPECT_EQ(read.list, std::vector<int32_t>{5});
    EXPECT_EQ(read.count, 77u);
    EXPECT_TRUE(read.flag);
}

TEST(xml_record, unknown_elements_with_children_are_skipped) {
    std::istringstream in(
        "<sample>\n<number>\n1\n</number>\n"
        "<newer>\n<deep>\n<deeper>\nx\n</deeper>\n</deep>\n<flat>\n2\n</flat>\n</newer>\n"
        "<count>\n3\n</count>\n</sample>\n<sample>\n<number>\n9\n</number>\n</sample>\n");
    sample first;
    ASSERT_TRUE(read_sample(in, first));
    EXPECT_EQ(first.number, 1);
    EXPECT_EQ(first.count, 3u);

    // Reading goes on in the same stream, so the first read must have consumed its record up to
    // its own closing tag and no further, despite the skipped elements.
    sample second;
    ASSERT_TRUE(read_sample(in, second));
    EXPECT_EQ(second.number, 9);
    sample none;
    EXPECT_FALSE(read_sample(in, none));
}

TEST(xml_tag_reader, unknown_elements_of_the_bound_level_are_reported_once_each) {
    std::istringstream in(
        "<sample>\n<newer>\n<deep>\n1\n</deep>\n</newer>\n<number>\n4\n</number>\n<later>\n2\n</later>\n"
        "</sample>\n<sample>\n<other>\n3\n</other>\n</sample>\n");
    std::vector<std::string> unknown;
    int32_t number = 0;
    xml_tag_reader reader(in);
    ASSERT_TRUE(reader.read_element("sample", [&](xml_tag_reader& r) {
        // The function only sets up the bindings; the values arrive after it returns, within
        // read_element.
        r.bind("number", number);
        r.on_unknown([&](const std::string& tag) { unknown.push_back(tag); });
    }));
    EXPECT_EQ(number, 4);
    // Children of a skipped element are not reported; the report goes with its level.
    EXPECT_EQ(unknown, (std::vector<std::string>{"newer", "later"}));
    // This level sets no report of its own, so "other" is skipped silently and the count stays at
    // two.
    ASSERT_TRUE(reader.read_element("sample", [&](xml_tag_reader& r) { r.bind("number", number); }));
    EXPECT_EQ(unknown.size(), 2u);
}

TEST(xml_record, repeated_elements_append_to_lists_and_the_last_scalar_wins) {
    std::istringstream in(
        "<sample>\n<list>\n1\n</list>\n<number>\n1\n</number>\n<list>\n2\n</list>\n<number>\n2\n</number>\n"
        "</sample>\n");
    sample read;
    // The entry already in the list shows that reading appends and does not clear first. A caller
    // that wants only the new entries has to pass an empty list.
    read.list = {0};
    ASSERT_TRUE(read_sample(in, read));
    EXPECT_EQ(read.list, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(read.number, 2);
}

TEST(xml_record, text_after_a_number_goes_with_the_closing_tag) {
    std::istringstream in("<sample>\n<number>\n12 apples\n</number>\n<count>\n3\n</count>\n</sample>\n");
    sample read;
    ASSERT_TRUE(read_sample(in, read));
    EXPECT_EQ(read.number, 12);
    EXPECT_EQ(read.count, 3u);
}

TEST(xml_record, an_unreadable_number_stops_the_record) {
    std::istringstream in(
        "<sample>\n<number>\n5\n</number>\n<big>\nlots\n</big>\n<count>\n3\n</count>\n</sample>\n");
    sample read;
    read.count = 8;
    // True only means that the opening tag matched. The caller must also look at the stream's fail
    // state to learn whether the whole record was read.
    EXPECT_TRUE(read_sample(in, read));
    EXPECT_TRUE(in.fail());
    EXPECT_EQ(read.number, 5);
    // Fields before the bad number have been read, while those after it keep their old value.
    EXPECT_EQ(read.count, 8u);
}

TEST(xml_record, another_tag_is_not_read_and_nothing_is_consumed) {
    const std::string text = "\n<other>\n<number>\n1\n</number>\n</other>\n";
    std::istringstream in(text);
    sample read;
    read.number = 6;
    EXPECT_FALSE(read_sample(in, read));
    EXPECT_EQ(read.number, 6);
    // Even the newline before the tag is still there. This lets a caller try one record type after
    // another on the same stream, as the next lines do.
    EXPECT_EQ(in.tellg(), std::streampos(0));

    xml_tag_reader reader(in);
    int32_t number = 0;
    EXPECT_TRUE(reader.read_element("other", [&](xml_tag_reader& r) { r.bind("number", number); }));
    EXPECT_EQ(number, 1);
}

TEST(xml_record, an_empty_stream_reads_nothing) {
    std::istringstream in("");
    sample read;
    EXPECT_FALSE(read_sample(in, read));
}

// In each case the initial value is the opposite of the expected one, so a reader that left the
// flag untouched would be caught.
struct bool_case {
    const char* value;
    bool initial;
    bool expected;
    bool stream_fails;
};

class xml_bool_cases : public testing::TestWithParam<bool_case> {};

TEST_P(xml_bool_cases, greater_than_zero_is_true) {
    std::istringstream in(std::string("<r>\n<b>\n") + GetParam().value + "\n</b>\n</r>\n");
    bool flag = GetParam().initial;
    xml_tag_reader reader(in);
    reader.read_element("r", [&](xml_tag_reader& r) { r.bind("b", flag); });
    EXPECT_EQ(flag, GetParam().expected);
    EXPECT_EQ(in.fail(), GetParam().stream_fails);
}

INSTANTIATE_TEST_SUITE_P(values, xml_bool_cases,
                         testing::Values(bool_case{"1", false, true, false}, bool_case{"2", false, true, false},
                                         bool_case{"0", true, false, false}, bool_case{"-1", true, false, false},
                                         bool_case{"yes", true, false, true}));

// The name becomes part of the test's name, so it may hold only letters, digits and underscores.
// The next character is an int because the end-of-stream value does not fit into a char.
struct text_case {
    const char* name;
    std::string input;  // what follows the opening tag
    std::string expected;
    int next;  // the next character left in the stream
};

class xml_text_cases : public testing::TestWithParam<text_case> {};

TEST_P(xml_text_cases, decodes_the_value) {
    std::istringstream in(GetParam().input);
    // The old content shows that reading replaces the text and does not append to it.
    std::string text = "old";
    xml_read_text(in, text);
    EXPECT_EQ(text, GetParam().expected);
    // Reading up to the end sets state bits that would make peek report the end whatever is left,
    // so they are cleared first.
    in.clear();
    EXPECT_EQ(in.peek(), GetParam().next);
}

constexpr int end_of_stream = std::char_traits<char>::eof();

// The value ends at the next "<", which stays in the stream for the tag reader. Raw newlines are
// dropped because the writer adds them as layout; a real one arrives as an entity. Only the three
// entities the writer produces are decoded, with exact case and semicolon, and anything else after
// an ampersand is kept as text. In "&&lt;" the first ampersand stays and the second starts a new
// match, which gives "&<".
INSTANTIATE_TEST_SUITE_P(
    values, xml_text_cases,
    testing::Values(text_case{"plain", "\nplain\n</s>", "plain", '<'},
                    text_case{"blanks_kept", "\n  two  words  \n</s>", "  two  words  ", '<'},
                    text_case{"three_entities", "\na&lt;b&amp;c&#xA;d\n</s>", "a<b&c\nd", '<'},
                    text_case{"carriage_return_kept", "\ncr\r\n</s>", "cr\r", '<'},
                    text_case{"raw_newlines_dropped", "\nline1\nline2\n</s>", "line1line2", '<'},
                    text_case{"other_entity_kept", "\n&gt;&quot;\n</s>", "&gt;&quot;", '<'},
                    text_case{"lone_ampersand", "\n&\n</s>", "&", '<'},
                    text_case{"ampersand_between_blanks", "\nx & y\n</s>", "x & y", '<'},
                    text_case{"entity_without_semicolon", "\n&amp\n</s>", "&amp", '<'},
                    text_case{"entity_is_case_sensitive", "\n&#xa;\n</s>", "&#xa;", '<'},
                    text_case{"ampersand_before_entity", "\n&&lt;\n</s>", "&<", '<'},
                    text_case{"ampersand_before_tag", "\nab&</s>", "ab&", '<'},
                    text_case{"cut_entity_at_end", "\nend&am", "end&am", end_of_stream},
                    text_case{"empty_value", "\n\n</s>", "", '<'},
                    text_case{"greater_than_kept", "\n>\n</s>", ">", '<'}),
    [](const testing::TestParamInfo<text_case>& info) { return std::string(info.param.name); });

TEST(xml_text, every_byte_round_trips_through_writer_and_reader) {
    std::string all;
    // The zero byte is left out. Doubling the string below puts byte 255 directly before byte 1,
    // so the first and last bytes are also tested in the middle of a text.
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    all += all;
    std::ostringstream out;
    write_xml_tag(out, "s", all);
    std::istringstream in(out.str());
    std::string read;
    xml_tag_reader reader(in);
    reader.bind("s", read);
    reader.parse();
    EXPECT_EQ(read, all);
}

TEST(xml_tag_reader, read_token_returns_the_text_between_the_brackets) {
    std::istringstream in("junk <id> < a b ></id><abc");
    // Anything before "<" is passed over, and blanks inside the brackets belong to the token. A
    // tag cut off by the end of the stream gives what there is of it, and after that the result is
    // empty.
    xml_tag_reader reader(in);
    EXPECT_EQ(reader.read_token(), "id");
    EXPECT_EQ(reader.read_token(), " a b ");
    reader.skip_tag();
    EXPECT_EQ(reader.read_token(), "abc");
    EXPECT_EQ(reader.read_token(), "");
}

TEST(xml_tag_reader, parse_leaves_the_enclosing_closing_tag_in_the_stream) {
    std::istringstream in("<a>\n1\n</a>\n<b>\n2\n</b>\n</outer>\nafter");
    xml_tag_reader reader(in);
    int32_t a = 0;
    int32_t b = 0;
    reader.bind("a", a);
    reader.bind("b", b);
    // Parsing stops at a closing tag that belongs to none of its own elements and leaves it
    // unread, so the reader of the enclosing element can still find its end.
    reader.parse();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(reader.read_token(), "/outer");
}

TEST(xml_tag_reader, the_later_binding_of_a_tag_replaces_the_earlier) {
    std::istringstream in("<re>\n1\n</re>\n");
    bool flag = false;
    std::string text;
    {
        // No parse is called here, so the element is read when the reader goes out of scope. The
        // "1" would have set the flag if the first binding were still in place.
        xml_tag_reader reader(in);
        reader.bind("re", flag);
        reader.bind("re", text);
    }
    EXPECT_FALSE(flag);
    EXPECT_EQ(text, "1");
}

TEST(xml_tag_reader, handlers_still_bound_read_when_the_reader_goes) {
    std::istringstream in("<i>\n7\n</i>\n");
    // Declared outside the block on purpose: the reader writes to it in its destructor, so a bound
    // variable must live longer than the reader.
    int32_t value = 0;
    {
        xml_tag_reader reader(in);
        reader.bind("i", value);
        EXPECT_EQ(value, 0);
    }
    EXPECT_EQ(value, 7);
}

// Puts the inside text under the given number of unknown elements and a known number behind them.
// Whether that number is read tells if the skipping got past the nesting to the right place.
std::string nest_unknown(int levels, const std::string& inside) {
    std::string text = "<sample>\n";
    for (int i = 0; i < levels; ++i) text += "<u>\n";
    text += inside;
    for (int i = 0; i < levels; ++i) text += "</u>\n";
    return text + "<number>\n5\n</number>\n</sample>\n";
}

TEST(xml_tag_reader, nesting_within_the_bound_is_skipped) {
    std::istringstream in(nest_unknown(max_xml_depth - 2, "x\n"));
    sample read;
    ASSERT_TRUE(read_sample(in, read));
    EXPECT_EQ(read.number, 5);
    EXPECT_FALSE(in.fail());
}

TEST(xml_tag_reader, nesting_beyond_the_bound_stops_cleanly_with_a_log_line) {
    // The line is throttled, and the other readers that reach the bound log it too.
    test::expect_in_own_process([] {
        test::log_capture capture;
        // The nesting is far beyond the bound, so skipping it by unlimited recursion would risk
        // the stack.
        std::istringstream in(nest_unknown(100000, "x\n"));
        sample read;
        read.number = 1;
        read_sample(in, read);
        EXPECT_TRUE(in.fail());
        // The number stands behind the nesting, so it keeps its old value once the read has
        // stopped.
        EXPECT_EQ(read.number, 1);
        EXPECT_TRUE(capture.contains("nested deeper than", log_level_warning));
    });
}

TEST(xml_tag_reader, the_bound_holds_across_readers_of_nested_records) {
    std::string text;
    // Ten thousand elements are opened and none is closed. Each nested record is a level of known
    // elements, so skipping unknown ones plays no part; the bound must count levels across records
    // and not start again for each.
    for (int i = 0; i < 5000; ++i) text += "<sample>\n<nested>\n";
    std::istringstream in(text);
    sample read;
    read_sample(in, read);
    EXPECT_TRUE(in.fail());
    int depth = 0;
    // Follows the chain of records that were really created, which must not be longer than the
    // bound.
    for (const sample* level = &read; level->nested; level = level->nested.get()) ++depth;
    EXPECT_LE(depth, max_xml_depth);
}

struct raw_case {
    const char* name;
    std::string input;
    std::string expected;
    bool asserts;
};

class raw_value_cases : public testing::TestWithParam<raw_case> {};

TEST_P(raw_value_cases, reads_lines_up_to_the_close_tag) {
    test::log_capture capture;
    std::istringstream in(GetParam().input);
    // This reader returns the lines as they stand, without decoding entities. It drops the newline
    // after the opening tag and the one before the closing tag.
    EXPECT_EQ(string_utils::read_until_close_tag(in, "</value>"), GetParam().expected);
    EXPECT_EQ(capture.contains("Assertion: token == close_tag", log_level_error), GetParam().asserts);
}

INSTANTIATE_TEST_SUITE_P(
    values, raw_value_cases,
    testing::Values(raw_case{"three_lines", "\nl1\nl2\nl3\n</value>\nrest", "l1\nl2\nl3", false},
                    raw_case{"no_newline_after_tag", "one\n</value>\n", "one", false},
                    raw_case{"close_tag_alone", "\n</value>\n", "", false},
                    raw_case{"not_unescaped", "\na &lt; b\n</value>", "a &lt; b", false},
                    raw_case{"blank_lines_kept", "\n\nx\n\n</value>\n", "\nx\n", false},
                    raw_case{"missing_close_tag", "\na\nb", "a\nb", true},
                    raw_case{"empty_stream", "", "", true}),
    [](const testing::TestParamInfo<raw_case>& info) { return std::string(info.param.name); });

TEST(raw_value, the_stream_is_left_after_the_close_tag) {
    std::istringstream in("\nv\n</value>\nrest");
    // The result is not needed here; only the stream position after the call counts.
    string_utils::read_until_close_tag(in, "</value>");
    std::string rest;
    in >> rest;
    EXPECT_EQ(rest, "rest");
}


// A bounded random run over the readers: texts from peers must never crash them, make them
// recurse without bound or read past the end, and every record written must read back equal.
class xml_fuzz {
public:
    // A fixed seed makes the random sequence the same on each run with the same standard library,
    // so a failing input can be met again.
    explicit xml_fuzz(uint32_t seed) : random_(seed) {}

    // The depth limits the recursion: each nested record gets one less, so a depth of 4 gives a
    // chain of at most five records.
    sample random_sample(int depth) {
        sample record;
        record.number = pick<int32_t>();
        record.count = pick<uint32_t>();
        record.big = pick<int64_t>();
        // Dividing by a power of two is exact in a double, so the fraction holds no rounding error
        // of its own before it is written.
        record.ratio = static_cast<double>(pick<int32_t>()) / 64.0;
        record.flag = below(2) == 1;
        record.text = random_bytes(below(40));
        for (size_t n = below(4); n > 0; --n) record.list.push_back(pick<int32_t>());
        if (depth > 0 && below(2) == 1) record.nested = std::make_unique<sample>(random_sample(depth - 1));
        return record;
    }

    // Applies one to six random edits to its own copy of the text: overwrite a byte, insert a
    // token, erase up to 15 bytes, repeat a slice, insert unclosed nesting, or cut the text off.
    std::string mutate(std::string text) {
        // The tokens are pieces the readers react to, so edits hit tags and entities more often
        // than random bytes would. The long row of nines is too large for any 64-bit integer and
        // makes number reading overflow.
        static const std::string tokens[] = {"<", ">", "</", "&", "&lt;", "&amp;", "&#xA;", "\n", " ", "-",
                                             "9", "<sample>", "</sample>", "<nested>", "<kms>", "</kms>",
                                             "</cd>", "<u>", "<list>", "99999999999999999999"};
        for (size_t n = 1 + below(6); n > 0; --n) {
            // An earlier edit may have left the text empty, and a bound of zero is not allowed, so
            // the position is then 0. That is still valid for inserting, erasing and cutting.
            const size_t at = text.empty() ? 0 : below(text.size());
            switch (below(6)) {
                case 0:
                    // An empty string has no byte to overwrite, so this edit is then left out.
                    if (!text.empty()) text[at] = static_cast<char>(below(256));
                    break;
                case 1: text.insert(at, tokens[below(std::size(tokens))]); break;
                case 2: text.erase(at, below(16)); break;
                // The slice is copied out first, so inserting it into the same string is well
                // defined.
                case 3: text.insert(at, text.substr(at, below(64))); break;
                case 4: {
                    std::string nesting;
                    // Up to 399 openings without a closing tag, mixing skipped elements with
                    // nested records, so both ways of going deeper count against the same bound.
                    for (size_t k = below(400); k > 0; --k) nesting += below(2) ? "<u>\n" : "<nested>\n<sample>\n";
                    text.insert(at, nesting);
                    break;
                }
                default: text.resize(at); break;
            }
        }
        return text;
    }

    // Gives a number from 0 to bound - 1. The bound must be at least 1, since 0 would wrap to the
    // largest size_t and allow any number.
    size_t below(size_t bound) { return std::uniform_int_distribution<size_t>(0, bound - 1)(random_); }

private:
    template <typename type>
    type pick() {
        // Returns the smallest and the largest value in a quarter of the calls each, because a
        // uniform draw would hardly ever hit these limits. Otherwise it draws from the type's full
        // range, whose upper end is the distribution's default.
        switch (below(4)) {
            case 0: return std::numeric_limits<type>::min();
            case 1: return std::numeric_limits<type>::max();
            default: return std::uniform_int_distribution<type>(std::numeric_limits<type>::min())(random_);
        }
    }
    std::string random_bytes(size_t length) {
        std::string bytes;
        for (size_t i = 0; i < length; ++i) bytes += static_cast<char>(below(256));
        return bytes;
    }

    std::mt19937 random_;
};

// Counts the links between records and not the records, so a record without a nested one has depth
// 0.
int nesting_depth(const sample& record) {
    int depth = 0;
    for (const sample* level = &record; level->nested; level = level->nested.get()) ++depth;
    return depth;
}

// Reads records until one is refused; checks what every reader must hold on any input.
void read_everything(const std::string& text, bool with_asserting_readers) {
    std::istringstream in(text);
    for (int records = 0; records < 64; ++records) {
        // The position is taken only from a good stream, since tellg gives -1 on a failed one; the
        // -1 then switches off the comparison below.
        const std::streampos start = in.good() ? in.tellg() : std::streampos(-1);
        sample read;
        const bool found = read_sample(in, read);
        ASSERT_LE(nesting_depth(read), max_xml_depth);
        if (!found) {
            if (start != std::streampos(-1)) {
                ASSERT_EQ(in.tellg(), start) << "a refused record consumed input";
            }
            break;
        }
        // A record that was found but failed ends the loop, as nothing more can be read from the
        // stream.
        if (in.fail()) break;
        ASSERT_LE(in.tellg(), std::streampos(static_cast<std::streamoff>(text.size())));
    }

    std::istringstream values(text);
    std::string value;
    // The second pass calls the low-level functions in turn on the whole text, without bindings
    // and without regard to structure. The token limit ends the loop even if a call should make no
    // progress.
    xml_tag_reader reader(values);
    for (int tokens = 0; tokens < 4096 && values.good(); ++tokens) {
        reader.read_token();
        xml_read_text(values, value);
    }
    // On a text without its closing tag the raw reader logs an assertion, so the caller asks for
    // this part on only one text in 256, which keeps the log short.
    if (with_asserting_readers) {
        std::istringstream raw(text);
        string_utils::read_until_close_tag(raw, "</value>");
        std::istringstream kms(text);
        key_modifier_state state;
        read_key_modifier_state(kms, state);
    }
}

TEST(xml_fuzz, random_and_mutated_texts_read_clean_for_a_bounded_time) {
    const char* configured = std::getenv("KESTRIX_FUZZ_SECONDS");
    // The run time in seconds can be set through the environment and is 20 without it. Text that
    // is not a number counts as 0, and the loop then still runs once, because it checks the
    // deadline at its end.
    const auto budget = std::chrono::seconds(configured ? std::atoi(configured) : 20);
    const auto deadline = std::chrono::steady_clock::now() + budget;
    xml_fuzz fuzz(20261216);
    // The starting texts are a full record, skipped nesting, key modifier state and raw text, so
    // mutations start near the input each reader expects.
    std::vector<std::string> corpus = {sample_text, nest_unknown(3, "x\n"),
                                       "<kms>\n<kms>\n</cd> 0</ad> 1</sd> 0\n</kms>\n\n</kms>\n",
                                       "<value>\nl1\nl2\n</value>\n"};
    int64_t iterations = 0;
    do {
        // A random record reads back equal, also at seventeen digits.
        const sample written = fuzz.random_sample(4);
        std::ostringstream out;
        // The ratios need more than the default six digits to read back equal.
        out.precision(17);
        write_sample(out, written);
        std::istringstream in(out.str());
        sample read;
        ASSERT_TRUE(read_sample(in, read)) << out.str();
        ASSERT_EQ(read, written) << out.str();
        // Written records join the starting texts until there are 64, which bounds the memory.
        // Mutated texts are not added.
        if (corpus.size() < 64) corpus.push_back(out.str());

        const std::string mutated = fuzz.mutate(corpus[fuzz.below(corpus.size())]);
        read_everything(mutated, iterations % 256 == 0);
        // A failed ASSERT inside read_everything only returns from that function. Without this
        // check the loop would go on, and the input that caused the failure would not be shown.
        if (HasFatalFailure()) {
            ADD_FAILURE() << "input of iteration " << iterations << ":\n" << mutated;
            return;
        }
        ++iterations;
    } while (std::chrono::steady_clock::now() < deadline);
    EXPECT_GT(iterations, 0);
    std::cout << iterations << " texts read\n";
}

}  // namespace
}  // namespace kelm
