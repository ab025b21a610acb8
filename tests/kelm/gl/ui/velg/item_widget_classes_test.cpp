// What each item widget class is when built: its type, look, size and starting values; and how
// a label sizes itself to its text, also while it is edited, and takes a replayed text.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kelm/gl/ui/velg/button.h"
#include "kelm/gl/ui/velg/check_box.h"
#include "kelm/gl/ui/velg/color_picker.h"
#include "kelm/gl/ui/velg/icon.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/line.h"
#include "kelm/gl/ui/velg/list_item.h"
#include "kelm/gl/ui/velg/menu_button.h"
#include "kelm/gl/ui/velg/menu_toggle.h"
#include "kelm/gl/ui/velg/pan_zoom_slider.h"
#include "kelm/gl/ui/velg/slider.h"
#include "kelm/gl/ui/velg/slider_2d.h"
#include "kelm/gl/ui/velg/slider_ltc.h"
#include "kelm/gl/ui/velg/time_bar_widget.h"
#include "kelm/gl/ui/velg/toggle.h"
#include "velg_fixture.h"

namespace kelm::velg::test {
namespace {

class item_widget_classes_test : public velg_test {};

TEST_F(item_widget_classes_test, each_class_starts_with_its_type_look_and_size) {
    // One row of expectations. It holds a function instead of a finished item, so each item is
    // built inside the loop and destroyed before the next one.
    struct class_case {
        const char* name;
        std::function<std::unique_ptr<item>()> make;
        int type;
        int skin_type;
        vec2i size;
        bool auto_size;
    };
    // The one-letter label is 7 pixels wide, so a menu toggle comes to 7 + 8 = 15, while the menu
    // button is held at 120. The height is 13 x 1.25 = 16.25, so 16. Classes with a fixed size
    // have the automatic flag off.
    const class_case cases[] = {
        {"button", [] { return std::make_unique<button>("b", 1); }, 2, 1, {120, 16}, true},
        {"sub_list_button", [] { return std::make_unique<sub_list_button>(); }, 2, 1, {120, 16}, true},
        {"check_box", [] { return std::make_unique<check_box>("c", 1, true); }, 40, 113, {120, 16}, true},
        // Menu entries size themselves at once: label width + 8 (a menu button at least 120), font
        // height x 1.25.
        {"menu_button", [] { return std::make_unique<menu_button>("m", 1); }, 28, 1, {120, 16}, true},
        {"menu_toggle", [] { return std::make_unique<menu_toggle>("m", 1, false); }, 30, 1, {15, 16}, true},
        {"sub_menu_toggle", [] { return std::make_unique<sub_menu_toggle>("m", 1); }, 25, 1, {15, 16}, true},
        {"toggle", [] { return std::make_unique<toggle>("t", 1, false); }, 3, 15, {120, 16}, false},
        {"list_item", [] { return std::make_unique<list_item>("l", 9); }, 14, 123, {120, 16}, false},
        {"color_picker", [] { return std::make_unique<color_picker>("c", 1); }, 18, 1, {140, 320}, false},
        {"icon", [] { return std::make_unique<icon>("i", 1); }, 29, 1, {120, 16}, true},
        {"label", [] { return std::make_unique<label>("l", 1); }, 21, 46, {120, 16}, true},
        {"line", [] { return std::make_unique<line>("l", 1); }, 22, 1, {120, 8}, false},
        {"sized line", [] { return std::make_unique<line>(30, 200, 2.0f, true, 1); }, 22, 1, {30, 200}, false},
        {"pan_zoom_slider", [] { return std::make_unique<pan_zoom_slider>(1, 2, 4, 0, 10); }, 7, 1, {120, 10}, false},
        {"slider", [] { return std::make_unique<slider>("s", 1, 0.5, 0, 1); }, 4, 4, {120, 16}, true},
        {"slider_2d",
         [] { return std::make_unique<slider_2d>("s", 1, value_pair{0, 0}, value_pair{0, 0}, value_pair{1, 1}); },
         15, 15, {120, 40}, false},
        {"slider_ltc", [] { return std::make_unique<slider_ltc>("s", 1, 0, 0, 10); }, 5, 15, {120, 20}, false},
        {"time_bar_widget", [] { return std::make_unique<time_bar_widget>(1); }, 34, 1, {120, 30}, false},
    };
    for (const class_case& c : cases) {
        const std::unique_ptr<item> made = c.make();
        // Adds the class name to each failure message, since the expectations below are the same
        // for each row.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(made->get_type(), c.type);
        // The type differs from class to class, but the kind is the same for the whole table.
        EXPECT_EQ(made->get_kind(), kind_item);
        EXPECT_EQ(made->get_skin_type(), c.skin_type);
        EXPECT_EQ(made->get_size(), c.size);
        EXPECT_EQ(made->get_auto_size(), c.auto_size);
    }
}

TEST_F(item_widget_classes_test, starting_values) {
    // The number given to a list item becomes its custom id; the ordinary id stays invalid until
    // it is set.
    list_item row("row", 42);
    EXPECT_EQ(row.get_id(), invalid_id);
    EXPECT_EQ(row.get_custom_id(), 42);
    EXPECT_EQ(row.get_row_index(), -1);
    EXPECT_TRUE(row.is_folded());
    EXPECT_TRUE(row.is_draggable());
    EXPECT_FALSE(row.get_value());

    color_picker picker("p", 1);
    EXPECT_TRUE(picker.is_extended());
    EXPECT_EQ(picker.get_picked_color(), (rgba{1, 1, 1, 1}));
    EXPECT_EQ(picker.get_hsv(), (hsv{-1, 0, 1}));  // white is a grey: no hue

    label text("two words", 1);
    EXPECT_FALSE(text.is_editable());
    EXPECT_EQ(text.get_placeholder(), "Search");
    // An assertion, because the next line reads element 0 and must not run on an empty list.
    ASSERT_EQ(text.get_text_lines().size(), 1u);
    EXPECT_EQ(text.get_text_lines()[0].label_string_, "two words");

    line rule("l", 1);
    EXPECT_TRUE(rule.shows_indicator());
    EXPECT_FALSE(rule.is_vertical());
    EXPECT_EQ(rule.get_line_width(), 1.0f);
    line sized(30, 200, 2.0f, true, 1);
    EXPECT_TRUE(sized.is_vertical());
    EXPECT_EQ(sized.get_line_width(), 2.0f);
    EXPECT_FALSE(sized.is_manipulable());

    // The text joins label and value and keeps two decimals, so 0.123 reads 0.12.
    slider bar("s", 1, 0.123, 0, 1);
    EXPECT_EQ(bar.get_value_text(), "s: 0.12");

    // The value of 45 lies outside the corrected range and is still shown as given: 45 = 30 + 15,
    // which is one second and 15 frames.
    slider_ltc time("t", 1, 45, -3, -5);  // the range is raised to 0..0
    EXPECT_EQ(time.get_min_value(), 0);
    EXPECT_EQ(time.get_max_value(), 0);
    EXPECT_EQ(time.get_value_text(), "00:00:01:15");  // 45 frames at 30 per second

    pan_zoom_slider range(1, 2, 4, 0, 10);
    EXPECT_EQ(range.get_low_value(), 2);
    EXPECT_EQ(range.get_high_value(), 4);
    EXPECT_EQ(range.get_knob_size(), 6);
    EXPECT_TRUE(range.get_markers().empty());

    time_bar_widget ruler(1);
    EXPECT_EQ(ruler.get_division_interval(), 160);
    EXPECT_EQ(ruler.get_min_division_interval(), 80);
    EXPECT_FALSE(ruler.shows_reference_time());
}

TEST_F(item_widget_classes_test, rgb_to_hsv_gives_shares_of_a_turn) {
    // Hue runs from 0 to 1 around the colour circle: red 0, green one third, blue two thirds.
    // Saturation is the spread between the largest and smallest channel divided by the largest, so
    // a half-bright blue is still fully saturated, with value 0.5.
    EXPECT_EQ(rgb_to_hsv({1, 0, 0, 1}), (hsv{0, 1, 1}));
    EXPECT_EQ(rgb_to_hsv({0, 1, 0, 1}), (hsv{1.0 / 3, 1, 1}));
    EXPECT_EQ(rgb_to_hsv({0, 0, 0.5, 1}), (hsv{2.0 / 3, 1, 0.5}));
    // Magenta lies halfway between blue and the return to red: (2/3 + 1) / 2 = 5/6. The comparison
    // is exact, so a formula that rounds differently can fail here.
    EXPECT_EQ(rgb_to_hsv({1, 0, 1, 1})[0], 5.0 / 6);
    // With equal channels there is no hue to compute, and -1 marks that, which keeps it apart from
    // the 0 of red.
    EXPECT_EQ(rgb_to_hsv({0.2, 0.2, 0.2, 1}), (hsv{-1, 0, 0.2}));
}

TEST_F(item_widget_classes_test, menu_entries_show_the_shortcut_of_their_id) {
    // The bindings are added before the entries are built, because the entries already show their
    // shortcut when constructed.
    ui().add_key_binding(key_binding::make('S', {.control = true}, 7, "save"));
    // A binding without a usable id. It is here to tempt the entry below that has no id either.
    ui().add_key_binding(key_binding::make('S', {.control = true, .shift = true}, invalid_id, "nothing"));
    menu_button save("Save", 7);
    EXPECT_EQ(save.get_shortcut_text(), "Ctrl+S");
    // "Ctrl+S" has six characters, so it measures 42 by 13.
    EXPECT_EQ(save.get_shortcut_size(), (vec2i{6 * char_width, line_height}));
    EXPECT_FALSE(save.get_accept_all_buttons());
    menu_toggle toggle_save("Save", 7, true);
    EXPECT_EQ(toggle_save.get_shortcut_text(), "Ctrl+S");
    // The ids are equal, both invalid_id, and still no shortcut may appear: an invalid id never
    // counts as a match here.
    menu_toggle without_id("Other", invalid_id, false);
    EXPECT_EQ(without_id.get_shortcut_text(), "");
    EXPECT_EQ(without_id.get_shortcut_size(), (vec2i{0, 0}));
    menu_button unbound("Open", 8);
    EXPECT_EQ(unbound.get_shortcut_text(), "");
}

// A label in the middle of an edit.
class editing_label : public label {
public:
    // Sets the flag directly instead of calling set_edit_mode, so the label counts as being edited
    // without the other effects of that call.
    editing_label(const std::string& text, int id) : label(text, id) { editing_ = true; }
};

TEST_F(item_widget_classes_test, a_label_destroyed_while_edited_sends_its_text_first) {
    // Events are stored by value, since the reference is good only during the callback.
    std::vector<event> seen;
    ui().set_event_callback([&seen](event& e) { seen.push_back(e); });
    // Each label is destroyed at the end of its own line. The second one was not being edited and
    // must send nothing, hence the single event expected below.
    std::make_unique<editing_label>("typed", 5).reset();
    std::make_unique<label>("idle", 6).reset();
    // Both labels are gone by now, so the event has to carry the id and the text itself.
    ui().process_events();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].event_type, event_kind::text_changed);
    EXPECT_EQ(seen[0].id, 5);
    EXPECT_EQ(seen[0].s_value, "typed");
}

TEST_F(item_widget_classes_test, a_label_lays_out_a_new_text_but_not_during_an_edit) {
    label shown("old", 1);
    // The mode is set before the text. In this mode a newline starts a new line of the label
    // instead of turning into a space.
    shown.set_text_mode(2);
    shown.set_label("first line\nsecond");
    ASSERT_EQ(shown.get_text_lines().size(), 2u);
    EXPECT_EQ(shown.get_text_lines()[1].label_string_, "second");
    // The width is that of the longest line: "first line" has 10 characters, so 70 pixels.
    EXPECT_EQ(shown.get_label_size().x, char_width * 10);

    editing_label edited("typed", 2);
    edited.set_editable(true);
    // A text from outside is dropped during an edit, so that it cannot overwrite what the user is
    // typing. Both the label and its laid-out lines must stay as they were.
    edited.set_label("from outside");
    EXPECT_EQ(edited.get_label(), "typed");
    EXPECT_EQ(edited.get_text_lines()[0].label_string_, "typed");
}

TEST_F(item_widget_classes_test, a_label_sizes_itself_to_all_its_lines_within_its_limits) {
    widget window("", 1, true, false, true, {0, 0});
    auto* shown = new label("", 2);
    window.insert_item(shown);
    shown->set_text_mode(2);
    shown->set_label("a first line\nsecond\nthird\nfourth");  // 84 pixels at most, 4 lines
    // The longest line has 12 characters: 84 + 8 = 92 wide, and 4 x 13 + 4 = 56 high.
    EXPECT_EQ(shown->get_size(), (vec2i{84 + 8, 4 * line_height + 4}));
    // The window follows its child without a call of its own, and adds 2 pixels on each side: 96
    // by 60.
    EXPECT_EQ(window.get_size(), (vec2i{2 + 92 + 2, 2 + 56 + 2}));
    shown->set_max_size(60, 40);
    EXPECT_EQ(shown->get_size(), (vec2i{60, 40}));
    // The maximum is lifted first, so that the next call shows the effect of the minimum alone:
    // the natural 92 by 56 is raised to 100 by 70.
    shown->set_max_size(500, 500);
    shown->set_min_size(100, 70);
    EXPECT_EQ(shown->get_size(), (vec2i{100, 70}));
}

TEST_F(item_widget_classes_test, a_replayed_text_event_sets_the_text_of_the_label_it_names) {
    widget window("", 1, true, false, true, {0, 0});
    // The label is looked up by id through the top containers, so its window has to be one of
    // them.
    ui().add_top_container(&window);
    auto* shown = new label("old", 5);
    window.insert_item(shown);
    // Builds an event as a label would send it and feeds it straight to the interface.
    const auto replay = [this](int id, int kind, const std::string& text) {
        event e(type_id::label, id);
        e.event_type = kind;
        e.s_value = text;
        ui().process_event(e);
    };
    replay(5, event_kind::text_changed, "new text");
    EXPECT_EQ(shown->get_label(), "new text");
    // The new text also resizes the label: 8 x 7 + 8 = 64.
    EXPECT_EQ(shown->get_width(), 8 * char_width + 8);
    // Two events that must change nothing: the first names an id that no label here has, the
    // second has the right id but the wrong kind.
    replay(6, event_kind::text_changed, "another label's");
    replay(5, event_kind::value_changed, "not a text event");
    EXPECT_EQ(shown->get_label(), "new text");
    // The window lives on the stack, so the interface must forget it before it goes out of scope,
    // and must not delete it.
    ui().remove_top_container(&window, false);
}

TEST_F(item_widget_classes_test, an_edited_label_is_as_large_as_its_text_for_hit_tests_and_the_layout) {
    widget window("", 1, true, false, true, {0, 0});
    auto* field = new label("", 2);
    window.insert_item(field);
    // The fixed size to which the field has to return when the edit ends.
    field->set_size(30, 16);
    field->set_editable(true);
    field->set_edit_mode(true);
    field->insert_text("a text wider than the field");  // 189 pixels
    // The text has 27 characters: 27 x 7 + 8 = 197 wide, and 13 + 4 = 17 high. This replaces the
    // fixed size for as long as the edit lasts.
    EXPECT_EQ(field->get_size(), (vec2i{189 + 8, line_height + 4}));
    // The point at x = 150 lies beyond the fixed width of 30 but within 197, so it tells the two
    // sizes apart. Below, after the edit, the same point must miss.
    EXPECT_TRUE(field->is_inside({150, 5}));
    EXPECT_EQ(window.get_width(), 2 + 197 + 2);
    // Ending the edit restores the fixed size, and the window shrinks with it from 201 to 34.
    field->set_edit_mode(false);
    EXPECT_EQ(field->get_size(), (vec2i{30, 16}));
    EXPECT_FALSE(field->is_inside({150, 5}));
    EXPECT_EQ(window.get_width(), 2 + 30 + 2);
}

TEST_F(item_widget_classes_test, a_toggle_keeps_its_size_when_its_label_changes) {
    toggle t("short", 1, false);
    // Fitted to its text, the new label would need 31 x 7 + 8 = 225 pixels. A toggle does not size
    // itself automatically, so 50 by 20 must survive.
    t.set_size(50, 20);
    t.set_label("a much longer label than before");
    EXPECT_EQ(t.get_size(), (vec2i{50, 20}));
    // A click flips the value and returns the new one: true from the initial false, then false
    // again.
    EXPECT_TRUE(t.click());
    EXPECT_TRUE(t.get_value());
    EXPECT_FALSE(t.click());
}

}  // namespace
}  // namespace kelm::velg::test
