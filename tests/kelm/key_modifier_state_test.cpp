/*
 * Writes the three modifier flags to string streams and reads them back, comparing exact text in
 * one direction and flag values in the other. The flags go in the order control, alt, shift, each
 * as a tag-like word followed by 0 or 1, between an opening and a closing word. The reader is also
 * given foreign, unknown and cut-off input, to fix what it leaves untouched and what it reports.
 */
#include "kelm/key_modifier_state.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "kelm/log.h"
#include "kelm/xml_tag_reader.h"
#include "kelm/xml_writer.h"
#include "tests/support/test_support.h"

namespace kelm {
namespace {

TEST(key_modifier_state, writes_the_golden_text) {
    std::ostringstream stream;
    write_key_modifier_state(stream, {true, false, true});
    EXPECT_EQ(stream.str(), "<kms>\n</cd> 1</ad> 0</sd> 1\n</kms>\n");
}

TEST(key_modifier_state, as_an_element_value_it_is_wrapped_in_its_own_tags) {
    std::ostringstream stream;
    const key_modifier_state state{false, true, false};
    write_xml_tag(stream, "kms", [&](std::ostream& out) { write_key_modifier_state(out, state); });
    // The outer pair of tags comes from `write_xml_tag` and the inner pair from the state itself,
    // so the reader has to consume both.
    EXPECT_EQ(stream.str(), "<kms>\n<kms>\n</cd> 0</ad> 1</sd> 0\n</kms>\n\n</kms>\n");

    // Read back inside a record, followed by another field.
    write_xml_tag(stream, "after", 4);
    std::istringstream in("<event>\n" + stream.str() + "</event>\n");
    // Starts as the exact opposite of `state`, so a flag that was not read would show.
    key_modifier_state read{true, false, true};
    int32_t after = 0;
    xml_tag_reader reader(in);
    ASSERT_TRUE(reader.read_element("event", [&](xml_tag_reader& r) {
        r.bind("kms", [&] { read_key_modifier_state(in, read); });
        r.bind("after", after);
    }));
    EXPECT_EQ(read, state);
    EXPECT_EQ(after, 4);
    EXPECT_FALSE(in.fail());
}

TEST(key_modifier_state, every_combination_round_trips) {
    // Bit 0 is control, bit 1 alt and bit 2 shift; 5, for example, gives control and shift.
    for (int bits = 0; bits < 8; ++bits) {
        const key_modifier_state written{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
        std::stringstream stream;
        write_key_modifier_state(stream, written);
        key_modifier_state read{!written.control, !written.alt, !written.shift};
        read_key_modifier_state(stream, read);
        EXPECT_EQ(read, written) << bits;
    }
}

TEST(key_modifier_state, another_word_leaves_state_and_position_alone) {
    std::istringstream in("  <other>\n</cd> 1\n");
    key_modifier_state state{false, true, false};
    read_key_modifier_state(in, state);
    EXPECT_EQ(state, (key_modifier_state{false, true, false}));
    // Even the leading spaces are given back, so another reader can try the same text.
    EXPECT_EQ(in.tellg(), std::streampos(0));
}

TEST(key_modifier_state, unknown_words_are_passed_over) {
    std::istringstream in("<kms>\n</xd> 1 </sd> 1\n</kms>\n");
    key_modifier_state state;
    read_key_modifier_state(in, state);
    EXPECT_EQ(state, (key_modifier_state{false, false, true}));
}

TEST(key_modifier_state, a_missing_end_is_reported_and_the_flags_read_are_kept) {
    test::log_capture capture;
    std::istringstream in("<kms>\n</cd> 1</ad> 1");
    key_modifier_state state;
    read_key_modifier_state(in, state);
    // Both flags before the cut survive, and shift keeps its default.
    EXPECT_EQ(state, (key_modifier_state{true, true, false}));
    EXPECT_TRUE(capture.contains("Assertion: token == \"</kms>\"", log_level_error));
}

}  // namespace
}  // namespace kelm
