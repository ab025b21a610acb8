// The sliders' inline value editors, driven through the interface's key, character and pointer
// entries: opening by double-click and F2, typed values with and without the range, relative
// timecodes, the value events with their undo copies (undone and redone through the undo
// manager), and an edit dropped when another pop-up takes over.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/slider.h"
#include "kelm/gl/ui/velg/slider_2d.h"
#include "kelm/gl/ui/velg/slider_ltc.h"
#include "kelm/gl/ui/velg/widget.h"
#include "kelm/platform/window_messages.h"
#include "kelm/undo_manager.h"
#include "tests/kelm/gl/ui/velg/velg_fixture.h"

namespace kelm::velg::test {
namespace {

using platform::vk_escape;
using platform::vk_f2;
using platform::vk_return;
// Sent before each typed character, whatever that character is: the text itself comes only from
// the on_char call that follows, so one key code serves for letters, signs and digits alike.
constexpr int vk_digit_key = 0x30;

// Gives each test a 600 by 400 top widget at the origin, so that positions inside it are also
// pointer positions. Input goes in through the interface, and the value events that come out are
// collected in values.
class slider_editor_test : public velg_test {
protected:
    void SetUp() override {
        velg_test::SetUp();
        // The undo manager is shared by the whole process. Actions left by an earlier test would
        // otherwise be undone here, so it is emptied both before and after each test.
        undo_manager::instance().clear();
        ui().set_workspace_size(1920, 1080);
        // Events of other kinds are dropped here, so the tests can count value events exactly.
        ui().set_event_callback([this](event& e) {
            if (e.event_type == event_kind::value_changed) values.push_back(e);
        });
        top_ = new widget("top", 1, true, false, true, {0, 0});
        top_->set_size(600, 400);
        ui().add_top_container(top_);
        top_->set_position(0, 0);
    }
    void TearDown() override {
        undo_manager::instance().clear();
        velg_test::TearDown();
    }
    // Inserts the item into the top widget, then gives it its size and position. The returned
    // pointer is only for access: the item stays in the top widget until remove_item(item, true)
    // deletes it.
    template <typename kind>
    kind* placed(kind* made, vec2i at, vec2i size) {
        top_->insert_item(made);
        made->set_size(size.x, size.y);
        made->set_position(at.x, at.y);
        return made;
    }
    // The label of the open editor, focused and editing.
    label* editor_label() {
        // The cast gives null both when nothing has the focus and when the focused item is no
        // label, so a null result covers every case in which no editor is being typed into.
        auto* editing = dynamic_cast<label*>(ui().get_focused_item());
        return editing && editing->is_editing() ? editing : nullptr;
    }
    // Presses one key with the given modifiers held, then releases the modifiers so that they
    // cannot leak into the next key or pointer action. Returns whether the interface took the key.
    bool key(int virtual_key, key_modifier_state held = {}) {
        metrics_->set_modifier_keys(held);
        int state = key_state_pressed;
        const bool taken = ui().on_key(virtual_key, state);
        metrics_->set_modifier_keys({});
        return taken;
    }
    // Types the characters, each after a key press as a keyboard sends them.
    void type(const std::string& text) {
        for (char c : text) {
            key(vk_digit_key);
            ui().on_char(c);
        }
    }
    // Types the text over the selected editor text and presses Enter.
    void type_and_commit(const std::string& text) {
        // Relies on the open editor having its text selected, so that the first character replaces
        // it. Where only part is selected, the test must widen the selection first.
        type(text);
        key(vk_return);
        ui().process_events();
    }
    // Delivers what is still queued, then hands over the list and leaves an empty one. A second
    // call thus returns only events that arrived after the first.
    std::vector<event> take_values() {
        ui().process_events();
        return std::exchange(values, {});
    }

    widget* top_ = nullptr;
    std::vector<event> values;
};

TEST_F(slider_editor_test, a_double_click_opens_a_number_editor_over_the_slider_with_its_text_selected) {
    auto* bar = placed(new slider("", 10, 0.25, 0, 1), {20, 30}, {140, 16});
    bar->set_edit_precision(3);
    ui().on_mouse(50, 38, mouse_button_left, mouse_press);  // the first click gives the focus
    ui().on_mouse(50, 38, mouse_button_left, mouse_release);
    ui().on_mouse(50, 38, mouse_button_left, mouse_double_click);
    ASSERT_TRUE(bar->is_value_editor_open());
    pop_up_widget* editor = bar->get_value_editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(ui().get_active_popup(), editor);
    label* text = editor_label();
    ASSERT_NE(text, nullptr);
    // Three decimals make a text of five characters, which is why an anchor of 0 and a caret of 5
    // mean that all of it is selected.
    EXPECT_EQ(text->get_label(), "0.250");
    EXPECT_EQ(text->get_text_mode(), 3);
    EXPECT_EQ(text->get_anchor(), 0);
    EXPECT_EQ(text->get_caret(), 5);
    // The editor is centred on the bar's height: half of 16 is 8, so its middle lies at y 38, with
    // the label's half height rounded down.
    EXPECT_EQ(editor->get_position(), (vec2i{20, 30 + 8 - text->get_height() / 2}));
    EXPECT_GE(editor->get_width(), 140);

    // This slider is never put into the interface. Its mouse_event is called directly, and it must
    // refuse the double-click and open nothing.
    slider locked("", 11, 0, 0, 1);
    locked.set_editable(false);
    mouse_info click;
    click.action = mouse_double_click;
    EXPECT_FALSE(locked.mouse_event(click));
    EXPECT_FALSE(locked.is_value_editor_open());
}

TEST_F(slider_editor_test, typed_values_leave_the_range_only_with_free_entry) {
    struct typed_case {
        bool free;
        const char* text;
        double expected;
    };
    // Without free entry 3 is cut to the maximum 1 and -2 is raised to 0; with it 3 is stored as
    // typed. A comma works as the decimal sign, and a lone minus is no number, so the starting
    // 0.25 stays.
    const typed_case cases[] = {
        {false, "3", 1}, {true, "3", 3}, {false, "-2", 0}, {true, "0,5", 0.5}, {true, "-", 0.25},
    };
    for (const typed_case& c : cases) {
        // Each case gets a new slider, so a result never depends on the value the previous case
        // left.
        auto* bar = placed(new slider("", 10, 0.25, 0, 1), {20, 30}, {140, 16});
        bar->set_free_editor_entry(c.free);
        bar->open_value_editor();
        type_and_commit(c.text);
        EXPECT_EQ(bar->get_value(), c.expected) << c.text << (c.free ? " free" : "");
        EXPECT_FALSE(bar->is_value_editor_open());
        EXPECT_EQ(ui().get_focused_item(), bar);  // the focus comes back
        EXPECT_EQ(ui().get_active_popup(), nullptr);
        top_->remove_item(bar, true);
        values.clear();
    }
}

TEST_F(slider_editor_test, a_changed_value_carries_undo_copies_and_an_unchanged_one_does_not) {
    auto* bar = placed(new slider("", 10, 0.25, 0, 1), {20, 30}, {140, 16});
    bar->set_undoable(true);
    bar->open_value_editor();
    type_and_commit("0.75");
    std::vector<event> got = take_values();
    // One commit gives exactly one event. It holds the new value, and its undo and redo copies
    // hold the values before and after: 0.25 and 0.75.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].d_value, 0.75);
    EXPECT_TRUE(got[0].need_remote_update);
    EXPECT_TRUE(got[0].b_value);
    ASSERT_TRUE(got[0].undo_event && got[0].redo_event);
    EXPECT_EQ(got[0].undo_event->d_value, 0.25);
    EXPECT_EQ(got[0].redo_event->d_value, 0.75);

    bar->open_value_editor();
    key(vk_return);  // the text as it was
    ui().process_events();
    got = take_values();
    // A commit without a change is still announced, but with b_value false and no undo copy. This
    // also shows that 0.75 comes back from the editor's text as exactly the same number.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FALSE(got[0].b_value);  // not changed
    EXPECT_FALSE(got[0].undo_event);

    // The recorded action puts the value back, and forward again.
    ASSERT_TRUE(undo_manager::instance().undo());
    // One undo is enough to get from 0.75 to 0.25 because the unchanged commit recorded no action
    // of its own. The shown text must follow the value too.
    EXPECT_EQ(bar->get_value(), 0.25);
    EXPECT_EQ(bar->get_value_text(), "0.25");
    ASSERT_TRUE(undo_manager::instance().redo());
    EXPECT_EQ(bar->get_value(), 0.75);
}

TEST_F(slider_editor_test, a_two_axis_editor_reads_two_numbers_or_one_for_both) {
    auto* pad = placed(new slider_2d("", 10, {0.5, 0.5}, {0, 0}, {1, 10}), {20, 30}, {120, 40});
    pad->open_value_editor();
    label* text = editor_label();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->get_label(), "0.500000 0.500000");
    EXPECT_EQ(text->get_text_mode(), 4);
    text->set_selection(0, static_cast<int>(text->get_label().size()));  // the label selects x alone
    type_and_commit("0.2 7");
    EXPECT_EQ(pad->get_value(), (value_pair{0.2, 7}));
    // The first entry lay inside both ranges and so proved nothing about limits. With free entry
    // off, the single 4 is used for both axes: x is cut to its maximum 1, while y, which reaches
    // to 10, keeps 4.
    pad->set_free_editor_entry(false);
    pad->open_value_editor();
    text = editor_label();
    ASSERT_NE(text, nullptr);
    text->set_selection(0, static_cast<int>(text->get_label().size()));
    type_and_commit("4");
    EXPECT_EQ(pad->get_value(), (value_pair{1, 4}));  // one number for both, each kept in its range
    EXPECT_FALSE(pad->is_value_editor_open());
    const std::vector<event> got = take_values();
    ASSERT_EQ(got.size(), 2u);
    // The x value travels in a_data and the y value in b_data, already brought into range.
    EXPECT_EQ(got[1].a_data, 1.0);
    EXPECT_EQ(got[1].b_data, 4.0);
    EXPECT_TRUE(got[1].b_value);
}

TEST_F(slider_editor_test, a_timecode_editor_takes_absolute_and_relative_times_in_frames) {
    auto* timecode = placed(new slider_ltc("", 10, 300, 0, 100000), {20, 30}, {140, 20});
    timecode->set_undoable(true);
    struct timecode_case {
        const char* text;
        double frames;
    };
    // The cases run in order on one slider, each starting from the result before it: 300 + 10 =
    // 310, then 310 - 30 = 280 at 30 frames per second, then 60 * 30 = 1800 whatever came before.
    const timecode_case cases[] = {
        {"+10", 310},          // ten frames on
        {"-1:00", 280},        // one second back
        {"00:01:00:00", 1800},  // one minute
        {"+", 1800},           // no time: unchanged
    };
    for (const timecode_case& c : cases) {
        timecode->open_value_editor();
        label* text = editor_label();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->get_text_mode(), 6);
        type_and_commit(c.text);
        EXPECT_EQ(timecode->get_value(), c.frames) << c.text;
    }
    const std::vector<event> got = take_values();
    // The lone plus sign also sends its event, the fourth, but without an undo copy since the
    // value stayed at 1800.
    ASSERT_EQ(got.size(), 4u);
    ASSERT_TRUE(got[0].undo_event);
    EXPECT_EQ(got[0].undo_event->d_value, 300.0);
    EXPECT_EQ(got[0].d_value, 310.0);
    EXPECT_FALSE(got[3].undo_event);
    EXPECT_EQ(timecode->get_value_text(), "00:01:00:00");
}

TEST_F(slider_editor_test, another_pop_up_or_escape_drops_the_edit_without_an_event) {
    auto* bar = placed(new slider("", 10, 0.25, 0, 1), {20, 30}, {140, 16});
    bar->open_value_editor();
    type("9");
    // The test owns this pop-up. It must be taken out of the active place before it is deleted, or
    // the interface would be left holding a dangling pointer.
    auto* other = new pop_up_widget(top_);
    ui().set_active_popup(other);
    // The displaced editor is checked only after the events have run; by then the typed 9 must be
    // gone without reaching the slider.
    ui().process_events();
    EXPECT_FALSE(bar->is_value_editor_open());
    EXPECT_EQ(bar->get_value_editor(), nullptr);
    EXPECT_EQ(bar->get_value(), 0.25);
    EXPECT_TRUE(take_values().empty());
    ui().set_active_popup(nullptr);
    delete other;

    bar->open_value_editor();
    type("9");
    key(vk_escape);  // the label puts its text back and ends the edit with it
    ui().process_events();
    EXPECT_FALSE(bar->is_value_editor_open());
    EXPECT_EQ(bar->get_value(), 0.25);
    for (const event& e : take_values()) EXPECT_FALSE(e.b_value);  // nothing changed
}

TEST_F(slider_editor_test, f2_alone_opens_the_editor_of_an_editable_slider_and_goes_on_to_the_parents) {
    auto* bar = placed(new slider("", 10, 0.25, 0, 1), {20, 30}, {140, 16});
    auto* pad = placed(new slider_2d("", 11, {0, 0}, {0, 0}, {1, 1}), {20, 60}, {120, 40});
    auto* timecode = placed(new slider_ltc("", 12, 0, 0, 10), {20, 110}, {140, 20});
    // Each kind of slider goes through the same steps by way of its base class. The key goes
    // straight to key_event, whose false result is what lets F2 travel on to the parents.
    for (item* value : std::vector<item*>{bar, pad, timecode}) {
        ui().give_focus_directly(value);
        int state = key_state_pressed;
        metrics_->set_modifier_keys({false, false, true});
        EXPECT_FALSE(value->key_event(vk_f2, state));  // shift+F2: nothing
        metrics_->set_modifier_keys({});
        EXPECT_EQ(ui().get_active_popup(), nullptr);
        EXPECT_FALSE(value->key_event(vk_f2, state));  // opened, and still not taken
        ASSERT_NE(ui().get_active_popup(), nullptr);
        pop_up_widget* opened = ui().get_active_popup();
        // Opening moved the focus into the editor, so it is given back to the slider before F2 is
        // pressed again. Comparing the pointers then shows that no second editor replaced the
        // first.
        ui().give_focus_directly(value);
        EXPECT_FALSE(value->key_event(vk_f2, state));  // already open: the same editor stays
        EXPECT_EQ(ui().get_active_popup(), opened);
        // Closes this editor before the next slider's turn, whose first check expects no active
        // pop-up.
        ui().set_active_popup(nullptr);
        ui().process_events();
    }
    EXPECT_FALSE(bar->is_value_editor_open());
    EXPECT_FALSE(pad->is_value_editor_open());
    EXPECT_FALSE(timecode->is_value_editor_open());

    bar->set_editable(false);
    ui().give_focus_directly(bar);
    int state = key_state_pressed;
    bar->key_event(vk_f2, state);
    EXPECT_EQ(ui().get_active_popup(), nullptr);
}

TEST_F(slider_editor_test, a_slider_deleted_with_its_editor_open_takes_the_editor_with_it) {
    auto* bar = placed(new slider("", 10, 0.25, 0, 1), {20, 30}, {140, 16});
    bar->open_value_editor();
    type("5");
    // The slider is deleted here, so bar must not be used afterwards; the remaining checks ask
    // only the interface. The typed 5 was never committed and must not come out as an event.
    top_->remove_item(bar, true);
    ui().process_events();
    EXPECT_EQ(ui().get_active_popup(), nullptr);
    EXPECT_TRUE(take_values().empty());
}

}  // namespace
}  // namespace kelm::velg::test
