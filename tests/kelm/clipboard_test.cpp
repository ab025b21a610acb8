/*
 * Checks how text passes between the program's own clipboard and the system one. Two helpers open
 * a platform session of their own to stand for another program, so a test can write on one side
 * and read on the other. The clipboard tests share one instance and one system clipboard, so each
 * first sets the state it relies on.
 */
#include "kelm/clipboard.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "kelm/platform/clipboard.h"

namespace kelm {
namespace {

// Another program's side of the system clipboard.
std::optional<std::string> other_program_reads() {
    platform::clipboard_session session;
    // ASSERT_TRUE cannot stand here: it returns without a value, and this function has one to
    // return.
    EXPECT_TRUE(session.is_open());
    return session.get_text();
}

void other_program_copies(const std::string& text) {
    platform::clipboard_session session;
    ASSERT_TRUE(session.is_open());
    session.empty();
    session.set_text(text);
}

TEST(clipboard_item, a_text_item_holds_one_text_value_node) {
    const clipboard_item item = make_text_item("a <b>\nc");
    EXPECT_EQ(item.get_type(), "text_type");
    ASSERT_TRUE(item.get_content());
    EXPECT_EQ(item.get_content()->get_tag(), "text_value");
    EXPECT_EQ(item.get_content()->get_value(), "a <b>\nc");
    EXPECT_EQ(get_text(item), "a <b>\nc");
}

TEST(clipboard_item, new_items_take_consecutive_ids_and_copies_keep_theirs) {
    const clipboard_item first = make_text_item("1");
    const clipboard_item second = make_text_item("2");
    // Ids come from one running counter, so no item may be created between these two. If first is
    // 5, second is 6, the copy below stays 6 and the next new item gets 7.
    EXPECT_EQ(second.get_id(), first.get_id() + 1);
    const clipboard_item copy = second;
    EXPECT_EQ(copy.get_id(), second.get_id());
    EXPECT_EQ(clipboard_item().get_id(), second.get_id() + 1);
}

TEST(clipboard_item, only_text_items_have_text) {
    EXPECT_EQ(get_text(clipboard_item()), "");
    auto node = std::make_shared<xml_stream>("text_value");
    node->set_value("hidden");
    // Text needs both the type text_type and a node tagged text_value; each case from here on
    // lacks one of them.
    EXPECT_EQ(get_text(clipboard_item("picture_type", node)), "");
    auto other_tag = std::make_shared<xml_stream>("other");
    other_tag->set_value("hidden");
    EXPECT_EQ(get_text(clipboard_item("text_type", other_tag)), "");
    EXPECT_EQ(get_text(clipboard_item("text_type", nullptr)), "");
}

TEST(clipboard, text_copied_here_pastes_in_other_programs) {
    const clipboard_item item = make_text_item("copied here");
    clipboard::instance().set(item);
    EXPECT_EQ(clipboard::instance().get_current_item().get_id(), item.get_id());
    EXPECT_EQ(other_program_reads(), "copied here");
}

TEST(clipboard, text_copied_elsewhere_pastes_here_cut_at_a_zero_byte) {
    // The length 12 is 5 + 1 + 6; without it the string would end at the zero byte.
    other_program_copies(std::string("first\0second", 12));
    clipboard_item pasted = make_text_item("before");
    clipboard::instance().get(pasted);
    EXPECT_EQ(pasted.get_type(), "text_type");
    EXPECT_EQ(get_text(pasted), "first");
}

TEST(clipboard, items_without_text_leave_the_system_clipboard_empty) {
    for (const clipboard_item& item : {make_text_item(""), clipboard_item("picture_type", nullptr)}) {
        // Something must be there beforehand, or an empty result would not show that set cleared
        // it.
        other_program_copies("stale");
        clipboard::instance().set(item);
        EXPECT_EQ(clipboard::instance().get_current_item().get_id(), item.get_id());
        EXPECT_EQ(other_program_reads(), std::nullopt);
    }
}

TEST(clipboard, without_system_text_the_item_is_unchanged) {
    clipboard::instance().set(clipboard_item());
    clipboard_item item = make_text_item("mine");
    const int32_t id = item.get_id();
    clipboard::instance().get(item);
    EXPECT_EQ(item.get_id(), id);
    EXPECT_EQ(get_text(item), "mine");
}

TEST(clipboard, while_another_program_holds_the_clipboard_the_last_copy_pastes) {
    clipboard::instance().set(make_text_item("last copied here"));
    // The session stays open to the end of the test, so the calls below meet a clipboard that is
    // in use.
    platform::clipboard_session held_elsewhere;
    ASSERT_TRUE(held_elsewhere.is_open());
    held_elsewhere.set_text("theirs");

    // The current item is passed as its own target, so it must neither lose its text nor take
    // "theirs".
    clipboard::instance().get(clipboard::instance().get_current_item());
    EXPECT_EQ(get_text(clipboard::instance().get_current_item()), "last copied here");

    // A copy while it is held only changes the current item.
    clipboard::instance().set(make_text_item("newer"));
    EXPECT_EQ(get_text(clipboard::instance().get_current_item()), "newer");
    EXPECT_EQ(held_elsewhere.get_text(), "theirs");
}

}  // namespace
}  // namespace kelm
