// The composite widgets: what each one is and holds when built, and that each one inserted into a
// window, laid out and deleted with it leaves nothing behind that the toolkit could still reach
// (under AddressSanitizer a stale pointer is a use after free).

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kelm/gl/ui/velg/button.h"
#include "kelm/gl/ui/velg/combo.h"
#include "kelm/gl/ui/velg/contextual_menu.h"
#include "kelm/gl/ui/velg/file_dialog.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/list.h"
#include "kelm/gl/ui/velg/menu.h"
#include "kelm/gl/ui/velg/message_box.h"
#include "kelm/gl/ui/velg/tab_widget.h"
#include "kelm/gl/ui/velg/table.h"
#include "kelm/gl/ui/velg/table_header.h"
#include "kelm/gl/ui/velg/widget_gl.h"
#include "kelm/system/file_structure.h"
#include "kelm/system/system_folders.h"
#include "tests/kelm/gl/ui/velg/velg_fixture.h"

namespace kelm::velg::test {
namespace {

// Checks what the composite widgets hold when built and that they leave nothing in the interface
// when they die. The table of cases feeds one life-cycle test that inserts, focuses, lays out and
// deletes a widget of each listed kind; the other tests look at single widgets. composite_test
// supplies a window, message_box_test adds an event recorder and button helpers, and
// file_dialog_test resets the geometry that dialogs share. The deletion tests follow a fixed
// order: queue an event, delete its sender, then process the queue, so that a stale sender would
// be noticed.
struct composite_case {
    const char* name;
    std::function<item*()> make;
    int type;
    int kind;
};

// The cases hold factories instead of items, so a widget is built when the test runs, after the
// fixture has set up the interface and metrics, and each call gives a new one. The static table is
// built once, on the first call. Whoever calls make takes charge of the result; here that is
// passed on to the window.
const std::vector<composite_case>& composite_cases() {
    static const std::vector<composite_case> cases = {
        {"list", [] { return new list("rows", 11, true, false, true, {0, 0}); }, type_id::list, kind_container},
        {"combo drop-down",
         [] { return new combo::combo_drop_down("drop", 12, true, false, true, {0, 0}); }, type_id::list,
         kind_container},
        {"combo", [] { return new combo("choose", 13); }, type_id::combo, kind_item},
        {"menu", [] { return new menu("bar", 14); }, type_id::menu, kind_container},
        {"tab widget", [] { return new tab_widget("tabs", 15, true, true, false, {0, 0}, true); }, type_id::tab_widget,
         kind_container},
        {"GL widget", [] { return new widget_gl("gl", 16, true, true, false, {0, 0}); }, type_id::widget_gl,
         kind_container},
        {"contextual menu", [] { return new contextual_menu("menu", 17, nullptr); }, type_id::contextual_menu,
         kind_container},
        {"message box",
         [] {
             // The content widget is handed to the box and goes with it, so this case also covers
             // ownership one level deeper.
             return new message_box("box", "text", 18, {0, 0}, false, message_box_button("OK", 1, event(), 13),
                                    new widget("content", 19, true, false, true, {0, 0}));
         },
         type_id::message_box, kind_container},
        {"table", [] { return new table("table", 20); }, type_id::table, kind_container},
        {"table row", [] { return new table::table_row(3); }, type_id::widget, kind_container},
        {"table cell", [] { return new table_cell(21); }, type_id::table_cell, kind_container},
        {"table header", [] { return new table_header(22); }, type_id::table_cell, kind_container},
    };
    return cases;
}

// The last item of the subtree: what a walk into the composite reaches last.
item* innermost(item* subject) {
    // An item that isn't a container has nothing inside, so it stands for itself. For containers
    // back() needs a non-empty result, also for one built without children, such as a new list.
    if (subject->get_kind() != kind_container) return subject;
    return static_cast<container*>(subject)->get_items_by_type(0).back();
}

class composite_test : public velg_test {
protected:
    // The interface keeps the window, and the test ends it with remove_top_container(window,
    // true), which deletes it along with its content.
    widget* add_window() {
        auto* window = new widget("window", 1, true, true, false, {0, 0});
        ui().add_top_container(window);
        return window;
    }
};

TEST_F(composite_test, every_composite_has_its_type_and_lives_and_dies_inside_a_window) {
    for (const composite_case& c : composite_cases()) {
        SCOPED_TRACE(c.name);
        widget* window = add_window();
        item* subject = c.make();
        // Read now, because the subject no longer exists when the id is looked up at the end.
        const int id = subject->get_id();
        EXPECT_EQ(subject->get_type(), c.type);
        EXPECT_EQ(subject->get_kind(), c.kind);
        window->insert_item(subject);
        ASSERT_TRUE(window->contains_item(subject));
        // What the interface may hold on to: focus, hover, a queued callback event.
        ui().give_focus_directly(innermost(subject));
        ui().set_hovered_item(subject);
        // Reached only if the event outlives its sender: the failure sits in the callback, so
        // delivery itself breaks the test.
        subject->set_callback([](event&) { FAIL() << "a dead sender's event was delivered"; });
        // Queued, not delivered. The window is removed before process_events runs; the other way
        // round, the callback would fire with the sender still alive and the test would fail.
        subject->send_event(event(c.type, subject->get_id()));
        // Laying out once before the deletion lets the composite set up its geometry, so whatever
        // that creates has to be cleaned up as well.
        window->update_size();
        ui().remove_top_container(window, true);
        ui().process_events();
        EXPECT_EQ(ui().get_focused_item(), nullptr);
        EXPECT_EQ(ui().get_hovered_item(), nullptr);
        EXPECT_EQ(ui().get_item(id, 0), nullptr);
    }
}

TEST_F(composite_test, a_new_list_has_no_rows_no_selection_and_the_default_row_geometry) {
    list rows("rows", 1, true, false, true, {0, 0});
    EXPECT_EQ(rows.get_item_count(), 0);
    // -1 stands for no row, both for the current one and for the anchor.
    EXPECT_EQ(rows.get_current_index(), -1);
    EXPECT_EQ(rows.get_anchor_index(), -1);
    EXPECT_TRUE(rows.get_selected_indexes().empty());
    EXPECT_EQ(rows.get_selection_mode(), selection_single);
    EXPECT_EQ(rows.get_items_size(), (vec2i{120, 16}));
    EXPECT_EQ(rows.get_indent(), 20);
    EXPECT_EQ(rows.get_extra_texts_x(), 256);
    EXPECT_EQ(rows.get_extra_text_width(), 48);
    EXPECT_TRUE(rows.get_auto_size_mode());
    EXPECT_FALSE(rows.is_editable());
    EXPECT_FALSE(rows.are_items_draggable());
}

TEST_F(composite_test, a_combo_shows_its_text_as_tooltip_and_is_as_high_as_its_arrow_image) {
    // The image size is set before the combo is built, as its height comes from there: 22 here,
    // and 0 for the second combo after the image size has become 0 x 0. The width of 120 does not
    // depend on the image.
    metrics_->set_skin_image_size(skin_combo_arrow, 1, {16, 22});
    combo with_arrow("Pick a display", 3);
    EXPECT_EQ(with_arrow.get_label(), "");
    EXPECT_EQ(with_arrow.get_tooltip(), "Pick a display");
    EXPECT_EQ(with_arrow.get_size(), (vec2i{120, 22}));
    EXPECT_EQ(with_arrow.get_skin_type(), skin_combo);
    EXPECT_EQ(with_arrow.get_alignment().x, 1);
    EXPECT_EQ(with_arrow.get_current_index(), -1);
    EXPECT_EQ(with_arrow.get_drop_down(), nullptr);
    EXPECT_EQ(with_arrow.get_drop_down_max_height(), 320);

    metrics_->set_skin_image_size(skin_combo_arrow, 1, {0, 0});
    EXPECT_EQ(combo("no arrow", 4).get_height(), 0);
}

// Drawn at 10, 30 with a size of 120 x 20, the outer quad spans x 10 to 130 and y 30 to 50, and
// the inner one lies a pixel inside, 11 to 129 and 31 to 49. Each quad lists top left, bottom
// left, top right, bottom right.
TEST_F(composite_test, a_combo_fills_its_frame_and_the_frame_inset_by_one_pixel) {
    metrics_->set_skin_image_size(skin_combo_arrow, 1, {16, 20});
    combo subject("combo", 3);
    subject.draw({10, 30}, 1.0f);
    const vertex_list<vertex_v2f>& v = subject.get_vertices();
    ASSERT_EQ(v.count(), 8u);
    const std::vector<std::pair<float, float>> expected = {{10, 30},  {10, 50}, {130, 30}, {130, 50},
                                                           {11, 31},  {11, 49}, {129, 31}, {129, 49}};
    for (size_t n = 0; n < expected.size(); ++n) {
        EXPECT_EQ(v[n].x, expected[n].first) << "vertex " << n;
        EXPECT_EQ(v[n].y, expected[n].second) << "vertex " << n;
    }
    // Drawing must end with the vertex list unmapped again.
    EXPECT_FALSE(v.is_mapped());
    // Refilled at its new place on the next frame.
    subject.draw({0, 0}, 1.0f);
    // v is a reference to the combo's own list, so it shows the second drawing. Vertex 3 is the
    // outer bottom-right corner, which at origin 0, 0 equals the size, 120 x 20.
    EXPECT_EQ(v[3].x, 120);
    EXPECT_EQ(v[3].y, 20);
}

// A combo with its drop-down open, as opening it leaves things: the pop-up active, its list
// focused and hovered.
class combo_left_open : public combo {
public:
    // The combo owns the pop-up through the unique_ptr, and the pop-up gets the list by
    // insert_item; drop_down_ is a second, non-owning way to the same list. The interface holds a
    // plain pointer to the pop-up, which the combo has to withdraw when it dies.
    explicit combo_left_open(int id) : combo("open", id) {
        drop_down_widget_ = std::make_unique<pop_up_widget>(this);
        drop_down_ = new combo_drop_down("", invalid_id, true, false, true, {0, 0});
        drop_down_widget_->insert_item(drop_down_);
        velg_interface::instance().set_active_popup(drop_down_widget_.get());
    }
};

TEST_F(composite_test, a_combo_dying_with_its_drop_down_open_takes_it_out_of_the_interface) {
    widget* window = add_window();
    auto* subject = new combo_left_open(3);
    window->insert_item(subject);
    combo::combo_drop_down* drop = subject->get_drop_down();
    // Confirms the starting state, as a null pop-up at the end would mean little if none had been
    // active before.
    ASSERT_EQ(ui().get_active_popup(), subject->get_drop_down_widget());
    ui().give_focus_directly(drop);
    ui().set_hovered_item(drop);
    // Leaves an event in the queue whose sender, the list, is deleted with the window on the next
    // line. drop must not be used after that.
    drop->send_container_event(event_kind::pop_up_closed);
    ui().remove_top_container(window, true);
    ui().process_events();
    EXPECT_EQ(ui().get_active_popup(), nullptr);
    EXPECT_EQ(ui().get_focused_item(), nullptr);
    EXPECT_EQ(ui().get_hovered_item(), nullptr);
}

TEST_F(composite_test, a_tab_widget_starts_without_pages_margin_or_spacing) {
    tab_widget tabs("tabs", 2, true, true, false, {0, 0}, true);
    EXPECT_EQ(tabs.get_margin(), 0);
    EXPECT_EQ(tabs.get_spacing(), 0);
    EXPECT_TRUE(tabs.get_pages().empty());
    EXPECT_EQ(tabs.get_current_tab_id(), -1);
    EXPECT_EQ(tabs.get_current_page(), nullptr);
    EXPECT_EQ(tabs.get_tab_button_size(), (vec2i{120, 16}));
    EXPECT_TRUE(tabs.shows_page_combo());
    EXPECT_TRUE(tabs.has_tab_list_options());
    // The last constructor argument alone differs in meaning here: it decides whether the tab list
    // options exist.
    EXPECT_FALSE(tab_widget("plain", 3, true, true, false, {0, 0}, false).has_tab_list_options());
}

TEST_F(composite_test, a_gl_widget_is_320_by_240_without_margin_and_no_smaller_than_its_title_bar) {
    widget_gl with_title("scene", 2, true, true, false, {0, 0});
    EXPECT_EQ(with_title.get_size(), (vec2i{320, 240}));
    EXPECT_EQ(with_title.get_margin(), 0);
    EXPECT_TRUE(with_title.ignores_global_brightness());
    // The title "scene" has 5 letters, so with 7 pixels each the minimum width is 5 * 7 + 40 = 75,
    // and the height is 16 + 16 = 32. Without a title bar the width limit falls away and 16 pixels
    // of height remain.
    EXPECT_EQ(with_title.get_min_size(), (vec2i{5 * char_width + 40, 16 + 16}));
    widget_gl bare("scene", 3, true, false, false, {0, 0});
    EXPECT_EQ(bare.get_min_size(), (vec2i{0, 16}));
}

TEST_F(composite_test, a_contextual_menu_holds_its_entries_in_one_unclipped_column) {
    // Declared before the menu, so it is destroyed after it and the menu's pointer to its owner
    // stays valid throughout.
    test_item owner("owner", 5);
    contextual_menu menu("actions", 6, &owner);
    EXPECT_EQ(menu.get_label(), "actions");
    EXPECT_EQ(menu.get_id(), 6);
    EXPECT_EQ(menu.get_owner_item(), &owner);
    EXPECT_TRUE(menu.is_unclipped());
    EXPECT_EQ(menu.get_margin(), 0);
    EXPECT_EQ(menu.get_spacing(), 0);
    EXPECT_FALSE(menu.is_title_bar_visible());
    EXPECT_EQ(menu.get_context_id(), invalid_id);
    widget* column = menu.get_entries_widget();
    ASSERT_NE(column, nullptr);
    // The column is the menu's single direct child. Code that wants the entries has to go through
    // get_entries_widget() and not through the menu's own items.
    EXPECT_EQ(menu.get_items(), std::vector<item*>{column});
    EXPECT_TRUE(column->is_frame_drawn());
    EXPECT_EQ(column->get_placement(), placement_absolute);
    EXPECT_FALSE(column->get_accept_all_buttons());
    EXPECT_EQ(column->get_id(), invalid_id);
}

// Menu mode and the open menu are shared by the whole interface, so a dying bar may reset them
// only when it is the open one. Here bar dies while other is open and nothing changes; when other
// dies, both are reset.
TEST_F(composite_test, a_dying_menu_bar_ends_its_own_open_state_only) {
    auto other = std::make_unique<menu>("other", 7);
    auto bar = std::make_unique<menu>("bar", 8);
    ui().set_menu_mode(true);
    ui().set_open_menu(other.get());
    bar.reset();
    EXPECT_TRUE(ui().is_menu_mode());
    EXPECT_EQ(ui().get_open_menu(), other.get());
    other.reset();
    EXPECT_FALSE(ui().is_menu_mode());
    EXPECT_EQ(ui().get_open_menu(), nullptr);
}

// A bar with one sub-menu open, as a press on its entry leaves things.
class open_menu_bar : public menu {
public:
    // The sub-menu is kept in sub_menus_ with this bar as its owner item, and the interface gets
    // plain pointers to both. The destructor therefore has to clear the active pop-up as well as
    // the open menu and menu mode.
    explicit open_menu_bar(int id) : menu("bar", id) {
        sub_menus_.push_back(std::make_unique<contextual_menu>("File", 60, this));
        velg_interface& ui = velg_interface::instance();
        ui.set_active_popup(sub_menus_.back().get());
        ui.set_open_menu(this);
        ui.set_menu_mode(true);
    }
};

TEST_F(composite_test, a_dying_menu_bar_deletes_its_open_sub_menus_and_leaves_no_open_menu) {
    auto* window = add_window();
    auto bar = std::make_shared<open_menu_bar>(8);
    window->set_menu(bar);
    contextual_menu* file = bar->get_sub_menus().front().get();
    // An open sub-menu has no parent, so deleting the window's items doesn't reach it. It dies
    // through the bar that holds it.
    EXPECT_EQ(file->get_parent(), nullptr);
    ui().give_focus_directly(file->get_entries_widget());
    // Gives up the test's share only. The window holds the other one, so the bar dies with the
    // window on the next line, and file is not to be used from then on.
    bar.reset();
    ui().remove_top_container(window, true);
    ui().process_events();
    EXPECT_EQ(ui().get_active_popup(), nullptr);
    EXPECT_EQ(ui().get_focused_item(), nullptr);
    EXPECT_EQ(ui().get_open_menu(), nullptr);
    EXPECT_FALSE(ui().is_menu_mode());
}

// Records keep the place they were passed in: Yes is 0 and No is 1. Places without a record can
// still be read and give an empty caption and the shortcut key -1.
TEST_F(composite_test, a_message_box_keeps_its_records_and_owns_its_content) {
    event chosen(type_id::button, 40);
    auto* content = new widget("content", 41, true, false, true, {0, 0});
    auto* box = new message_box("Question", "", 42, {30, 40}, true, message_box_button("Yes", 1, chosen, 13),
                                message_box_button("No", 0, event(), 27), content);
    EXPECT_EQ(box->get_title(), "Question");
    EXPECT_EQ(box->get_label(), "Question");
    EXPECT_EQ(box->get_position(), (vec2i{30, 40}));
    EXPECT_TRUE(box->is_modal());
    EXPECT_TRUE(box->is_awaiting_answer());
    EXPECT_EQ(box->get_margin(), 10);
    EXPECT_EQ(box->get_spacing(), 10);
    EXPECT_FALSE(box->is_fixed());
    EXPECT_FALSE(box->has_close_button());
    EXPECT_FALSE(box->is_minimize_allowed());
    EXPECT_EQ(box->get_button(0).caption_, "Yes");
    EXPECT_EQ(box->get_button(0).event_.id, 40);
    EXPECT_EQ(box->get_button(1).shortcut_key_, 27);
    EXPECT_EQ(box->get_button(2).caption_, "");
    EXPECT_EQ(box->get_button(3).shortcut_key_, -1);
    // No message: the content comes first, then the buttons.
    EXPECT_EQ(box->get_content(), content);
    ASSERT_EQ(box->get_item_count(), 2);
    EXPECT_EQ(box->get_item_at_index(0), content);

    ui().push_message_box(box, false);
    ui().give_focus_directly(content);
    // Deleting the box takes its focused content along, so the focus must be cleared, and the
    // interface must stop being modal once its only box is gone.
    ui().remove_pop_up(box, true);
    ui().process_events();
    EXPECT_EQ(ui().get_focused_item(), nullptr);
    EXPECT_FALSE(ui().is_modal());
}

// Swaps in a callback that records events without applying them back, so the tests see just what a
// box sends.
class message_box_test : public composite_test {
protected:
    void SetUp() override {
        composite_test::SetUp();
        ui().set_event_callback([this](event& e) { received.push_back(e); });
    }
    // The button row is the last item of a box, after the message and the content if there are
    // any. The box needs at least that one item; a bare box has none.
    static container* button_row(const message_box& box) {
        return static_cast<container*>(box.get_item_at_index(box.get_item_count() - 1));
    }
    static std::vector<std::string> captions(const message_box& box) {
        std::vector<std::string> found;
        for (item* b : button_row(box)->get_items()) found.push_back(b->get_label());
        return found;
    }
    // What a click on the button sends.
    void press(const message_box& box, int index) {
        // The event is sent from the button itself, as the box listens to its buttons, and is
        // delivered at once by process_events. The index counts the buttons shown, not the
        // records.
        button_row(box)->get_item_at_index(index)->send_event(event(type_id::button, invalid_id));
        ui().process_events();
    }
    std::vector<event> received;
};

// With no caption to show, the box would have no way to be closed, so it falls back to a single
// "Ok" that answers 0. The two items are the message label and the button row. The answer hides
// the box at once, while the next draw takes it off the stack.
TEST_F(message_box_test, a_box_whose_captions_are_all_empty_shows_one_ok_button_answering_0) {
    auto* box = new message_box("Note", "Saved.", 50, {0, 0}, false, message_box_button(), nullptr);
    ui().push_message_box(box, false);
    ASSERT_EQ(box->get_item_count(), 2);
    auto* message = dynamic_cast<label*>(box->get_item_at_index(0));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->get_label(), "Saved.");
    EXPECT_EQ(message->get_text_mode(), 2);
    EXPECT_EQ(message->get_id(), invalid_id);
    EXPECT_EQ(button_row(*box)->get_layout_mode(), layout_horizontal);
    EXPECT_EQ(captions(*box), std::vector<std::string>{"Ok"});
    press(*box, 0);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].type, type_id::message_box);
    EXPECT_EQ(received[0].id, 50);
    // The answer comes from the box, not the button: type and id are the box's, and i_value
    // carries the value of the button's record.
    EXPECT_EQ(received[0].i_value, 0);
    EXPECT_EQ(received[0].event_type, -1);
    EXPECT_FALSE(box->is_visible());
    ui().draw();
    EXPECT_TRUE(ui().get_pop_ups().empty());
}

TEST_F(message_box_test, a_message_of_several_lines_is_as_tall_as_its_lines) {
    auto* box = new message_box("Note", "Restart these ?\n\nnode-b", 52, {0, 0}, true, message_box_button(), nullptr);
    ui().push_message_box(box, false);
    const auto* message = dynamic_cast<label*>(box->get_item_at_index(0));
    ASSERT_NE(message, nullptr);
    ASSERT_EQ(message->get_text_lines().size(), 3u);
    // The blank line in the middle counts, giving 3 * 13 + 4 = 43. The width follows the longest
    // line, 15 characters: 15 * 7 + 8 = 113.
    EXPECT_EQ(message->get_height(), 3 * line_height + 4);
    EXPECT_EQ(message->get_width(), static_cast<int>(std::string("Restart these ?").size()) * char_width + 8);
}

TEST_F(message_box_test, buttons_stand_only_for_records_with_captions_and_answer_once) {
    // A record may carry an event of its own. This one has an id, so it is sent in addition to the
    // box's answer and ahead of it; a record holding a default event() yields the answer alone.
    event keep(type_id::button, 77);
    keep.event_type = event_kind::action;
    auto* box = new message_box("Replace?", "The file exists.", 51, {0, 0}, true, message_box_button(),
                                message_box_button("Replace", 1, event(), 13), message_box_button("Keep", 2, keep, 27),
                                nullptr);
    ui().push_message_box(box, false);
    // The first record has no caption and gets no button, so the buttons shift: Replace is button
    // 0 and Keep button 1, though their records are 1 and 2.
    EXPECT_EQ(captions(*box), (std::vector<std::string>{"Replace", "Keep"}));
    // Two clicks before the first is handled: one answer.
    button_row(*box)->get_item_at_index(1)->send_event(event(type_id::button, invalid_id));
    button_row(*box)->get_item_at_index(0)->send_event(event(type_id::button, invalid_id));
    ui().process_events();
    // The two events both stem from Keep, its own with id 77 and the box's answer 2. Replace,
    // clicked second, adds nothing.
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].id, 77);
    EXPECT_EQ(received[0].event_type, event_kind::action);
    EXPECT_EQ(received[1].id, 51);
    EXPECT_EQ(received[1].i_value, 2);
}

TEST_F(message_box_test, each_button_answers_with_its_own_record) {
    auto* box = new message_box("Choose", "", 52, {0, 0}, false, message_box_button("A", 10, event(), -1),
                                message_box_button("B", 20, event(), -1), message_box_button("C", 30, event(), -1),
                                nullptr);
    ui().push_message_box(box, false);
    EXPECT_EQ(box->get_item_count(), 1);
    EXPECT_EQ(captions(*box), (std::vector<std::string>{"A", "B", "C"}));
    // Button 2 must answer 30 from its own record. A handler that shared one record among the
    // buttons would send the same value for each. The single item checked above is the button row,
    // since text and content are both missing.
    press(*box, 2);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].i_value, 30);
}

TEST_F(message_box_test, a_box_deleted_before_its_answer_is_delivered_sends_nothing) {
    auto* box = new message_box("Gone", "", 53, {0, 0}, false, message_box_button("Ok", 1, event(), 13), nullptr);
    ui().push_message_box(box, false);
    // The click is waiting in the queue when the box and its button are deleted, so processing it
    // must not turn it into an answer.
    button_row(*box)->get_item_at_index(0)->send_event(event(type_id::button, invalid_id));
    ui().remove_pop_up(box, true);
    ui().process_events();
    EXPECT_TRUE(received.empty());
}

TEST_F(message_box_test, a_shortcut_key_presses_the_first_button_it_belongs_to_once) {
    // Save and Discard share key 13. The search stops at the first match, so the answer is 1 and
    // never 2.
    auto* box = new message_box("Save?", "Unsaved changes.", 54, {0, 0}, true,
                                message_box_button("Save", 1, event(), 13), message_box_button("Discard", 2, event(), 13),
                                message_box_button("Cancel", 0, event(), 27), nullptr);
    ui().push_message_box(box, false);
    int repeated = 2;
    EXPECT_FALSE(box->key_event(13, repeated));  // held down: no press
    int pressed = key_state_pressed;
    EXPECT_FALSE(box->key_event('Q', pressed));  // no record's key: passed on
    EXPECT_TRUE(box->key_event(13, pressed));
    // The return value says whether the key belongs to the box, not whether it caused an answer.
    EXPECT_TRUE(box->key_event(27, pressed));  // taken, but the box has answered
    ui().process_events();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].i_value, 1);
}

TEST_F(message_box_test, an_answered_box_leaves_the_stack_with_the_next_frame_and_hands_the_modal_flag_and_focus_down) {
    auto* lower = new message_box("lower", "", 55, {0, 0}, true, message_box_button("Ok", 1, event(), 13), nullptr);
    auto* upper = new message_box("upper", "", 56, {0, 0}, false, message_box_button("Ok", 1, event(), 13), nullptr);
    // The last box pushed is on top and decides the modal flag, which is why a non-modal box over
    // a modal one switches it off.
    ui().push_message_box(lower, false);
    ui().push_message_box(upper, false);
    EXPECT_FALSE(ui().is_modal());  // the top box is not modal
    item* upper_button = button_row(*upper)->get_item_at_index(0);
    ui().give_focus_directly(upper_button);
    press(*upper, 0);
    // Kept for the answer's handler until the frame pass; then the modal box below is in charge.
    EXPECT_EQ(ui().get_pop_ups(), (std::vector<message_box*>{lower, upper}));
    ui().draw();
    EXPECT_EQ(ui().get_pop_ups(), std::vector<message_box*>{lower});
    EXPECT_TRUE(ui().is_modal());
    EXPECT_EQ(ui().get_focused_item(), lower);
    // While the modal box is in charge it keeps the focus, and even clearing it is refused.
    EXPECT_FALSE(ui().set_focus(nullptr));

    int pressed = key_state_pressed;
    // The key reaches the lower box through the interface, as that box received the focus when the
    // upper one left.
    EXPECT_TRUE(ui().on_key(13, pressed));
    ui().draw();
    EXPECT_TRUE(ui().get_pop_ups().empty());
    EXPECT_FALSE(ui().is_modal());
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1].id, 55);
}

// The box is 200 x 100. On 2560 x 1440 it lands at 1280 - 100 and 720 - 50. The wide workspaces
// are taken as two halves: 3840 / 4 - 100 = 860. Zoom 2 halves the distance between the middle and
// the left centre: 1920 - 960 / 2 - 100 = 1340. Pan is subtracted, so 1180 - 30 = 1150 and 670 +
// 20 = 690. Scale 2 divides the centre before the half size comes off: 1280 / 2 - 100 = 540.
TEST_F(message_box_test, a_placed_box_is_centred_on_the_workspace_or_on_its_left_display) {
    const struct {
        const char* name;
        vec2i workspace;
        float zoom, scale;
        vec2i pan;
        vec2i position;
    } cases[] = {
        {"two displays side by side (3.56)", {3840, 1080}, 1, 1, {0, 0}, {860, 490}},
        {"one display (1.78)", {2560, 1440}, 1, 1, {0, 0}, {1180, 670}},
        {"nearly 32:9 (3.52)", {3800, 1080}, 1, 1, {0, 0}, {850, 490}},
        {"three displays, 16:5", {3200, 1000}, 1, 1, {0, 0}, {700, 450}},
        {"zoomed in: the left centre comes closer", {3840, 1080}, 2, 1, {0, 0}, {1340, 490}},
        {"panned", {2560, 1440}, 1, 1, {30, -20}, {1150, 690}},
        {"scaled: the centring offset goes too", {2560, 1440}, 1, 2, {0, 0}, {540, 310}},
    };
    for (const auto& c : cases) {
        // Each round sets size, zoom, scale and pan anew, so no value leaks in from the case
        // before. They have to be in force before the push, which works out the position.
        ui().set_workspace_size(c.workspace.x, c.workspace.y);
        ui().set_zoom(c.zoom);
        ui().set_scale(c.scale);
        ui().set_pan(c.pan.x, c.pan.y);
        auto* box = new message_box("box", 57, {0, 0}, false);
        box->set_size(200, 100);
        // true asks for the box to be placed; with false, as in the other tests, it stays where it
        // was built.
        ui().push_message_box(box, true);
        EXPECT_EQ(box->get_position(), c.position) << c.name;
        EXPECT_EQ(box->get_placement(), placement_absolute) << c.name;
        // Removing and deleting the box leaves the stack empty for the next case.
        ui().remove_pop_up(box, true);
    }
}

// This constructor builds no button row, so the item count is 0 and the fallback "Ok" does not
// appear either.
TEST_F(composite_test, a_bare_message_box_has_no_text_records_or_content) {
    message_box box("title", 20, {0, 0}, false);
    EXPECT_EQ(box.get_text(), "");
    EXPECT_EQ(box.get_content(), nullptr);
    EXPECT_EQ(box.get_item_count(), 0);
    for (int n = 0; n < 4; ++n) EXPECT_EQ(box.get_button(n).caption_, "");
}

class file_dialog_test : public composite_test {
protected:
    void SetUp() override {
        composite_test::SetUp();
        // The geometry is static and outlives the dialogs, so without this reset a test would open
        // where an earlier one had closed. A position of -1, -1 means nothing is remembered yet
        // and leads to centring.
        file_dialog::set_remembered_geometry({-1, -1}, {735, 400});
        ui().set_workspace_size(1921, 1081);
    }
    // Passes three button records whatever the mode, leaving it to the dialog to drop the third.
    // The caller owns the result.
    static file_dialog* make(int mode, std::vector<file_type_filter> filters, const std::string& folder = "/") {
        return new file_dialog("Open", 30, true, message_box_button("Open", 1, event(), 13),
                               message_box_button("Cancel", 0, event(), 27), message_box_button("Third", 2, event(), -1),
                               filters, mode, folder);
    }
};

TEST_F(file_dialog_test, the_file_type_filter_shows_only_with_filters_outside_mode_2) {
    const std::vector<file_type_filter> images{{"Images", {"*.png"}}};
    struct filter_case {
        int mode;
        std::vector<file_type_filter> filters;
        bool shown;
    };
    for (const filter_case& c : std::vector<filter_case>{{0, images, true}, {2, images, false}, {1, {}, false},
                                                         {3, images, true}}) {
        std::unique_ptr<file_dialog> dialog(make(c.mode, c.filters));
        EXPECT_EQ(dialog->is_file_type_shown(), c.shown) << "mode " << c.mode;
        // The filters are kept even where the selector is hidden, as in mode 2.
        EXPECT_EQ(dialog->get_filters().size(), c.filters.size());
    }
}

TEST_F(file_dialog_test, the_third_button_record_is_kept_in_mode_1_only) {
    for (int mode : {0, 1, 2, 3}) {
        std::unique_ptr<file_dialog> dialog(make(mode, {}));
        EXPECT_EQ(dialog->get_button(0).caption_, "Open");
        EXPECT_EQ(dialog->get_button(1).caption_, "Cancel");
        EXPECT_EQ(dialog->get_button(2).caption_, mode == 1 ? "Third" : "") << "mode " << mode;
        // The content, then the buttons in the bottom-right corner.
        ASSERT_EQ(dialog->get_item_count(), 2);
        EXPECT_EQ(dialog->get_item_at_index(0), dialog->get_content());
        auto* row = static_cast<container*>(dialog->get_item_at_index(1));
        // The row must agree with the records: the dropped third record leaves no button behind,
        // so there are three buttons in mode 1 and two in the others.
        EXPECT_EQ(row->get_item_count(), mode == 1 ? 3 : 2);
        EXPECT_EQ(row->get_margin(), 6);
        EXPECT_EQ(row->get_placement(), placement_bottom_right);
    }
}

TEST_F(file_dialog_test, the_first_dialog_opens_centred_and_the_next_where_the_last_one_closed) {
    file_dialog* first = make(0, {});
    EXPECT_EQ(first->get_size(), (vec2i{735, 400}));
    // 1921 / 2 - 735 / 2 = 960 - 367, 1081 / 2 - 400 / 2 = 540 - 200.
    EXPECT_EQ(first->get_position(), (vec2i{593, 340}));
    // The centred position is remembered as soon as the dialog opens, not just when it closes.
    EXPECT_EQ(file_dialog::get_remembered_position(), (vec2i{593, 340}));
    EXPECT_EQ(first->get_placement(), placement_absolute);
    EXPECT_TRUE(first->has_close_button());
    EXPECT_TRUE(first->is_resizable());
    EXPECT_EQ(first->get_min_size(), (vec2i{400, 300}));
    EXPECT_EQ(first->get_margin(), 7);
    first->set_position(100, 120);
    // Deleting the dialog is what stores its last position, 100, 120. The second one has to be
    // built after this, or it would open at the centred place.
    delete first;
    std::unique_ptr<file_dialog> second(make(0, {}));
    EXPECT_EQ(second->get_position(), (vec2i{100, 120}));
}

TEST_F(file_dialog_test, a_missing_start_folder_gives_way_to_the_current_directory) {
    const std::string missing = (std::filesystem::temp_directory_path() / "kestrix-no-such-folder").string();
    std::unique_ptr<file_dialog> dialog(make(0, {}, missing));
    // The folder is dereferenced next, so a missing one has to stop the test here.
    ASSERT_TRUE(dialog->get_current_folder());
    EXPECT_EQ(dialog->get_current_folder()->get_full_path(), system::get_current_directory());
    const std::string existing = std::filesystem::temp_directory_path().string();
    std::unique_ptr<file_dialog> other(make(0, {}, existing));
    // A start folder that exists is taken as given, without a switch to the current directory.
    EXPECT_EQ(other->get_current_folder()->get_full_path(), existing);
    EXPECT_EQ(other->get_content()->get_parent(), other.get());
}

}  // namespace
}  // namespace kelm::velg::test
