// Editing a label in place: every caret, selection and deletion key with and without a
// selection, the field jumps of the number-pair and time-code modes, commit and cancel, typed
// characters, and the acceptance rules of the text modes, a broken pattern included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelm/gl/ui/velg/label.h"
#include "kelm/log_manager.h"
#include "kelm/platform/window_messages.h"
#include "tests/kelm/gl/ui/velg/velg_fixture.h"

namespace kelm::velg::test {
namespace {

using platform::vk_back;
using platform::vk_delete;
using platform::vk_down;
using platform::vk_end;
using platform::vk_escape;
using platform::vk_f5;
using platform::vk_home;
using platform::vk_left;
using platform::vk_return;
using platform::vk_right;
using platform::vk_space;
using platform::vk_tab;
using platform::vk_up;

// What is held during one key: {true} is ctrl alone and {false, true} is shift alone. Alt is not
// part of it; key() reports it as up.
struct chord {
    bool ctrl = false;
    bool shift = false;
};

class label_editing_test : public velg_test {
protected:
    void SetUp() override {
        velg_test::SetUp();
        ui().set_event_callback([this](event& e) { events.push_back(e); });
    }
    // An editable label being edited in the mode, its first key already pressed.
    std::unique_ptr<label> editing(const std::string& text, int mode) {
        auto made = std::make_unique<label>(text, 7);
        made->set_size(400, 100);
        // The mode has to be set before the edit starts, because it decides what is selected on
        // entry: the whole text, or only the first number in mode 4.
        made->set_text_mode(mode);
        made->set_editable(true);
        // No key event has been sent at this point. A test that types with char_event has to call
        // key() first, or its character is refused; insert_text needs no such key.
        made->set_edit_mode(true);
        return made;
    }
    bool key(label& target, int virtual_key, chord held = {}) {
        // Replaces the modifiers on each call and leaves them set afterwards. A test that needs
        // others for a char_event has to set them after this call.
        metrics_->set_modifier_keys({held.ctrl, false, held.shift});
        // key_event takes the state by reference, so each call gets a variable of its own that
        // starts as a fresh press.
        int state = key_state_pressed;
        return target.key_event(virtual_key, state);
    }
    std::vector<event> text_events() {
        // Delivers what is still pending, so that a change made just before is in the list. The
        // events are not cleared, so a later call returns the earlier ones again.
        ui().process_events();
        std::vector<event> found;
        for (const event& e : events)
            if (e.event_type == event_kind::text_changed) found.push_back(e);
        return found;
    }

    std::vector<event> events;
};

struct key_case {
    int mode;
    const char* text;
    // Byte offsets into the text. Equal values mean no selection, and an anchor greater than the
    // caret means a selection made backwards.
    int anchor, caret;
    int key;
    chord held;
    const char* result;
    int result_anchor, result_caret;
    // What key_event has to return. False lets the key go on to others, as Home does with the
    // caret already at the start, while Left there is still taken.
    bool handled;
};

TEST_F(label_editing_test, editing_keys_move_the_caret_select_and_erase) {
    const key_case cases[] = {
        // No selection.
        {0, "abc", 1, 1, vk_delete, {}, "ac", 1, 1, true},
        {0, "abc", 3, 3, vk_delete, {}, "abc", 3, 3, true},
        {0, "abc", 2, 2, vk_back, {}, "ac", 1, 1, true},
        {0, "abc", 0, 0, vk_back, {}, "abc", 0, 0, true},
        {0, "C:\\data\\file", 9, 9, vk_back, {true}, "C:\\data", 7, 7, true},
        {0, "word", 2, 2, vk_back, {true}, "", 0, 0, true},
        {0, "abc", 0, 0, vk_home, {}, "abc", 0, 0, false},
        {0, "abc", 2, 2, vk_home, {}, "abc", 0, 0, true},
        {0, "abc", 2, 2, vk_up, {false, true}, "abc", 2, 0, true},
        {0, "abc", 3, 3, vk_end, {}, "abc", 3, 3, false},
        {0, "abc", 1, 1, vk_down, {}, "abc", 3, 3, true},
        {0, "ab cd", 4, 4, vk_left, {}, "ab cd", 3, 3, true},
        {0, "ab cd", 0, 0, vk_left, {}, "ab cd", 0, 0, true},
        {0, "ab cd", 5, 5, vk_left, {true}, "ab cd", 3, 3, true},
        {0, "ab cd", 3, 3, vk_left, {true}, "ab cd", 2, 2, true},
        {0, "ab cd", 0, 0, vk_right, {true}, "ab cd", 2, 2, true},
        {0, "ab cd", 2, 2, vk_right, {true}, "ab cd", 3, 3, true},
        {0, "ab cd", 3, 3, vk_right, {true}, "ab cd", 5, 5, true},
        {0, "ab cd", 5, 5, vk_right, {}, "ab cd", 5, 5, true},
        {0, "ab cd", 1, 1, vk_right, {false, true}, "ab cd", 1, 2, true},
        {0, "abc", 1, 1, vk_tab, {}, "abc", 1, 1, true},
        // With a selection.
        {0, "abcd", 1, 3, vk_delete, {}, "ad", 1, 1, true},
        {0, "abcd", 3, 1, vk_back, {}, "ad", 1, 1, true},
        {0, "abcd", 3, 1, vk_left, {}, "abcd", 1, 1, true},
        {0, "abcd", 3, 1, vk_right, {}, "abcd", 3, 3, true},
        {0, "abcd", 1, 3, vk_left, {false, true}, "abcd", 1, 2, true},
        {0, "abcd", 1, 3, vk_home, {false, true}, "abcd", 0, 3, true},
        {0, "abcd", 3, 1, vk_home, {false, true}, "abcd", 3, 0, true},
        {0, "abcd", 3, 1, vk_end, {false, true}, "abcd", 4, 1, true},
        {0, "abcd", 1, 3, vk_end, {}, "abcd", 4, 4, true},
        {0, "abcd", 1, 3, vk_up, {}, "abcd", 1, 1, true},
        {0, "abcd", 1, 3, vk_down, {}, "abcd", 3, 3, true},
        {0, "abcd", 1, 3, vk_space, {}, "abcd", 1, 3, true},
        // Number pairs: two fields around the first blank.
        {4, "12 34", 0, 2, vk_tab, {}, "12 34", 3, 5, true},
        {4, "12 34", 3, 5, vk_tab, {false, true}, "12 34", 0, 2, true},
        {4, "1234", 2, 2, vk_tab, {}, "1234", 0, 4, true},
        {4, "12 34", 3, 3, vk_back, {}, "12 34", 3, 3, true},
        {4, "12 34", 2, 2, vk_delete, {}, "12 34", 2, 2, true},
        {4, "12 34", 1, 1, vk_space, {}, "12 34", 3, 5, true},
        {4, "12 34", 4, 4, vk_space, {}, "12 34", 4, 4, true},
        // Time codes: fields between colons, round the ends.
        {6, "01:02:03:04", 4, 4, vk_tab, {}, "01:02:03:04", 6, 8, true},
        {6, "01:02:03:04", 4, 4, vk_tab, {false, true}, "01:02:03:04", 0, 2, true},
        {6, "01:02:03:04", 10, 10, vk_tab, {}, "01:02:03:04", 0, 2, true},
        {6, "01:02:03:04", 1, 1, vk_tab, {false, true}, "01:02:03:04", 9, 11, true},
        {6, "01:02:03:04", 10, 10, vk_left, {true}, "01:02:03:04", 9, 9, true},
        // Several lines: the selection runs from line 0 column 5 to line 2 column 3.
        {2, "abcde\nfg\nhij", 5, 12, vk_left, {}, "abcde\nfg\nhij", 5, 5, true},
        {2, "abcde\nfg\nhij", 5, 12, vk_right, {}, "abcde\nfg\nhij", 12, 12, true},
        {2, "abcde\nfg\nhij", 5, 12, vk_up, {false, true}, "abcde\nfg\nhij", 5, 8, true},
        {2, "abcde\nfg\nhij", 12, 5, vk_down, {false, true}, "abcde\nfg\nhij", 12, 8, true},
        {2, "abcde\nfg\nhij", 6, 6, vk_left, {}, "abcde\nfg\nhij", 5, 5, true},
        {2, "abcde\nfg\nhij", 5, 5, vk_right, {}, "abcde\nfg\nhij", 6, 6, true},
        // Characters of several bytes are stepped over and erased whole (é is two bytes, € three).
        {0, "a\u00e9b", 3, 3, vk_left, {}, "a\u00e9b", 1, 1, true},
        {0, "a\u00e9b", 1, 1, vk_right, {false, true}, "a\u00e9b", 1, 3, true},
        {0, "a\u20acb", 4, 4, vk_back, {}, "ab", 1, 1, true},
        {0, "a\u20acb", 1, 1, vk_delete, {}, "ab", 1, 1, true},
        {2, "x\u00e9\u00e9\n\u00e9y", 0, 8, vk_up, {false, true}, "x\u00e9\u00e9\n\u00e9y", 0, 1, true},
    };
    for (const key_case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " key " + std::to_string(c.key));
        // Each row gets its own label, since keys change both text and selection. The selection
        // made on entering the edit is then replaced by that of the row.
        auto edited = editing(c.text, c.mode);
        edited->set_selection(c.anchor, c.caret);
        EXPECT_EQ(key(*edited, c.key, c.held), c.handled);
        EXPECT_EQ(edited->get_label(), c.result);
        EXPECT_EQ(edited->get_anchor(), c.result_anchor);
        EXPECT_EQ(edited->get_caret(), c.result_caret);
    }
}

TEST_F(label_editing_test, an_edit_selects_everything_or_the_first_number_of_a_pair) {
    EXPECT_EQ(editing("hello", 0)->get_caret(), 5);
    auto pair = editing("12 34", 4);
    EXPECT_EQ(pair->get_anchor(), 0);
    // Only "12" is selected, up to the blank at offset 2, so typing replaces the first number and
    // leaves the second.
    EXPECT_EQ(pair->get_caret(), 2);
}

TEST_F(label_editing_test, enter_commits_escape_cancels_and_both_send_one_text_event) {
    auto committed = editing("old", 0);
    // This key types nothing by itself; it lets the label accept characters. The n then replaces
    // the whole text, which was selected when the edit began.
    key(*committed, 'N');
    committed->char_event('n');
    EXPECT_TRUE(key(*committed, vk_return));
    EXPECT_FALSE(committed->is_editing());
    auto cancelled = editing("kept", 0);
    key(*cancelled, 'N');
    cancelled->char_event('n');
    EXPECT_TRUE(key(*cancelled, vk_escape));
    EXPECT_EQ(cancelled->get_label(), "kept");
    const std::vector<event> sent = text_events();
    ASSERT_EQ(sent.size(), 2u);
    // A commit carries the new text in s_value and the one before the edit in s_data. A cancel
    // sends the restored text and an empty s_data.
    EXPECT_EQ(sent[0].s_value, "n");
    EXPECT_EQ(sent[0].s_data, "old");
    EXPECT_EQ(sent[1].s_value, "kept");
    EXPECT_EQ(sent[1].s_data, "");
}

TEST_F(label_editing_test, ctrl_enter_breaks_a_line_only_in_the_multi_line_modes) {
    auto lines = editing("ab", 2);
    lines->set_selection(1, 1);
    key(*lines, vk_return, {true});
    EXPECT_EQ(lines->get_label(), "a\nb");
    EXPECT_TRUE(lines->is_editing());
    auto single = editing("ab", 0);
    // In a single-line mode Ctrl+Enter acts as Enter does and ends the edit.
    key(*single, vk_return, {true});
    EXPECT_FALSE(single->is_editing());
}

TEST_F(label_editing_test, the_key_that_started_an_edit_types_nothing_until_the_next_key) {
    auto edited = editing("ab", 0);
    EXPECT_FALSE(edited->char_event('x'));
    EXPECT_EQ(edited->get_label(), "ab");
    // Any key event after the start opens the label for characters. The y then replaces "ab",
    // which is still selected.
    key(*edited, 'Y');
    EXPECT_TRUE(edited->char_event('y'));
    EXPECT_EQ(edited->get_label(), "y");
}

TEST_F(label_editing_test, commands_and_control_characters_are_swallowed_and_altgr_types) {
    auto edited = editing("", 0);
    // F5 is not a key the label keeps, yet it is enough to let characters in. Without it the calls
    // below would return false for another reason than the one tested.
    key(*edited, vk_f5);
    metrics_->set_modifier_keys({true, false, false});
    EXPECT_TRUE(edited->char_event('c'));
    metrics_->set_modifier_keys({false, true, false});
    EXPECT_TRUE(edited->char_event('a'));
    metrics_->set_modifier_keys({false, false, false});
    EXPECT_TRUE(edited->char_event('\t'));
    EXPECT_EQ(edited->get_label(), "");
    // Ctrl and alt together are how AltGr arrives, so the character is typed, although each of the
    // two alone has it swallowed.
    metrics_->set_modifier_keys({true, true, false});
    EXPECT_TRUE(edited->char_event('@'));
    EXPECT_EQ(edited->get_label(), "@");
}

TEST_F(label_editing_test, the_bytes_of_a_character_beyond_ascii_go_in_together) {
    struct typing_case {
        const char* bytes;  // one char_event each
        const char* result;
        size_t changes;  // text events of a search field: one a character
    };
    const typing_case cases[] = {
        {"\u00e9", "\u00e9", 1},
        {"\u20ac\U0001F600", "\u20ac\U0001F600", 2},
        {"\xA9", "", 0},                   // continues nothing
        {"\xC3" "a", "a", 1},              // cut short by a character of its own
        {"\xE2\x82\u00e9", "\u00e9", 1},  // cut short by the start of another
        {"\xFF\xC0\xAF", "", 0},           // bytes that UTF-8 never uses
    };
    for (const typing_case& c : cases) {
        SCOPED_TRACE(c.bytes);
        auto edited = editing("", text_mode_search);
        key(*edited, 0xDF);
        // Clears away what entering the edit and the first key may have sent, so that only the
        // changes made by the bytes are counted.
        ui().process_events();
        events.clear();
        // Each byte counts as taken, including one that is only waiting and one that is dropped;
        // none of them goes on to a parent.
        for (const char* byte = c.bytes; *byte; ++byte) EXPECT_TRUE(edited->char_event(*byte));
        EXPECT_EQ(edited->get_label(), c.result);
        EXPECT_EQ(edited->get_caret(), static_cast<int>(std::string(c.result).size()));
        EXPECT_EQ(text_events().size(), c.changes);
    }
}

TEST_F(label_editing_test, printable_keys_stay_with_the_label_and_others_pass_on) {
    auto edited = editing("ab", 0);
    // While the label is being edited it claims the keys that type something, so they do not reach
    // a binding further up. The idle label below lets the same key through.
    EXPECT_TRUE(key(*edited, 'Q'));
    EXPECT_TRUE(key(*edited, 190));
    EXPECT_FALSE(key(*edited, vk_f5));
    label idle("idle", 8);
    EXPECT_FALSE(key(idle, 'Q'));
}

TEST_F(label_editing_test, ctrl_a_selects_everything_and_a_binding_of_the_label_wins) {
    auto edited = editing("abc", 0);
    edited->set_selection(1, 1);
    key(*edited, 'A', {true});
    EXPECT_EQ(edited->get_anchor(), 0);
    EXPECT_EQ(edited->get_caret(), 3);
    // The whole text is still selected, so Delete would empty the label. That it stays "abc" shows
    // the binding was asked before the editing keys.
    edited->add_key_binding(key_binding::make(vk_delete, {}, 99, "delete"));
    EXPECT_TRUE(key(*edited, vk_delete));
    EXPECT_EQ(edited->get_label(), "abc");
}

TEST_F(label_editing_test, each_erase_in_mode_one_reports_the_text) {
    auto edited = editing("abc", 1);
    edited->set_selection(3, 3);
    key(*edited, vk_back);
    key(*edited, vk_back);
    key(*edited, vk_delete);  // at the end: nothing erased, nothing sent
    const std::vector<event> sent = text_events();
    // Two Backspaces take "abc" to "ab" and then "a", with one event each.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].s_value, "a");
}

TEST_F(label_editing_test, losing_the_focus_commits_the_edit) {
    auto edited = editing("abc", 0);
    ui().set_focus(edited.get());
    ui().set_focus(nullptr);
    EXPECT_FALSE(edited->is_editing());
    // The event is sent although the text is the same as before the edit.
    EXPECT_EQ(text_events().size(), 1u);
}

struct insert_case {
    int mode;
    const char* text;
    int anchor, caret;
    const char* typed;
    const char* result;
};

TEST_F(label_editing_test, insertions_keep_to_the_rules_of_the_text_mode) {
    // In mode 3 a comma turns into a point, a second point is refused and a minus is taken only in
    // front. Mode 4 allows one blank, mode 6 turns a point into a colon and refuses a fourth one.
    // Mode 0 makes a blank of a line break that mode 2 keeps. In the last row an empty insertion
    // leaves the selected text alone instead of erasing it.
    const insert_case cases[] = {
        {3, "12", 0, 2, "5", "5"},          {3, "12", 0, 2, "a", "12"},
        {3, "12", 2, 2, ",", "12."},        {3, "1.2", 3, 3, ".", "1.2"},
        {3, "", 0, 0, "-", "-"},            {3, "1", 1, 1, "-", "1"},
        {4, "12", 2, 2, " ", "12 "},        {4, "12 ", 3, 3, "34", "12 34"},
        {4, "12 34", 5, 5, " ", "12 34"},   {6, "01", 2, 2, ".", "01:"},
        {6, "01:02:03", 8, 8, ":04", "01:02:03:04"}, {6, "01:02:03:04", 11, 11, ":", "01:02:03:04"},
        {6, "", 0, 0, "+10", "+10"},        {6, "", 0, 0, "a", ""},
        {0, "ab", 1, 1, "x\ny", "ax yb"},   {2, "ab", 1, 1, "x\ny", "ax\nyb"},
        {9, "ab", 1, 1, "x", "ab"},         {0, "ab", 0, 2, "", "ab"},
    };
    for (const insert_case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " + " + c.typed);
        auto edited = editing(c.text, c.mode);
        edited->set_selection(c.anchor, c.caret);
        edited->insert_text(c.typed);
        EXPECT_EQ(edited->get_label(), c.result);
    }
}

TEST_F(label_editing_test, a_refused_insertion_keeps_the_selection_and_an_accepted_one_moves_the_caret) {
    auto edited = editing("12", 3);
    // The refused letter must not cost the user the selected "12": the check comes before anything
    // is erased. The accepted 77 then replaces it, and both ends stand at 2 behind it.
    edited->insert_text("a");
    EXPECT_EQ(edited->get_anchor(), 0);
    EXPECT_EQ(edited->get_caret(), 2);
    edited->insert_text("77");
    EXPECT_EQ(edited->get_anchor(), 2);
    EXPECT_EQ(edited->get_caret(), 2);
}

TEST_F(label_editing_test, a_signed_time_code_counts_from_the_text_before_the_edit) {
    auto edited = editing("00:00:01:00", 6);
    key(*edited, vk_delete);
    edited->insert_text("+10");
    // The entry is worked out when the edit ends: +10 is added to the last field of the earlier
    // 00:00:01:00. Without a sign the digits fill the fields from the right, so 12310 becomes 10,
    // 23 and 1, that is 00:01:23:10.
    edited->set_edit_mode(false);
    EXPECT_EQ(edited->get_label(), "00:00:01:10");
    auto plain = editing("00:00:01:00", 6);
    key(*plain, vk_delete);
    plain->insert_text("12310");
    plain->set_edit_mode(false);
    EXPECT_EQ(plain->get_label(), "00:01:23:10");
}

TEST_F(label_editing_test, a_pattern_must_match_the_whole_text) {
    auto edited = editing("", 0);
    edited->set_validation_regex("[0-9]+");
    // Setting a pattern switches the label to mode 7 by itself.
    EXPECT_EQ(edited->get_text_mode(), 7);
    edited->insert_text("1");
    // The pattern is held against the text as it would be after the insertion. "1a" matches only
    // in its first character, so the a is refused.
    edited->insert_text("a");
    EXPECT_EQ(edited->get_label(), "1");
}

TEST_F(label_editing_test, a_broken_pattern_is_logged_once_and_refuses_every_insertion) {
    const auto count_reports = [] {
        size_t count = 0;
        for (const log_message& message : log_manager::instance().get_history())
            count += message.level == log_level_error &&
                     message.text.rfind("Exception in validate_regex() - ", 0) == 0;
        return count;
    };
    // The history is shared by the whole process and may hold reports from elsewhere, so only the
    // difference counts. It is read before the pattern is set, so a report made at that moment
    // would be included too.
    const size_t before = count_reports();
    auto edited = editing("", 0);
    // The group is never closed, so this is no valid expression. Two insertions follow, and one
    // report for both shows that the failure is not logged again each time.
    edited->set_validation_regex("([0-9]");
    edited->insert_text("1");
    edited->insert_text("(1");
    EXPECT_EQ(edited->get_label(), "");
    EXPECT_EQ(count_reports(), before + 1);
}

}  // namespace
}  // namespace kelm::velg::test
