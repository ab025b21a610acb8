/*
 * Checks that a new node starts as kind 1 with its tag set and nothing else in it, and logs
 * nothing.
 */
#include "kelm/xml_stream.h"

#include <gtest/gtest.h>

#include "kelm/log.h"
#include "tests/support/test_support.h"

namespace kelm {
namespace {

TEST(xml_stream, a_new_node_is_of_kind_one_without_children_or_value) {
    test::log_capture capture;
    const xml_stream node("text_value");
    EXPECT_EQ(node.get_kind(), 1);
    EXPECT_EQ(node.get_tag(), "text_value");
    EXPECT_TRUE(node.get_value().empty());
    EXPECT_TRUE(node.get_children().empty());
    EXPECT_TRUE(capture.messages().empty());
}

// The empty tag gives one logged assertion but no exception, so a caller still gets a node whose
// value can be set.
TEST(xml_stream, an_empty_tag_is_reported_and_the_node_still_made) {
    test::log_capture capture;
    xml_stream node("");
    node.set_value("v");
    EXPECT_EQ(node.get_value(), "v");
    const auto errors = capture.texts(log_level_error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Assertion: !tag.empty()\nMsg: xml_stream::xml_stream : invalid tag"), std::string::npos);
}

}  // namespace
}  // namespace kelm
