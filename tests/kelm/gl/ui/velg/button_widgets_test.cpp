// Buttons, toggles and check boxes at work: the confirmation box of a button, the value and label
// events of a toggle with their undo copies, the events they take from outside, caption fitting,
// the in-place caption editors, copies of prepared items and the sort indicator of a header.
// Fixed metrics: 7 pixels a byte, 13 a line.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kelm/gl/ui/velg/button.h"
#include "kelm/gl/ui/velg/check_box.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/list_item.h"
#include "kelm/gl/ui/velg/message_box.h"
#include "kelm/gl/ui/velg/table_header.h"
#include "kelm/gl/ui/velg/toggle.h"
#include "kelm/gl/ui/velg/widget.h"
#include "kelm/platform/window_messages.h"
#include "velg_fixture.h"

namespace kelm::velg::test {
namespace {

using platform::vk_escape;
using platform::vk_f2;
using platform::vk_return;

// A texture handle that the fakes take for a loaded one; never dereferenced.
std::shared_ptr<gl::texture> fake_texture() {
    // The static int gives the handle a non-null address that stays valid for the whole run, and
    // the empty deleter is needed because that int was never allocated and must not be freed when
    // the last copy goes.
    static int storage;
    return std::shared_ptr<gl::texture>(reinterpret_cast<gl::texture*>(&storage), [](gl::texture*) {});
}

// A toggle whose image the test sets.
class imaged_toggle : public toggle {
public:
    using toggle::toggle;
    using toggle::image_;
};

// Shared fixture: one 400 x 300 widget sits at window point (100, 100), and what the interface
// reports to the application is collected in order. An item placed at {10, 10} therefore starts at
// window point (110, 110), so a click at {115, 115} lands 5 pixels inside it.
class button_widgets_test : public velg_test {
protected:
    void SetUp() override {
        velg_test::SetUp();
        ui().set_workspace_size(1920, 1080);
        // The callback gets the event by reference, so a copy is stored for the tests to inspect
        // after the dispatch has ended.
        ui().set_event_callback([this](event& e) { events.push_back(e); });
        top = new widget("top", 1, true, false, false, {0, 0});
        top->set_size(400, 300);
        ui().add_top_container(top);
        top->set_position(100, 100);
    }
    template <typename shown>
    shown* child(shown* made, vec2i at) {
        // The position is relative to the widget: {50, 40} becomes window point (150, 140). The
        // template parameter keeps the concrete type, so callers can go on using button or toggle
        // methods without a cast.
        top->insert_item(made);
        made->set_position(at.x, at.y);
        return made;
    }
    // A left press and release at a window point.
    void click(vec2i at) {
        ui().on_mouse(at.x, at.y, mouse_button_left, mouse_press);
        ui().on_mouse(at.x, at.y, mouse_button_left, mouse_release);
    }
    // Gives the pop-up added last, or null when there is none, so callers assert on the pointer
    // before reading from it.
    message_box* top_box() { return ui().get_pop_ups().empty() ? nullptr : ui().get_pop_ups().back(); }
    // Builds an event as if it came from outside, addressed by id. Its type is toggle even where a
    // test sends it to a check box.
    static event value_event(int id, bool value) {
        event e(type_id::toggle, id);
        e.event_type = event_kind::value_changed;
        e.b_value = value;
        return e;
    }

    widget* top = nullptr;
    std::vector<event> events;
};

// The mouse route delivers by itself: the event is read straight after the click, whereas the
// tests that call click() on an item run process_events() first.
TEST_F(button_widgets_test, a_button_without_confirmation_sends_its_action_at_once) {
    auto* go = child(new button("go", 10), {10, 10});
    go->set_str_id("go_button");
    click({115, 115});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, type_id::button);
    EXPECT_EQ(events[0].id, 10);
    EXPECT_EQ(events[0].string_id, "go_button");
    EXPECT_EQ(events[0].event_type, event_kind::action);
    EXPECT_TRUE(ui().get_pop_ups().empty());
}

// The click only opens the box and must send nothing; the button's own action follows from the
// answer. Both answers run through the same checks, so that Cancel differs from OK in the event
// count alone.
TEST_F(button_widgets_test, a_confirming_button_acts_only_when_ok_is_chosen) {
    const struct {
        const char* name;
        int key;
        bool acts;
    } cases[] = {{"Enter chooses OK", vk_return, true}, {"Escape chooses Cancel", vk_escape, false}};
    for (const auto& c : cases) {
        // The Enter case leaves one action event behind, which would spoil the check for an empty
        // list in the Escape case.
        events.clear();
        auto* go = child(new button("delete", 10), {10, 10});
        go->set_ask_confirmation(true, "Delete it?");
        click({115, 115});
        EXPECT_TRUE(events.empty()) << c.name;
        message_box* box = top_box();
        ASSERT_NE(box, nullptr) << c.name;
        EXPECT_EQ(box->get_title(), "Confirmation Box");
        EXPECT_EQ(box->get_text(), "Delete it?");
        EXPECT_EQ(box->get_id(), invalid_id);
        EXPECT_TRUE(box->is_modal());
        EXPECT_TRUE(ui().is_modal());
        EXPECT_EQ(box->get_position(), (vec2i{115, 115}));  // where the button was pressed, not centred
        EXPECT_EQ(box->get_button(0).caption_, "OK");
        EXPECT_EQ(box->get_button(0).result_value_, 1);
        EXPECT_EQ(box->get_button(1).caption_, "Cancel");
        // Cancel carries the event type -1 instead of an action, in line with the Escape case
        // ending without an event.
        EXPECT_EQ(box->get_button(1).event_.event_type, -1);

        EXPECT_TRUE(tap(c.key));
        // The box's own result carries no id: the application sees the button's action or nothing.
        ASSERT_EQ(events.size(), c.acts ? 1u : 0u) << c.name;
        if (c.acts) {
            EXPECT_EQ(events[0].id, 10);
            EXPECT_EQ(events[0].event_type, event_kind::action);
            EXPECT_EQ(events[0].event_name, "delete");
        }
        ui().draw();  // the frame pass takes the answered box off
        EXPECT_TRUE(ui().get_pop_ups().empty()) << c.name;
        EXPECT_FALSE(ui().is_modal()) << c.name;
        // The next case puts another button with the same id at the same place, so this one has to
        // go first or two would lie under the click.
        top->remove_item(go, true);
    }
}

TEST_F(button_widgets_test, a_confirmation_without_a_message_still_asks_with_the_buttons_alone) {
    auto* go = child(new button("go", 10), {10, 10});
    go->set_ask_confirmation(true, "");
    click({115, 115});
    message_box* box = top_box();
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->get_item_count(), 1);  // no message label: the button row alone
    // The cast is unchecked; it relies on the count asserted just before, which leaves the button
    // row as the sole item in the box.
    auto* row = static_cast<container*>(box->get_item_at_index(0));
    ASSERT_EQ(row->get_item_count(), 2);
    // A click on "OK" answers as Enter does.
    row->get_item_at_index(0)->send_event(event(type_id::button, invalid_id));
    // The answer was sent straight to the button and not through the mouse or keyboard, so the
    // queue is run by hand before the result is read.
    ui().process_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, 10);
}

// The row index takes the place of an id in the event, hence 7 although no id was given. The state
// reported is the one that was set: click() does not turn it round before sending.
TEST_F(button_widgets_test, the_fold_arrow_reports_its_row_and_folded_state) {
    auto* arrow = child(new sub_list_button(), {10, 10});
    arrow->set_row_index(7);
    arrow->set_folded(true);
    arrow->click();
    ui().process_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, 7);
    EXPECT_EQ(events[0].event_type, event_kind::action);
    EXPECT_TRUE(events[0].b_value);
}

// Three events arrive from two value sends and one label send, so click() called directly flips
// the value from false to true without sending anything itself.
TEST_F(button_widgets_test, toggle_events_carry_undo_copies_only_when_their_flag_asks) {
    auto* on = child(new toggle("loop", 20, false), {10, 10});
    on->click();
    on->send_value_event();
    // Flag 0 governs value events and flag 1 label events, each on its own: setting this one must
    // not give the later label event any copies.
    on->set_undo_flag(0, true);
    on->send_value_event();
    on->set_label("loop all");
    on->send_label_event();  // bit 1 still clear
    ui().process_events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_TRUE(events[0].b_value);
    EXPECT_EQ(events[0].undo_event, nullptr);
    EXPECT_EQ(events[0].redo_event, nullptr);
    ASSERT_NE(events[1].undo_event, nullptr);
    ASSERT_NE(events[1].redo_event, nullptr);
    // The undo copy holds the opposite of the current value and the redo copy the value itself.
    // Both keep the toggle's id, by which the toggle recognises events meant for it.
    EXPECT_FALSE(events[1].undo_event->b_value);
    EXPECT_TRUE(events[1].redo_event->b_value);
    EXPECT_EQ(events[1].undo_event->id, 20);
    EXPECT_EQ(events[2].event_type, event_kind::text_changed);
    EXPECT_EQ(events[2].undo_event, nullptr);
}

TEST_F(button_widgets_test, an_edited_caption_sends_its_label_event_with_the_caption_it_replaced) {
    auto* on = child(new toggle("loop", 20, false), {10, 10});
    on->set_editable(true);
    on->set_undo_flag(1, true);
    on->open_label_editor();
    // Opening the editor moves the focus to the label inside it, so the focused item is the way to
    // reach the text field here.
    auto* field = dynamic_cast<label*>(ui().get_focused_item());
    ASSERT_NE(field, nullptr);
    // All four characters of "loop" are selected first, so the inserted text replaces the caption
    // instead of being added to it.
    field->set_selection(0, 4);
    field->insert_text("shuffle");
    EXPECT_TRUE(tap(vk_return));
    EXPECT_EQ(on->get_label(), "shuffle");
    EXPECT_FALSE(on->is_label_editor_open());
    EXPECT_EQ(on->get_label_editor(), nullptr);
    EXPECT_EQ(ui().get_focused_item(), on);
    ASSERT_EQ(events.size(), 1u);
    const event& sent = events[0];
    EXPECT_EQ(sent.event_type, event_kind::text_changed);
    EXPECT_EQ(sent.s_value, "shuffle");
    // s_data holds the replaced caption beside the new one in s_value. In the undo copy it is
    // s_value that holds "loop", since a toggle takes its caption from s_value when it processes a
    // text_changed event.
    EXPECT_EQ(sent.s_data, "loop");
    ASSERT_NE(sent.undo_event, nullptr);
    ASSERT_NE(sent.redo_event, nullptr);
    EXPECT_EQ(sent.undo_event->s_value, "loop");
    EXPECT_EQ(sent.redo_event->s_value, "shuffle");
    EXPECT_EQ(sent.redo_event->s_data, "loop");
}

TEST_F(button_widgets_test, the_caption_editor_opens_centred_on_an_editable_toggle_once) {
    auto* on = child(new toggle("On", 20, false), {50, 40});
    on->set_size(100, 20);
    on->open_label_editor();  // not editable
    EXPECT_EQ(on->get_label_editor(), nullptr);

    on->set_editable(true);
    on->open_label_editor();
    pop_up_widget* editor = on->get_label_editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(on->is_label_editor_open());
    EXPECT_EQ(ui().get_active_popup(), editor);
    EXPECT_EQ(editor->get_owner_item(), on);
    // "On" is 14 pixels: the label is 22 x 16, centred on the toggle at (150, 140) of 100 x 20.
    EXPECT_EQ(editor->get_position(), (vec2i{150 + 50 - 11, 140 + 10 - 8}));
    auto* field = dynamic_cast<label*>(editor->get_item_at_index(0));
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->is_editing());
    EXPECT_EQ(field->get_label(), "On");
    EXPECT_EQ(ui().get_focused_item(), field);
    // A second call while the editor is open must leave the same pop-up in place; a new one would
    // leave the field pointer used below pointing at the wrong editor.
    on->open_label_editor();
    EXPECT_EQ(on->get_label_editor(), editor);

    // Closing the pop-up drops the edit.
    field->insert_text("Off");
    ui().set_active_popup(nullptr);
    ui().process_events();
    EXPECT_EQ(on->get_label(), "On");
    EXPECT_FALSE(on->is_label_editor_open());
    EXPECT_TRUE(events.empty());
}

TEST_F(button_widgets_test, a_double_click_or_f2_opens_the_editor_of_an_editable_toggle_only) {
    auto* on = child(new toggle("On", 20, false), {10, 10});
    on->set_size(100, 20);
    // Plays the message order of a real double-click: press, release, then a double-click message
    // in place of the second press, and a last release. The point is 10 pixels into the toggle
    // both ways.
    const auto double_click = [this] {
        click({120, 120});
        ui().on_mouse(120, 120, mouse_button_left, mouse_double_click);
        ui().on_mouse(120, 120, mouse_button_left, mouse_release);
    };
    double_click();
    EXPECT_FALSE(on->is_label_editor_open());
    EXPECT_TRUE(on->get_value());  // the first click flips it; the second press of a double-click does not

    on->set_editable(true);
    double_click();
    EXPECT_TRUE(on->is_label_editor_open());
    // The editor left open by the double-click is closed here, otherwise the F2 check below would
    // pass without the key doing anything.
    ui().set_active_popup(nullptr);
    ui().process_events();

    ui().set_focus(on);
    int pressed = key_state_pressed;
    EXPECT_FALSE(on->key_event(vk_f2, pressed));  // opens, and lets the key go on
    EXPECT_TRUE(on->is_label_editor_open());
}

TEST_F(button_widgets_test, toggles_and_check_boxes_take_their_values_from_events_for_their_id) {
    auto* on = child(new toggle("loop", 20, false), {10, 10});
    auto* tick = child(new check_box("mute", 21, false), {10, 40});
    // The toggle is off and the foreign event says on, so an event wrongly accepted would show.
    // The check box gets the reverse further down for the same reason.
    on->process_event(value_event(99, true));
    EXPECT_FALSE(on->get_value());
    ui().process_event(value_event(20, true));
    EXPECT_TRUE(on->get_value());
    event renamed(type_id::toggle, 20);
    renamed.event_type = event_kind::text_changed;
    renamed.s_value = "repeat";
    ui().process_event(renamed);
    EXPECT_EQ(on->get_label(), "repeat");

    ui().process_event(value_event(21, true));
    EXPECT_TRUE(tick->is_checked());
    tick->process_event(value_event(99, false));
    EXPECT_TRUE(tick->is_checked());
    EXPECT_TRUE(events.empty());  // set from outside: nothing is sent
}

TEST_F(button_widgets_test, a_caption_too_wide_is_shortened_with_dots_or_left_out) {
    // "..." is 21 pixels; the room is the width less 8 (a toggle), less the square image and its
    // gap when there is one, or less the check square (a check box).
    const std::string caption = "abcdefghijklmn";  // 98 pixels
    // These items stay on the stack and never join the interface; fitting a caption needs just the
    // size, the image and the font metrics.
    imaged_toggle plain("", 20, false), narrow("", 21, false), imaged("", 22, false);
    plain.set_size(100, 20);
    narrow.set_size(28, 20);
    imaged.set_size(100, 20);
    imaged.image_ = fake_texture();
    check_box tick("", 23, false);
    tick.set_size(100, 16);
    // The caption comes after the sizes and the image because image_ is assigned directly, with no
    // setter that could fit the caption again.
    for (item* shown : std::vector<item*>{&plain, &narrow, &imaged, &tick}) shown->set_label(caption);
    // One letter more would need 77 + 21 = 98 pixels, over the room of 92.
    EXPECT_EQ(plain.get_display_label(), "abcdefghij...");  // 70 + 21 <= 92
    EXPECT_EQ(plain.get_label_size().x, 91);
    EXPECT_EQ(narrow.get_display_label(), "");  // 20 pixels of room: not even the dots
    EXPECT_EQ(narrow.get_label_size().x, 0);
    narrow.set_label("ab");  // 14 pixels fit the 20 even though the dots would not
    EXPECT_EQ(narrow.get_display_label(), "ab");
    // The square image is as wide as the height: 100 - 8 - 20 - 4 leaves 68, and a seventh letter
    // would need 49 + 21 = 70.
    EXPECT_EQ(imaged.get_display_label(), "abcdef...");  // room 68: 42 + 21
    EXPECT_EQ(tick.get_display_label(), "abcdefgh...");  // room right of the caption's start 80: 56 + 21
}

// The expected widths add up the parts: the caption, 8 for a toggle or list row, a square as wide
// as the height plus a gap of 4 for an image or check square, and the skin image's width plus 4
// for an inline button.
TEST_F(button_widgets_test, automatic_size_makes_room_for_the_whole_caption_and_keeps_the_height) {
    metrics_->set_skin_image_size(23, 1, {16, 12});
    const std::string caption = "abcdefghij";  // 70 pixels
    struct case_t {
        const char* what;
        std::unique_ptr<item> subject;
        int expected_width;
    };
    auto with_image = std::make_unique<imaged_toggle>("", 1, false);
    with_image->image_ = fake_texture();
    auto with_icon = std::make_unique<toggle>("", 2, false);
    with_icon->set_skin_icon(1, 23);
    auto row_with_both = std::make_unique<list_item>("", 3);
    row_with_both->set_icon(fake_texture(), 1.0);
    row_with_both->set_skin_icon(1, 23);
    case_t cases[] = {
        {"toggle", std::make_unique<toggle>("", 4, false), 70 + 8},
        {"toggle with an image", std::move(with_image), 70 + 8 + 30 + 4},
        {"toggle with an inline button", std::move(with_icon), 70 + 8 + 16 + 4},
        {"list row with both", std::move(row_with_both), 70 + 8 + 30 + 4 + 16 + 4},
        {"check box", std::make_unique<check_box>("", 5, false), 70 + 30 + 4},
    };
    for (case_t& c : cases) {
        // A width of 40 is too small for the caption in every case, so automatic sizing must widen
        // the item and also bring back the full text. The height of 30 must survive, as it sets
        // the width of the image square.
        c.subject->set_size(40, 30);
        c.subject->set_label(caption);
        c.subject->set_auto_size(true);
        EXPECT_EQ(c.subject->get_size(), (vec2i{c.expected_width, 30})) << c.what;
        EXPECT_EQ(c.subject->get_display_label(), caption) << c.what;
    }
    // A caption no wider than the height takes no room for the image.
    imaged_toggle narrow("ab", 6, false);
    // "ab" is 14 pixels wide and the height is 16, so the width stays 14 + 8 = 22; with room for
    // the image it would be 22 + 16 + 4 = 42.
    narrow.image_ = fake_texture();
    narrow.set_auto_size(true);
    EXPECT_EQ(narrow.get_size(), (vec2i{14 + 8, 16}));
    EXPECT_EQ(narrow.get_display_label(), "ab");
}

TEST_F(button_widgets_test, a_skin_icon_takes_its_image_size_at_the_right_end_and_room_from_the_caption) {
    metrics_->set_skin_image_size(23, 1, {16, 12});
    toggle row("", 20, false);
    row.set_size(100, 20);
    row.set_skin_icon(1, 23);
    EXPECT_TRUE(row.has_skin_icon());
    EXPECT_EQ(row.get_skin_icon_element(), 23);
    row.set_label("abcdefghijklmn");  // 98 pixels into a room of 100 - 8 - (16 + 4)
    EXPECT_EQ(row.get_display_label(), "abcdefg...");
    // The icon's zone works as an inline button: a click there leaves the value alone.
    mouse_info click;
    // On a row 100 wide, x 88 falls on the 16 pixel icon at the right end, while x 40 further down
    // falls on the caption. The second click proves that the toggle does react, so the unchanged
    // value after the first is due to the icon.
    click.local = {88, 10};
    for (const int action : {mouse_press, mouse_release}) {
        click.action = action;
        EXPECT_TRUE(row.mouse_event(click));
    }
    EXPECT_FALSE(row.get_value());
    click.local = {40, 10};
    for (const int action : {mouse_press, mouse_release}) {
        click.action = action;
        row.mouse_event(click);
    }
    EXPECT_TRUE(row.get_value());
    // Kind 0 removes the icon even though an element is passed, and the caption is fitted again to
    // the full room of 92 without another set_label().
    row.set_skin_icon(0, 23);
    EXPECT_FALSE(row.has_skin_icon());
    EXPECT_EQ(row.get_display_label(), "abcdefghij...");
}

TEST_F(button_widgets_test, a_skin_icon_keeps_its_kind_and_only_kind_0_means_none) {
    metrics_->set_skin_image_size(23, 1, {16, 12});
    struct kind_case {
        int kind;
        bool shown;
        const char* caption;
    };
    for (const kind_case c : {kind_case{0, false, "abcdefghij..."}, {1, true, "abcdefg..."}, {2, true, "abcdefg..."},
                              {-1, true, "abcdefg..."}}) {
        toggle row("abcdefghijklmn", 20, false);
        row.set_size(100, 20);
        // Each case starts from an icon already shown, so kind 0 has to take it away and give its
        // room back, and the other kinds have to replace the 3.
        row.set_skin_icon(3, 23);
        row.set_skin_icon(c.kind, 23);
        EXPECT_EQ(row.get_skin_icon_kind(), c.kind);
        EXPECT_EQ(row.has_skin_icon(), c.shown) << c.kind;
        EXPECT_EQ(row.get_display_label(), c.caption) << c.kind;
        // A copy (a template inserted into a widget) keeps the kind.
        const toggle copy(row);
        EXPECT_EQ(copy.get_skin_icon_kind(), c.kind);
    }
}

// Type 78 leaves the size that was set, while type 13 takes the 24 x 12 of its skin image. The
// plain type is tried first because the other one overwrites the size.
TEST_F(button_widgets_test, the_toggle_skin_types_of_the_coloured_looks_draw_without_an_image) {
    metrics_->set_skin_image_size(13, 1, {24, 12});
    toggle shown("pin", 20, false);
    shown.set_size(100, 20);
    shown.set_skin_type(78);
    EXPECT_TRUE(shown.is_plain());
    EXPECT_EQ(shown.get_size(), (vec2i{100, 20}));
    shown.set_skin_type(13);
    EXPECT_FALSE(shown.is_plain());
    EXPECT_EQ(shown.get_size(), (vec2i{24, 12}));
    EXPECT_EQ(shown.get_skin_type(), 13);
}

// The prepared items are locals that die with the test body, so the widget has to own copies;
// holding their addresses would leave it with dangling children.
TEST_F(button_widgets_test, prepared_items_are_inserted_as_copies) {
    button prepared_button("Apply", 30);
    label prepared_label("Name", 31);
    toggle prepared_toggle("Loop", 32, true);
    prepared_toggle.set_editable(true);
    top->insert_button(prepared_button);
    top->insert_label(prepared_label);
    top->insert_toggle(prepared_toggle);
    ASSERT_EQ(top->get_item_count(), 3);
    const auto* copied = dynamic_cast<toggle*>(top->get_item(32, type_id::toggle));
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, &prepared_toggle);
    EXPECT_TRUE(copied->get_value());
    EXPECT_TRUE(copied->is_editable());
    EXPECT_EQ(top->get_item(30, type_id::button)->get_label(), "Apply");
    EXPECT_EQ(top->get_item(31, type_id::label)->get_label(), "Name");
    // The original has no parent even after the insertion, which shows that the copy alone joined
    // the widget.
    EXPECT_EQ(prepared_button.get_parent(), nullptr);
}

// State 1 selects image 73 and state 2 image 74; the indicator is visible only if the state is not
// 0 and the header is sortable. The images differ by one pixel in height, so the size check tells
// them apart.
TEST_F(button_widgets_test, the_sort_indicator_shows_the_sort_direction_when_the_header_sorts) {
    metrics_->set_skin_image_size(73, 1, {9, 5});
    metrics_->set_skin_image_size(74, 1, {9, 6});
    table_header header(40);
    table_header::sort_button* indicator = header.get_sort_button();
    const struct {
        int state;
        bool sortable;
        bool shown;
        int skin_type;
        vec2i size;
    } cases[] = {{1, true, true, 73, {9, 5}}, {2, true, true, 74, {9, 6}}, {2, false, false, 74, {9, 6}},
                 {0, true, false, 74, {9, 6}}};
    for (const auto& c : cases) {
        header.set_sort_state(c.state);
        header.set_sortable(c.sortable);
        // The update comes after both setters so that it works from the complete pair of state and
        // flag. All cases share one header, so each starts from what the one before it left.
        header.update_sort_button();
        EXPECT_EQ(indicator->is_visible(), c.shown) << c.state;
        EXPECT_EQ(indicator->get_skin_type(), c.skin_type) << c.state;
        EXPECT_EQ(indicator->get_size(), c.size) << c.state;
    }
}

}  // namespace
}  // namespace kelm::velg::test
