/*
 * Checks the text form of an event in both directions. The writer is held to exact text, covering
 * escapes, number digits, lists and the frame around nested events. The reader is fed the writer's
 * output as well as a longer tag form, foreign text and overly deep nesting. Both work on standard
 * streams, so failure shows in the stream's state and formatting changes stay visible to the
 * caller. Most comparisons go through two small helpers that turn an event into text and back.
 */
#include "kelm/gl/ui/velg/event_xml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

namespace kelm::velg {
namespace {

std::string text_of(const event& e) {
    std::ostringstream stream;
    write_event_xml(stream, e);
    return stream.str();
}

// Reading starts from a default event, so a field absent from the text keeps its default. A failed
// read is not reported here; it shows up as fields that differ.
event read_back(const std::string& text) {
    std::istringstream stream(text);
    event e;
    read_event_xml(stream, e);
    return e;
}

// Compared character by character, so blank lines count: an empty string still takes a line
// between its tags. The modifier block is irregular, with a nested kms tag and flags that follow
// closing tags, and has to stay exactly so.
constexpr const char* default_event_text = R"(<velg_event_v2>
<type>
0
</type>
<id>
-1
</id>
<s_id>

</s_id>
<c_id>
-1
</c_id>
<cs_id>

</cs_id>
<v_type>
0
</v_type>
<d>
0
</d>
<i>
0
</i>
<b>
0
</b>
<s>

</s>
<eet>
0
</eet>
<ct>
0
</ct>
<re>
0
</re>
<nru>
0
</nru>
<ad>
-1
</ad>
<bd>
-1
</bd>
<cd>
-1
</cd>
<dd>
-1
</dd>
<sd>

</sd>
<et>
-1
</et>
<en>

</en>
<ms>
-1
</ms>
<kms>
<kms>
</cd> 0</ad> 0</sd> 0
</kms>

</kms>
<ne>
0
</ne>
</velg_event_v2>
)";

TEST(event_xml, default_event_golden_text) {
    EXPECT_EQ(text_of(event()), default_event_text);
}

// The element of a tag in a text, with its tag lines.
std::string element(const std::string& text, const std::string& tag) {
    // Finds the first match, which is the outer event's element as long as its tag is written
    // before any nested event. If the opening tag is missing, the second search starts at npos and
    // fails too, and the result is an empty string.
    const size_t start = text.find("<" + tag + ">\n");
    const std::string close = "</" + tag + ">\n";
    const size_t end = text.find(close, start);
    if (start == std::string::npos || end == std::string::npos) return {};
    return text.substr(start, end + close.size() - start);
}

TEST(event_xml, values_are_written_in_place) {
    event e(5, 7, 3);
    e.s_value = "a<b&c>d\ne";
    e.d_value = 0.1;
    e.a_data = 1.0 / 3.0;
    e.l_value = {4, -5};
    e.l_value_ids = {9};
    e.key_modifiers_state = {true, false, true};
    const std::string text = text_of(e);
    // The less-than sign, the ampersand and the line break are escaped, while the greater-than
    // sign stays as it is. Escaping the break keeps the value on a single line.
    EXPECT_EQ(element(text, "s"), "<s>\na&lt;b&amp;c>d&#xA;e\n</s>\n");
    EXPECT_EQ(element(text, "d"), "<d>\n0.1\n</d>\n");
    // Numbers come out with the digits they need: 0.1 stays short, and a third takes sixteen
    // digits instead of the six of a default stream.
    EXPECT_EQ(element(text, "ad"), "<ad>\n0.3333333333333333\n</ad>\n");
    // A list has no element of its own. Each entry gets a separate one, first the values and then
    // the ids, directly before the eet tag.
    EXPECT_NE(text.find("<lv>\n4\n</lv>\n<lv>\n-5\n</lv>\n<lvid>\n9\n</lvid>\n<eet>"), std::string::npos);
    EXPECT_NE(text.find("</cd> 1</ad> 0</sd> 1"), std::string::npos);
}

TEST(event_xml, nested_events_need_both_copies) {
    event only_undo(2, 1);
    only_undo.undo_event = std::make_unique<event>(2, 10);
    const std::string text = text_of(only_undo);
    EXPECT_EQ(text.find("<ue>"), std::string::npos);
    // The search starts at 1 to skip the outer event's own opening tag at position 0. Any further
    // match would be a nested event.
    EXPECT_EQ(text.find("<velg_event_v2>", 1), std::string::npos);
}

TEST(event_xml, two_nesting_levels_golden_frame) {
    event inner_undo(2, 11);
    event undo(2, 10);
    undo.undo_event = std::make_unique<event>(inner_undo);
    undo.redo_event = std::make_unique<event>(2, 12);
    event e(2, 1);
    e.undo_event = std::make_unique<event>(undo);
    e.redo_event = std::make_unique<event>(2, 20);
    const std::string text = text_of(e);

    size_t levels = 0;
    for (size_t at = text.find("<velg_event_v2>"); at != std::string::npos; at = text.find("<velg_event_v2>", at + 1))
        ++levels;
    EXPECT_EQ(levels, 5u);  // the event, its two copies and the two copies of its undo copy
    // A nested event sits between its tag lines, an empty line before the closing tag.
    EXPECT_NE(text.find("</ne>\n<ue>\n<velg_event_v2>\n<type>\n2\n</type>\n<id>\n10\n</id>"), std::string::npos);
    // The undo copy comes first and the redo copy follows at once, with nothing between the two
    // elements.
    EXPECT_NE(text.find("</velg_event_v2>\n\n</ue>\n<re>\n<velg_event_v2>\n<type>\n2\n</type>\n<id>\n20\n</id>"),
              std::string::npos);
    EXPECT_TRUE(text.ends_with("</velg_event_v2>\n\n</re>\n</velg_event_v2>\n"));
}

TEST(event_xml, writer_leaves_the_precision_at_six) {
    std::ostringstream stream;
    stream.precision(3);
    write_event_xml(stream, event());
    // The caller's precision of 3 is not restored, so code that writes to the same stream
    // afterwards formats its numbers with 6.
    EXPECT_EQ(stream.precision(), 6);
}

void expect_same(const event& a, const event& b) {
    // Comparing the texts takes in the nested events and also works for a NaN, which would be
    // unequal to itself as a number.
    EXPECT_EQ(text_of(a), text_of(b));
}

TEST(event_xml, round_trips) {
    event full(12, 42, 7);
    full.event_type = 12;
    full.event_name = "name with <angle> & \"quotes\"\nand a second line";
    full.string_id = "str";
    full.caller_id = 8;
    full.caller_string_id = "caller";
    full.b_value = true;
    full.s_value = "";
    full.l_value = {1, 2, 3};
    full.l_value_ids = {-4};
    full.external_trigger = true;
    full.remote_event = true;
    full.need_remote_update = true;
    full.a_data = 1e300;
    full.b_data = -2.5e-300;
    full.c_data = 1.0 / 3.0;
    full.d_data = 0.0;
    full.s_data = "  blanks kept  ";
    full.mouse_state = 3;
    full.key_modifiers_state = {false, true, true};
    full.network_event = true;
    full.undo_event = std::make_unique<event>(12, 42, 1.5);
    full.redo_event = std::make_unique<event>(12, 42, 2.5);
    full.redo_event->remote_event = true;
    full.undo_event->undo_event = std::make_unique<event>(1, 2);
    full.undo_event->redo_event = std::make_unique<event>(3, 4);

    const event back = read_back(text_of(full));
    expect_same(back, full);
    ASSERT_TRUE(back.redo_event);
    // The tag re occurs twice in the text, once around a plain flag and once around the redo
    // event. The reader must tell them apart by content, so the flag is checked on the outer event
    // and on its redo copy.
    EXPECT_TRUE(back.remote_event);
    EXPECT_TRUE(back.redo_event->remote_event);
    expect_same(read_back(text_of(event())), event());
}

TEST(event_xml, non_finite_numbers_read_back_with_every_later_field) {
    event e(4, 9, std::numeric_limits<double>::infinity());
    e.a_data = -std::numeric_limits<double>::infinity();
    e.b_data = std::numeric_limits<double>::quiet_NaN();
    e.event_name = "after the numbers";
    e.mouse_state = 2;
    // Standard stream extraction does not accept infinity or NaN and would fail the stream,
    // leaving later fields at their defaults. The name and the mouse state stand after the numbers
    // in the text and show that reading went on.
    const event back = read_back(text_of(e));
    EXPECT_EQ(back.d_value, e.d_value);
    EXPECT_EQ(back.a_data, e.a_data);
    EXPECT_TRUE(std::isnan(back.b_data));
    EXPECT_EQ(back.event_name, "after the numbers");
    EXPECT_EQ(back.mouse_state, 2);
    expect_same(back, e);
}

TEST(event_xml, reads_the_long_tag_form) {
    // In this form a value may share a line with its tags, one list element holds several numbers,
    // and an unknown tag is passed over without disturbing what follows. An undo event is taken
    // even without a redo event, although the writer puts out neither unless both exist.
    const event e = read_back(
        "<velg_event>\n<velg_type> 4 </velg_type>\n<velg_id> 17 </velg_id>\n"
        "<velg_s_value>\nfirst line\nsecond line\n</velg_s_value>\n"
        "<velg_l_value> 1 2 3 </velg_l_value>\n<velg_b_value> 1 </velg_b_value>\n"
        "<velg_d_value> 0.5 </velg_d_value>\n<velg_unknown> 9 </velg_unknown>\n"
        "<key_modifiers_state> <kms>\n</cd> 1</ad> 0</sd> 1\n</kms>\n </key_modifiers_state>\n"
        "<velg_undo_event> <velg_event> <velg_id> 3 </velg_id> </velg_event> </velg_undo_event>\n"
        "</velg_event>\n");
    EXPECT_EQ(e.type, 4);
    EXPECT_EQ(e.id, 17);
    EXPECT_EQ(e.s_value, "first line\nsecond line");
    EXPECT_EQ(e.l_value, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(e.b_value);
    EXPECT_EQ(e.d_value, 0.5);
    EXPECT_EQ(e.key_modifiers_state, (key_modifier_state{true, false, true}));
    ASSERT_TRUE(e.undo_event);
    EXPECT_EQ(e.undo_event->id, 3);
}

TEST(event_xml, other_text_is_put_back_and_leaves_the_event_alone) {
    std::istringstream stream("<something_else>\n1\n</something_else>\n");
    event e(3, 9);
    read_event_xml(stream, e);
    EXPECT_EQ(e.id, 9);
    // Position 0 means that the reader gave back everything it had looked at, so the caller can
    // try another format on the same stream.
    EXPECT_EQ(stream.tellg(), 0);
}

TEST(event_xml, nesting_beyond_the_limit_stops_reading) {
    std::string text;
    for (int level = 0; level < 1000; ++level) text += "<velg_event_v2>\n<ue>\n";
    std::istringstream stream(text);
    event e;
    read_event_xml(stream, e);
    // The reader cannot return an error, so the caller has to look at the stream's state to learn
    // that the event is incomplete.
    EXPECT_TRUE(stream.fail());
}

TEST(event_xml, pairs_write_non_finite_values_as_zero) {
    std::ostringstream stream;
    write_pair(stream, 1.5, std::numeric_limits<double>::quiet_NaN());
    stream << '|';
    write_pair(stream, -std::numeric_limits<double>::infinity(), 2);
    // NaN and both infinities become 0 here, unlike in an event, where they survive the round
    // trip. The finite partner is unaffected: 1.5 with NaN gives "1.5 0".
    EXPECT_EQ(stream.str(), "1.5 0|0 2");
}

}  // namespace
}  // namespace kelm::velg
