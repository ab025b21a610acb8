// Combos at work: the entries and the selection, the drop-down with its search filter, picks by
// pointer and keys, the direction it opens in, Esc and the pop-up closing, the confirmation box,
// undo copies and the wheel. Fixed metrics: 7 pixels a byte, 13 a line; the arrow image is 16 x 20.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelm/gl/ui/velg/combo.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/list_item.h"
#include "kelm/gl/ui/velg/message_box.h"
#include "kelm/gl/ui/velg/widget.h"
#include "kelm/platform/window_messages.h"
#include "velg_fixture.h"

namespace kelm::velg::test {
namespace {

using platform::vk_down;
using platform::vk_escape;
using platform::vk_return;
using platform::vk_up;

// Drives one combo through the interface the way a user would and checks what it shows, where its
// drop-down stands and which events it sends. SetUp puts a window at 100, 100 with a five-entry
// combo at 10, 10 inside it, so a click at 115, 115 hits the combo. The event callback keeps a
// copy of what is sent and applies the event back, which lets an answer from the confirmation box
// reach the combo. shown_rows reads the open list and selections the recorded events. Metrics and
// workspace size come first, because the combo's height and opening direction depend on them.
class combo_test : public velg_test {
protected:
    void SetUp() override {
        velg_test::SetUp();
        metrics_->set_skin_image_size(skin_combo_arrow, 1, {16, 20});
        ui().set_workspace_size(1280, 1024);
        // The application applies the events back to their items, as the confirmation box needs.
        ui().set_event_callback([this](event& e) {
            // The copy is taken before processing, so the tests compare the event as it was
            // delivered.
            events.push_back(e);
            if (e.id != invalid_id) ui().process_event(e);
        });
        top = new widget("top", 1, true, false, false, {0, 0});
        top->set_size(400, 300);
        ui().add_top_container(top);
        top->set_position(100, 100);
        box = new combo("Pick a display", 7);
        // Ids follow the order of insertion: Alpha 101, Display port 102, Gamma 103, Relay 104,
        // GAME 105. An entry's id is therefore 101 plus its index, which the confirmation test
        // uses.
        for (const char* text : {"Alpha", "Display port", "Gamma", "Relay", "GAME"})
            box->insert_item({text, ++next_id});
        top->insert_item(box);
        box->set_position(10, 10);
    }
    // The release matters as much as the press: a row is picked by the full click, and the release
    // of the click that opens the list must not pick anything.
    void press_release(vec2i at) {
        ui().on_mouse(at.x, at.y, mouse_button_left, mouse_press);
        ui().on_mouse(at.x, at.y, mouse_button_left, mouse_release);
    }
    void click_combo() { press_release({115, 115}); }
    // A character typed on the keyboard: its key, then the character.
    void type(char c) {
        // The state goes in as a variable, not a constant, since on_key may rewrite it; the
        // release gets a fresh one. Letter keys are sent as capitals, so 'g' goes in as key 'G'
        // followed by the character 'g'. The cast keeps toupper defined for chars with a negative
        // value.
        int state = key_state_pressed;
        ui().on_key(std::toupper(static_cast<unsigned char>(c)), state);
        ui().on_char(c);
        int up = key_state_released;
        ui().on_key(std::toupper(static_cast<unsigned char>(c)), up);
    }
    // Labels of the rows in the drop-down, top to bottom. The result is empty both for a closed
    // drop-down and for a filter without a match, so a test that cares about the difference
    // asserts on get_drop_down() as well.
    std::vector<std::string> shown_rows() const {
        std::vector<std::string> rows;
        const combo::combo_drop_down* list = box->get_drop_down();
        for (int n = 0; list && n < list->get_row_count(); ++n) rows.push_back(list->get_list_item(n)->get_label());
        return rows;
    }
    // Returns copies, so the result stays valid when a test clears events afterwards. Events of
    // other senders, such as the confirmation box, are left out.
    std::vector<event> selections() const {
        std::vector<event> found;
        for (const event& e : events)
            if (e.type == type_id::combo && e.event_type == event_kind::selection_changed) found.push_back(e);
        return found;
    }
    // The window point of a drop-down row's middle.
    vec2i row_point(int row) const {
        // Needs an open drop-down that has this row. The position is read from the row as it
        // stands now, so ask for the point after the filter has been applied.
        const list_item* item = box->get_drop_down()->get_list_item(row);
        const vec2i at = item->get_absolute_position();
        return {at.x + 5, at.y + item->get_height() / 2};
    }

    // Neither pointer is deleted here: top is handed to the interface and box to top.
    widget* top = nullptr;
    combo* box = nullptr;
    int next_id = 100;
    std::vector<event> events;
};

TEST_F(combo_test, the_first_entry_becomes_current_and_selection_calls_keep_within_the_entries) {
    EXPECT_EQ(box->get_current_index(), 0);
    EXPECT_EQ(box->get_label(), "Alpha");
    EXPECT_EQ(box->get_current_id(), 101);

    EXPECT_TRUE(box->select_text("Gamma"));
    EXPECT_EQ(box->get_current_index(), 2);
    // A failed search does not leave the old selection alone: it ends it, so the index and id
    // become -1 and the label goes empty.
    EXPECT_FALSE(box->select_text("gamma"));  // exact text only
    EXPECT_EQ(box->get_current_index(), -1);
    EXPECT_EQ(box->get_label(), "");
    EXPECT_EQ(box->get_current_id(), -1);
    EXPECT_EQ(box->get_current_text(), "");
    EXPECT_TRUE(box->select_id(105));
    EXPECT_EQ(box->get_label(), "GAME");
    box->step_selection(true);
    EXPECT_EQ(box->get_current_index(), 4);  // stays on the last entry
    box->step_selection(false);
    EXPECT_EQ(box->get_current_index(), 3);

    box->clear();
    // Clearing resets the index but not the label, and stepping an empty combo must keep -1
    // instead of moving to an entry 0 that isn't there.
    EXPECT_EQ(box->get_current_index(), -1);
    EXPECT_EQ(box->get_label(), "Relay");  // until the next selection
    box->step_selection(true);
    EXPECT_EQ(box->get_current_index(), -1);
    EXPECT_TRUE(events.empty());  // selecting from code sends nothing
}

// select_index takes 9 as it is, although the entries end at index 4. No entry supplies a text,
// and combo_keep_text then keeps the old label where it would otherwise be emptied.
TEST_F(combo_test, keep_text_leaves_the_label_when_no_entry_is_selected) {
    box->set_options(combo_keep_text);
    box->select_index(9);
    EXPECT_EQ(box->get_current_index(), 9);
    EXPECT_EQ(box->get_label(), "Alpha");
}

// The pop-up lies exactly on the combo at 110, 110 (window 100 plus offset 10). Inside it the
// search field takes the combo's place and the list starts one combo height lower. The field shows
// the current entry as its placeholder, while the focus starts in the list so that the arrow keys
// work at once.
TEST_F(combo_test, a_click_opens_the_list_under_the_combo_with_the_current_entry_selected) {
    box->select_index(3);
    click_combo();
    const combo::combo_drop_down* list = box->get_drop_down();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ui().get_active_popup(), box->get_drop_down_widget());
    EXPECT_EQ(ui().get_focused_item(), list);
    EXPECT_FALSE(box->opens_upward());
    EXPECT_EQ(box->get_drop_down_widget()->get_position(), (vec2i{110, 110}));
    EXPECT_EQ(list->get_position(), (vec2i{0, box->get_height()}));
    EXPECT_EQ(box->get_search_field()->get_position(), (vec2i{0, 0}));
    EXPECT_EQ(box->get_search_field()->get_placeholder(), "Relay");
    EXPECT_EQ(shown_rows(), (std::vector<std::string>{"Alpha", "Display port", "Gamma", "Relay", "GAME"}));
    EXPECT_EQ(list->get_current_index(), 3);
    EXPECT_EQ(box->get_highlighted_index(), 3);
    // A panel of its own under the rows, without a title bar.
    EXPECT_TRUE(list->is_frame_drawn());
    EXPECT_FALSE(list->is_title_bar_visible());
    EXPECT_FALSE(list->has_automatic_colors());
    EXPECT_EQ(list->get_color(), (rgba{1.0, 1.0, 1.0, 1.0}));

    // The release of the opening click picked nothing; the search field covers the combo, so
    // the next click there goes to the field.
    EXPECT_TRUE(selections().empty());
    click_combo();
    ASSERT_NE(box->get_drop_down(), nullptr);
    EXPECT_EQ(ui().get_focused_item(), box->get_search_field());
    EXPECT_TRUE(selections().empty());
}

TEST_F(combo_test, typed_text_lists_the_entries_that_hold_it_anywhere_ignoring_case) {
    click_combo();
    const struct {
        const char* filter;
        std::vector<std::string> rows;
    } cases[] = {{"gam", {"Gamma", "GAME"}},
                 {"AY", {"Display port", "Relay"}},
                 {"port", {"Display port"}},  // matches only at its end
                 {"", {"Alpha", "Display port", "Gamma", "Relay", "GAME"}},
                 {"zz", {}}};
    // The filters run one after another on the same open list. "AY" finds Display port and Relay
    // right after "gam" had hidden both, so a filter must search the full entries and not the rows
    // left by the one before. Rows keep the order of insertion.
    for (const auto& c : cases) {
        box->apply_filter(c.filter);
        EXPECT_EQ(shown_rows(), c.rows) << c.filter;
        EXPECT_EQ(box->get_shown_items().size(), c.rows.size()) << c.filter;
    }
}

TEST_F(combo_test, a_pick_from_a_filtered_list_selects_the_entry_among_all_entries) {
    click_combo();
    type('g');
    type('a');
    type('m');
    EXPECT_EQ(box->get_search_text(), "gam");
    EXPECT_EQ(shown_rows(), (std::vector<std::string>{"Gamma", "GAME"}));
    // Row 1 of the filtered list is GAME, which is entry 4 of the combo. Reporting the row number
    // instead of the entry's index would select Display port.
    press_release(row_point(1));
    EXPECT_EQ(box->get_drop_down(), nullptr);
    EXPECT_EQ(box->get_current_index(), 4);
    EXPECT_EQ(box->get_label(), "GAME");
    EXPECT_EQ(box->get_search_text(), "");  // a pick starts the next search afresh
    EXPECT_EQ(ui().get_focused_item(), box);
    const std::vector<event> sent = selections();
    ASSERT_EQ(sent.size(), 1u);
    // In a selection event id names the combo, i_value the entry's id, s_value its text and a_data
    // its index.
    EXPECT_EQ(sent[0].id, 7);
    EXPECT_EQ(sent[0].i_value, 105);
    EXPECT_EQ(sent[0].s_value, "GAME");
    EXPECT_EQ(sent[0].a_data, 4.0);
}

// The second Gamma becomes entry 5 with the same text and id as entry 2. Both are shown for
// "gamma", yet row 1, the later twin, maps back to 2, because the first equal entry wins.
TEST_F(combo_test, twin_entries_resolve_to_the_first) {
    box->insert_item({"Gamma", 103});
    click_combo();
    box->apply_filter("gamma");
    EXPECT_EQ(shown_rows().size(), 2u);
    EXPECT_EQ(box->get_full_index(1), 2);
    EXPECT_EQ(box->get_full_index(7), 7);  // not a shown row: unchanged
}

TEST_F(combo_test, enter_in_the_list_picks_its_row_and_keep_search_keeps_the_typed_text) {
    box->set_options(combo_keep_search);
    click_combo();
    type('r');
    EXPECT_EQ(shown_rows(), (std::vector<std::string>{"Display port", "Relay"}));
    // Down ends the typing and steps into the list, picking as it goes.
    EXPECT_TRUE(tap(vk_down));
    EXPECT_EQ(ui().get_focused_item(), box->get_drop_down());
    // Alpha was current but the filter "r" hides it, so the first Down lands on shown row 0, which
    // is entry 1. The next Down goes to row 1, which is entry 3, passing over the hidden Gamma.
    EXPECT_EQ(box->get_current_index(), 1);
    EXPECT_TRUE(tap(vk_down));
    EXPECT_EQ(box->get_current_index(), 3);
    EXPECT_TRUE(tap(vk_return));
    EXPECT_EQ(box->get_drop_down(), nullptr);
    EXPECT_EQ(box->get_current_index(), 3);
    EXPECT_EQ(box->get_search_text(), "r");
    ASSERT_EQ(selections().size(), 2u);  // each step committed; the pick changed nothing more
    EXPECT_EQ(selections()[1].s_value, "Relay");
}

// Stepping in the open list commits at once, so cancelling has to undo something already sent. Esc
// goes back to the entry that was current at the opening and sends it as a second event, which
// keeps listeners in step with the combo.
TEST_F(combo_test, esc_restores_the_entry_of_the_opening_and_commits_it) {
    box->select_index(1);
    click_combo();
    EXPECT_TRUE(tap(vk_down));  // the list steps to Gamma and commits it
    EXPECT_EQ(box->get_current_index(), 2);
    EXPECT_TRUE(tap(vk_escape));
    EXPECT_EQ(box->get_drop_down(), nullptr);
    EXPECT_EQ(box->get_current_index(), 1);
    EXPECT_EQ(box->get_label(), "Display port");
    const std::vector<event> sent = selections();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].s_value, "Gamma");
    EXPECT_EQ(sent[1].s_value, "Display port");
    EXPECT_EQ(sent[1].a_data, 1.0);

    // Opened and left at once: Esc sends nothing, the entry did not change.
    events.clear();
    click_combo();
    EXPECT_TRUE(tap(vk_escape));
    EXPECT_TRUE(selections().empty());
}

TEST_F(combo_test, esc_with_keep_text_shows_the_typed_text) {
    box->set_options(combo_keep_text);
    click_combo();
    type('z');
    type('q');
    EXPECT_TRUE(shown_rows().empty());
    EXPECT_TRUE(tap(vk_return));  // ends the typing
    EXPECT_EQ(ui().get_focused_item(), box->get_drop_down());
    EXPECT_TRUE(tap(vk_escape));  // the list cancels
    EXPECT_EQ(box->get_drop_down(), nullptr);
    // Label and index part ways here: the label takes the typed "zq", while entry 0 stays current
    // because no entry was picked.
    EXPECT_EQ(box->get_label(), "zq");
    EXPECT_EQ(box->get_current_index(), 0);
}

// Up from row 0 has no row to go to, so the list drops its selection to -1 and the field gets the
// focus already in editing state. The next typed character then extends the filter.
TEST_F(combo_test, up_on_the_first_row_hands_the_typing_back_to_the_search_field) {
    click_combo();
    EXPECT_EQ(box->get_drop_down()->get_current_index(), 0);
    EXPECT_TRUE(tap(vk_up));
    EXPECT_EQ(box->get_drop_down()->get_current_index(), -1);
    EXPECT_EQ(ui().get_focused_item(), box->get_search_field());
    EXPECT_TRUE(box->get_search_field()->is_editing());
}

TEST_F(combo_test, a_press_elsewhere_closes_the_drop_down_as_a_cancel) {
    box->select_index(2);
    click_combo();
    // The point lies within the 400 x 300 window but to the right of the combo and its drop-down,
    // so the press closes the pop-up without reaching a row.
    press_release({450, 350});
    EXPECT_EQ(box->get_drop_down(), nullptr);
    EXPECT_EQ(box->get_current_index(), 2);
    EXPECT_TRUE(selections().empty());
}

TEST_F(combo_test, near_the_bottom_edge_the_list_opens_upward_with_the_search_field_over_the_combo) {
    // The combo now covers y 960 to 980. Five rows of 16 below it would end at 1060, past the
    // workspace height of 1024, so the list has to go above.
    top->set_position(100, 950);
    press_release({115, 965});
    const combo::combo_drop_down* list = box->get_drop_down();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(box->opens_upward());
    const int list_height = list->get_height();
    EXPECT_GT(list_height, 0);
    EXPECT_EQ(list->get_position(), (vec2i{0, 0}));
    EXPECT_EQ(box->get_search_field()->get_position(), (vec2i{0, list_height}));
    // The pop-up starts one list height above the combo, which puts the search field, placed under
    // the list, back on the combo's own y of 960.
    EXPECT_EQ(box->get_drop_down_widget()->get_position(), (vec2i{110, 960 - list_height}));

    // A filter shrinks the list: the field stays over the combo.
    box->apply_filter("alpha");
    EXPECT_EQ(box->get_search_field()->get_position(), (vec2i{0, list->get_height()}));
    // Pop-up y plus list height must stay 960 however many rows remain. When the list shrinks, the
    // pop-up moves down by the same amount, or the field would leave the combo.
    EXPECT_EQ(box->get_drop_down_widget()->get_position().y + list->get_height(), 960);
}

// At zoom 1 the list would end at 950 + 10 + 20 + 80 = 1060, beyond 1024, and opens upward; with
// the window at 700 it ends at 810 and fits. Zoom 0.5 brings the first case inside the workspace
// and zoom 2 pushes the second one out.
TEST_F(combo_test, the_direction_follows_the_zoom_in_force_and_leaves_it_as_it_is) {
    // The list's bottom edge lies 80 pixels under the combo's (five rows of 16).
    const struct {
        float zoom;
        int top_y;
        bool upward;
    } cases[] = {{1.0f, 950, true}, {0.5f, 950, false}, {1.0f, 700, false}, {2.0f, 700, true}};
    for (const auto& c : cases) {
        // Zoom and position are set before opening, since the direction is chosen then. Closing at
        // the end of the round makes the next one choose afresh.
        ui().set_zoom(c.zoom);
        top->set_position(100, c.top_y);
        box->open_drop_down();
        ASSERT_NE(box->get_drop_down(), nullptr);
        EXPECT_EQ(box->opens_upward(), c.upward) << c.zoom << " " << c.top_y;
        EXPECT_EQ(ui().get_zoom(), c.zoom);
        box->close_drop_down();
    }
}

TEST_F(combo_test, cancel_in_the_confirmation_box_brings_the_earlier_entry_back) {
    const struct {
        const char* name;
        int key;
        int index;
        const char* text;
    } cases[] = {{"Cancel", vk_escape, 0, "Alpha"}, {"OK", vk_return, 1, "Display port"}};
    for (const auto& c : cases) {
        // Asking is switched off while the combo goes back to Alpha, so the reset opens no box.
        // Committing makes Alpha the entry that a Cancel returns to, and the event of that commit
        // is delivered and cleared before the real step.
        box->set_ask_confirmation(false, "");
        box->select_index(0);
        box->commit_selection();
        ui().process_events();
        events.clear();
        box->set_ask_confirmation(true, "Switch the display?");
        ui().set_focus(box);
        EXPECT_TRUE(tap(vk_down));
        ASSERT_EQ(ui().get_pop_ups().size(), 1u) << c.name;
        const message_box* asked = ui().get_pop_ups().back();
        EXPECT_EQ(asked->get_title(), "Confirmation Box");
        EXPECT_EQ(asked->get_text(), "Switch the display?");
        EXPECT_EQ(box->get_label(), "Display port");  // shown while asking
        EXPECT_TRUE(selections().empty());
        // Both answers end in one selection event: Cancel sends the restored entry with id 101, OK
        // sends the new one with id 102.
        EXPECT_TRUE(tap(c.key));
        EXPECT_EQ(box->get_current_index(), c.index) << c.name;
        EXPECT_EQ(box->get_label(), c.text) << c.name;
        const std::vector<event> sent = selections();
        ASSERT_EQ(sent.size(), 1u) << c.name;
        EXPECT_EQ(sent[0].i_value, 101 + c.index) << c.name;
        EXPECT_EQ(sent[0].a_data, c.index) << c.name;
        ui().draw();  // the frame pass takes the answered box off
    }
}

// select_index(3) has already replaced the current entry when the commit runs, so the undo copy
// must come from the entry held before it: index 0, Alpha. The redo copy repeats the new one.
// Processing the undo event on the combo selects its entry again.
TEST_F(combo_test, an_undoable_commit_carries_the_earlier_entry_as_its_undo) {
    box->set_undoable(true);
    box->select_index(3);
    box->commit_selection();
    ui().process_events();
    const std::vector<event> sent = selections();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_TRUE(sent[0].undo_event && sent[0].redo_event);
    EXPECT_EQ(sent[0].undo_event->a_data, 0.0);
    EXPECT_EQ(sent[0].undo_event->s_value, "Alpha");
    EXPECT_EQ(sent[0].redo_event->a_data, 3.0);
    box->process_event(*sent[0].undo_event);
    EXPECT_EQ(box->get_current_index(), 0);
}

TEST_F(combo_test, the_wheel_steps_the_entry_only_when_allowed) {
    // The start on the last entry is committed and its event cleared, so the one event counted at
    // the end belongs to the wheel. Backward moves toward the last entry and forward toward the
    // first, here from 4 to 3.
    box->select_index(4);
    box->commit_selection();
    ui().process_events();
    events.clear();
    ui().on_mouse(115, 115, mouse_button_none, mouse_wheel_backward);
    EXPECT_EQ(box->get_current_index(), 4);
    box->set_wheel_changes_value(true);
    ui().on_mouse(115, 115, mouse_button_none, mouse_wheel_backward);
    EXPECT_EQ(box->get_current_index(), 4);  // already last
    ui().on_mouse(115, 115, mouse_button_none, mouse_wheel_forward);
    EXPECT_EQ(box->get_current_index(), 3);
    ui().process_events();
    ASSERT_EQ(selections().size(), 1u);
    EXPECT_EQ(selections()[0].s_value, "Relay");
}

TEST_F(combo_test, up_and_down_on_a_closed_combo_step_once_per_press) {
    ui().set_focus(box);
    // The window reports a held key as presses; the interface makes the second one a repeat.
    int state = key_state_pressed;
    EXPECT_TRUE(ui().on_key(vk_down, state));
    // Set again because on_key may have changed the variable. The second call counts as a repeat,
    // which a closed combo does not step on: the index stays 1 and there is one event.
    state = key_state_pressed;
    ui().on_key(vk_down, state);
    EXPECT_EQ(box->get_current_index(), 1);
    EXPECT_EQ(selections().size(), 1u);
}

// With combo_search_mode the list stays empty until something matches, and the focus goes to the
// field instead of the list. Enter closes the drop-down directly and makes the typed text the
// label, without needing an entry of that name.
TEST_F(combo_test, search_mode_opens_empty_and_takes_the_typed_text_as_its_label) {
    box->set_options(combo_search_mode);
    click_combo();
    ASSERT_NE(box->get_drop_down(), nullptr);
    EXPECT_TRUE(shown_rows().empty());
    EXPECT_EQ(ui().get_focused_item(), box->get_search_field());
    EXPECT_TRUE(box->get_search_field()->is_editing());
    for (char c : std::string("new")) type(c);
    EXPECT_TRUE(shown_rows().empty());  // nothing holds "new"
    EXPECT_TRUE(tap(vk_return));
    EXPECT_EQ(box->get_drop_down(), nullptr);
    EXPECT_EQ(box->get_label(), "new");
}

TEST_F(combo_test, a_copy_of_a_closed_combo_keeps_its_entries_and_selection) {
    box->select_index(2);
    top->insert_combo(*box);
    // insert_combo adds its copy as the window's last item, which is what makes the cast from
    // back() valid.
    const auto* copy = static_cast<const combo*>(top->get_items().back());
    EXPECT_NE(copy, box);
    EXPECT_EQ(copy->get_items(), box->get_items());
    EXPECT_EQ(copy->get_current_index(), 2);
    EXPECT_EQ(copy->get_label(), "Gamma");
    EXPECT_EQ(copy->get_drop_down(), nullptr);
}

}  // namespace
}  // namespace kelm::velg::test
