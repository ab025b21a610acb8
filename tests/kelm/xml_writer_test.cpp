/*
 * Checks, character for character, the text that write_xml_tag and write_xml_escaped put on a
 * stream. Most checks are rows of a table: a row carries a callback that writes to a stream and
 * the full text expected there, and one parameterised test body compares the two. The plain tests
 * after the table cover what the rows leave out: that the tag writer hands back its stream, and
 * escaping without a tag around it.
 */
#include "kelm/xml_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

namespace kelm {
namespace {

// expected is everything the stream must hold after write, the last newline included. name ends up
// in the test's name, so it has to be unique in the table and made of letters, digits and
// underscores.
struct written_case {
    const char* name;
    std::function<void(std::ostream&)> write;
    std::string expected;
};

class xml_writer_cases : public testing::TestWithParam<written_case> {};

// The stream is new for each row, so a precision set by one row can't change how another row's
// doubles look.
TEST_P(xml_writer_cases, writes_the_exact_text) {
    std::ostringstream stream;
    GetParam().write(stream);
    EXPECT_EQ(stream.str(), GetParam().expected);
}

// The lambda at the end names each instance after its row, so a failure reads
// value_kinds/xml_writer_cases.writes_the_exact_text/negative_int instead of ending in an index.
INSTANTIATE_TEST_SUITE_P(
    value_kinds, xml_writer_cases,
    testing::Values(
        written_case{"int", [](std::ostream& s) { write_xml_tag(s, "id", 42); }, "<id>\n42\n</id>\n"},
        written_case{"negative_int", [](std::ostream& s) { write_xml_tag(s, "id", -7); }, "<id>\n-7\n</id>\n"},
        written_case{"unsigned", [](std::ostream& s) { write_xml_tag(s, "u", 4294967295u); },
                     "<u>\n4294967295\n</u>\n"},
        written_case{"int64", [](std::ostream& s) { write_xml_tag(s, "t", int64_t{-9000000000}); },
                     "<t>\n-9000000000\n</t>\n"},
        written_case{"double_six_digits", [](std::ostream& s) { write_xml_tag(s, "d", 3.14159265358979); },
                     "<d>\n3.14159\n</d>\n"},
        written_case{"double_general_notation", [](std::ostream& s) { write_xml_tag(s, "d", 1.5e20); },
                     "<d>\n1.5e+20\n</d>\n"},
        written_case{"double_at_callers_precision",
                     [](std::ostream& s) {
                         // Doubles follow the stream's own precision: at the default of 6, pi is
                         // cut to 3.14159, while 16 keeps sixteen digits of one third.
                         s.precision(16);
                         write_xml_tag(s, "d", 1.0 / 3);
                     },
                     "<d>\n0.3333333333333333\n</d>\n"},
        written_case{"bool_true", [](std::ostream& s) { write_xml_tag(s, "b", true); }, "<b>\n1\n</b>\n"},
        written_case{"bool_false", [](std::ostream& s) { write_xml_tag(s, "b", false); }, "<b>\n0\n</b>\n"},
        written_case{"text_literal_is_text_not_bool", [](std::ostream& s) { write_xml_tag(s, "s", "abc"); },
                     "<s>\nabc\n</s>\n"},
        written_case{"text_escaped", [](std::ostream& s) { write_xml_tag(s, "s", std::string("a<b & c\nd")); },
                     "<s>\na&lt;b &amp; c&#xA;d\n</s>\n"},
        written_case{"text_other_bytes_unchanged",
                     [](std::ostream& s) { write_xml_tag(s, "s", std::string(" >\"'\r\xC3\xA9 ")); },
                     "<s>\n >\"'\r\xC3\xA9 \n</s>\n"},
        written_case{"text_entities_escaped_again", [](std::ostream& s) { write_xml_tag(s, "s", "&lt;"); },
                     "<s>\n&amp;lt;\n</s>\n"},
        written_case{"empty_text", [](std::ostream& s) { write_xml_tag(s, "s", ""); }, "<s>\n\n</s>\n"},
        written_case{"list_one_element_per_entry",
                     [](std::ostream& s) { write_xml_tag(s, "lv", std::vector<int32_t>{3, -1}); },
                     "<lv>\n3\n</lv>\n<lv>\n-1\n</lv>\n"},
        written_case{"empty_list", [](std::ostream& s) { write_xml_tag(s, "lv", std::vector<int32_t>{}); }, ""},
        written_case{"nested_record_followed_by_empty_line",
                     [](std::ostream& s) {
                         // A callable value writes the element's content itself. The record
                         // already ends in a newline and the tag adds another after the value,
                         // hence the empty line before the closing tag.
                         write_xml_tag(s, "ue", [](std::ostream& inner) {
                             inner << "<rec>\n";
                             write_xml_tag(inner, "i", 1);
                             inner << "</rec>\n";
                         });
                     },
                     "<ue>\n<rec>\n<i>\n1\n</i>\n</rec>\n\n</ue>\n"}),
    [](const testing::TestParamInfo<written_case>& info) { return std::string(info.param.name); });

// The inner call's result is the outer call's stream, so element a is complete before b begins,
// and "end" lands right after the last newline.
TEST(xml_writer, writers_return_their_stream_for_chaining) {
    std::ostringstream stream;
    write_xml_tag(write_xml_tag(stream, "a", 1), "b", true) << "end";
    EXPECT_EQ(stream.str(), "<a>\n1\n</a>\n<b>\n1\n</b>\nend");
}

// Special characters are replaced one by one, so a doubled one gives two entities. No newline
// follows the value here: that one comes from the tag writer.
TEST(xml_writer, escaped_value_never_holds_a_tag_start_or_newline) {
    std::ostringstream stream;
    write_xml_escaped(stream, "<<\n\n&&");
    EXPECT_EQ(stream.str(), "&lt;&lt;&#xA;&#xA;&amp;&amp;");
}

}  // namespace
}  // namespace kelm
