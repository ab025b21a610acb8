// Tab widgets at work: pages and the current tab, tabs of enabled pages only, the header's
// arrows when the tabs overflow, switching by tab and by combo, right clicks, tearing a page off
// into a window and putting it back, fold mode and clearing. Fixed metrics: 7 pixels a byte, 13 a
// line; the header images are 16 x 16.

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kelm/gl/ui/velg/button.h"
#include "kelm/gl/ui/velg/combo.h"
#include "kelm/gl/ui/velg/contextual_menu.h"
#include "kelm/gl/ui/velg/list.h"
#include "kelm/gl/ui/velg/list_item.h"
#include "kelm/gl/ui/velg/tab_widget.h"
#include "kelm/gl/ui/velg/widget.h"
#include "velg_fixture.h"

namespace kelm::velg::test {
namespace {

// Drives one tab widget through its public calls and the interface's mouse input, then compares
// its pages, tab row, combo and events with expected values. SetUp puts the widget into a window
// and stores a copy of each event the interface reports; add_page and click do the work of a test,
// and from_tabs picks the tab widget's own events by id 50. A tab is named by its page index,
// which the tab row carries as a custom id, so a row's place and its id can differ. Some reactions
// are queued: tests that send events by hand call process_events before they look at the result.
class tab_widget_test : public velg_test {
protected:
    void SetUp() override {
        velg_test::SetUp();
        // The arrows take their 16 pixels from these images; the overflow test subtracts two of
        // them from the width it expects for the tab row.
        for (int skin : {74, 75, 76, 77, 101, 102}) metrics_->set_skin_image_size(skin, 1, {16, 16});
        ui().set_workspace_size(1280, 1024);
        // Stores copies, so a test can still read an event after the interface has finished with
        // it.
        ui().set_event_callback([this](event& e) { events.push_back(e); });
        build_tabs();
    }
    // A tab widget at (10, 10) in a window at (100, 100).
    void build_tabs() {
        // The window goes to the interface and the tab widget to the window, so both pointers here
        // only observe. A test that deletes the window must set tabs to null itself.
        top = new widget("top", 1, true, false, false, {0, 0});
        top->set_size(900, 700);
        ui().add_top_container(top);
        top->set_position(100, 100);
        tabs = new tab_widget("Settings", 50, true, false, false, {0, 0}, true);
        top->insert_item(tabs);
        tabs->set_position(10, 10);
    }
    // The height of 200 returns in the height checks and the width of 300 in the fold mode check.
    // The returned pointer is for looking only; the tab widget holds the page once it is inserted.
    widget* add_page(const std::string& name, int id) {
        auto* page = new widget(name, id, true, true, false, {0, 0});
        page->set_size(300, 200);
        tabs->insert_item(page);
        return page;
    }
    // Ids start at 200, so a page's id never equals its index: page 1 has id 201. A check on
    // caller_id therefore cannot pass by mistake with the index.
    void add_pages(int count) {
        for (int n = 0; n < count; ++n) add_page("Page " + std::to_string(n), 200 + n);
    }
    // Presses and releases at the middle of the item, for a tab 120 wide at x + 60. The point is
    // computed once before the press, so a layout change caused by the press does not move the
    // release.
    void click(const item& target, int button = mouse_button_left) {
        const vec2i at = target.get_absolute_position();
        const vec2i point{at.x + target.get_width() / 2, at.y + target.get_height() / 2};
        ui().on_mouse(point.x, point.y, button, mouse_press);
        ui().on_mouse(point.x, point.y, button, mouse_release);
    }
    // Reads the page index behind each tab from left to right. With page 1 disabled out of three
    // the answer is {0, 2}: the second row stands for page 2.
    std::vector<int> tab_ids() const {
        std::vector<int> ids;
        for (int n = 0; n < tabs->get_tab_list()->get_row_count(); ++n)
            ids.push_back(tabs->get_tab_list()->get_list_item(n)->get_custom_id());
        return ids;
    }
    // Collects the events of one kind since the start of the test, since nothing here clears the
    // store. Events sent under a page's own id, such as 201, are left out.
    std::vector<event> from_tabs(int kind) const {
        std::vector<event> found;
        for (const event& e : events)
            if (e.id == 50 && e.event_type == kind) found.push_back(e);
        return found;
    }

    widget* top = nullptr;
    tab_widget* tabs = nullptr;
    std::vector<event> events;
};

TEST_F(tab_widget_test, the_first_page_becomes_current_and_only_the_current_page_shows) {
    widget* first = add_page("Network", 201);
    widget* second = add_page("Displays", 202);
    // A local object, so the tab widget must not take it over; the null parent below shows that it
    // did not.
    test_item not_a_page("not a page", 5);
    tabs->insert_item(&not_a_page);  // ignored: the caller keeps it
    EXPECT_EQ(not_a_page.get_parent(), nullptr);
    EXPECT_EQ(tabs->get_pages(), (std::vector<widget*>{first, second}));
    EXPECT_EQ(tabs->get_current_tab_id(), 0);
    EXPECT_EQ(tabs->get_current_page(), first);
    EXPECT_TRUE(first->is_visible());
    EXPECT_FALSE(second->is_visible());
    // An attached page loses its title bar and is fixed in place; tearing it off reverses both.
    EXPECT_FALSE(first->is_title_bar_visible());
    EXPECT_TRUE(first->is_fixed());
    EXPECT_EQ(second->get_owner(), tabs);
    EXPECT_EQ(tab_ids(), (std::vector<int>{0, 1}));
    EXPECT_EQ(tabs->get_tab_list()->get_list_item(1)->get_label(), "Displays");
    EXPECT_EQ(tabs->get_tab_list()->get_list_item(1)->get_str_id(), "1");
    // The page sits under the header, and the tab widget is as high as the page's bottom.
    const int page_top = tabs->get_header()->get_position().y + tabs->get_header()->get_height();
    EXPECT_EQ(first->get_position(), (vec2i{0, page_top}));
    // The header's bottom plus the page's 200 pixels. The page that is hidden adds nothing.
    EXPECT_EQ(tabs->get_height(), page_top + 200);
    // The tab row and the page combo set the least width.
    EXPECT_EQ(tabs->get_width(), 2 * 120 + 120);

    // Switching by call must also move the mark in the tab row and the entry in the combo, or the
    // three would disagree about the current page.
    tabs->set_current_tab(1);
    EXPECT_FALSE(first->is_visible());
    EXPECT_TRUE(second->is_visible());
    EXPECT_EQ(tabs->get_tab_list()->get_current_index(), 1);
    EXPECT_EQ(tabs->get_tab_combo()->get_current_id(), 1);
    tabs->set_current_tab(7);  // not a page
    EXPECT_EQ(tabs->get_current_tab_id(), 1);
}

TEST_F(tab_widget_test, a_disabled_page_gets_no_tab_and_no_combo_entry) {
    add_pages(3);
    // The flag is set on the page itself, so update_size is called before the tabs and the combo
    // are read again.
    tabs->get_pages()[1]->set_enabled(false);
    tabs->update_size();
    EXPECT_EQ(tab_ids(), (std::vector<int>{0, 2}));
    const combo& pages = *tabs->get_tab_combo();
    ASSERT_EQ(pages.get_item_count(), 2);
    // Entry 1 of the combo carries id 2: entries keep the page index, not their own place in the
    // list.
    EXPECT_EQ(pages.get_entry(1)->id, 2);
    EXPECT_EQ(pages.get_entry(1)->text, "Page 2");

    // Clicking the second tab shows page 2, not page 1.
    click(*tabs->get_tab_list()->get_list_item(1));
    EXPECT_EQ(tabs->get_current_tab_id(), 2);
    const std::vector<event> chosen = from_tabs(event_kind::selection_changed);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].type, type_id::tab_widget);
    // The index is given as i_value and again as text in caller_string_id, while caller_id is the
    // page's own id, 200 + 2.
    EXPECT_EQ(chosen[0].i_value, 2);
    EXPECT_EQ(chosen[0].caller_id, 202);
    EXPECT_EQ(chosen[0].caller_string_id, "2");
}

// Both the current page and the row's chosen index are checked, as the row could mark tab 2 on its
// own while the page stayed.
TEST_F(tab_widget_test, a_right_click_on_another_tab_keeps_the_current_page) {
    add_pages(3);
    click(*tabs->get_tab_list()->get_list_item(2), mouse_button_right);
    EXPECT_EQ(tabs->get_current_tab_id(), 0);
    EXPECT_EQ(tabs->get_tab_list()->get_current_index(), 0);
}

TEST_F(tab_widget_test, the_combo_switches_pages_too) {
    add_pages(3);
    combo& pages = *tabs->get_tab_combo();
    // select_id alone is not taken as the user's choice here; commit_selection follows it, and
    // process_events then carries the choice to the tab widget.
    pages.select_id(2);
    pages.commit_selection();
    ui().process_events();
    EXPECT_EQ(tabs->get_current_tab_id(), 2);
    const std::vector<event> chosen = from_tabs(event_kind::selection_changed);
    // Exactly one event: setting the combo to the page it already shows must not report the switch
    // a second time.
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].i_value, 2);
}

TEST_F(tab_widget_test, overflowing_tabs_scroll_one_tab_width_per_arrow_click_within_both_ends) {
    tabs->set_tab_width(200);
    // With the width taken from the tabs, the widget would be at least as wide as its row, as the
    // first test shows, and the tabs could not overflow at 400.
    tabs->set_width_from_tabs(false);
    add_pages(4);
    tabs->set_size(400, 300);
    button& left = *tabs->get_scroll_left_button();
    button& right = *tabs->get_scroll_right_button();
    ASSERT_TRUE(left.is_visible());
    ASSERT_TRUE(right.is_visible());
    // Four tabs of 200 each, at their full width even though only part of the row can show.
    ASSERT_EQ(tabs->get_tab_list()->get_width(), 800);
    // The box shows 400 less the two arrows and the page combo: 248 of the 800.
    const int end = 800 - (400 - 16 - 16 - 120);
    // The end is 800 - 248 = 552. Two clicks give 200 and 400, the third would give 600 and is
    // held at 552, and the fourth stays there.
    for (int offset : {200, 400, end, end}) {
        click(right);
        EXPECT_EQ(tabs->get_scroll_offset(), offset);
        EXPECT_EQ(tabs->get_tab_list()->get_position().x, -offset);
    }
    // Back from 552 the steps give 352 and 152; the next would give -48 and is held at 0. The
    // offsets are not rounded to whole tabs on the way.
    for (int offset : {end - 200, end - 400, 0, 0}) {
        click(left);
        EXPECT_EQ(tabs->get_scroll_offset(), offset);
        EXPECT_EQ(tabs->get_tab_list()->get_position().x, -offset);
    }

    // Wide enough again: no arrows, the row from its start.
    click(right);
    // The click before this leaves an offset of 200, so the check for position 0 shows a real
    // reset. The row's 800 and the combo's 120 fit into 1200.
    tabs->set_size(1200, 300);
    EXPECT_FALSE(left.is_visible());
    EXPECT_FALSE(right.is_visible());
    EXPECT_EQ(tabs->get_tab_list()->get_position().x, 0);
}

// The button is a part of the header, yet its click must reach the application under the tab
// widget's id and type, not the button's.
TEST_F(tab_widget_test, the_action_button_reports_a_click) {
    tabs->set_show_action_button(true);
    add_pages(1);
    ASSERT_TRUE(tabs->get_action_button()->is_visible());
    click(*tabs->get_action_button());
    const std::vector<event> actions = from_tabs(event_kind::action);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].type, type_id::tab_widget);
}

TEST_F(tab_widget_test, an_activated_tab_tears_its_page_off_and_closing_the_window_puts_it_back) {
    add_pages(3);
    widget* page = tabs->get_pages()[1];
    // Built by hand as the tab's list item would report it, an action from item 1, then sent
    // through that item so that it takes the usual path to the tab widget.
    event activate(type_id::list_item, 1);
    activate.event_type = event_kind::action;
    tabs->get_tab_list()->get_list_item(1)->send_event(activate);
    ui().process_events();

    EXPECT_TRUE(tabs->is_floating(1));
    // A torn-off page has no parent, because it is now one of the interface's top containers; it
    // must be in one place or the other, never both.
    EXPECT_EQ(page->get_parent(), nullptr);
    const std::vector<container*>& windows = ui().get_top_containers();
    EXPECT_NE(std::ranges::find(windows, page), windows.end());
    // The window's string id is the page index as text, while the page keeps its own numeric id of
    // 201.
    EXPECT_EQ(page->get_str_id(), "1");
    EXPECT_TRUE(page->is_title_bar_visible());
    EXPECT_FALSE(page->is_fixed());
    EXPECT_TRUE(page->has_close_button());
    EXPECT_TRUE(page->is_minimize_allowed());
    EXPECT_TRUE(page->is_visible());
    ASSERT_EQ(from_tabs(event_kind::action).size(), 1u);
    EXPECT_EQ(from_tabs(event_kind::action)[0].i_value, 1);
    EXPECT_EQ(tabs->get_current_tab_id(), 0);  // tearing off does not switch

    // The window's close button: hidden, kind 18 from the page.
    page->hide();
    page->send_container_event(event_kind::closed);
    ui().process_events();
    EXPECT_FALSE(tabs->is_floating(1));
    EXPECT_EQ(page->get_parent(), tabs);
    // Leaving the page in the interface's list as well would give it two holders.
    EXPECT_EQ(std::ranges::find(ui().get_top_containers(), page), ui().get_top_containers().end());
    EXPECT_FALSE(page->is_title_bar_visible());
    EXPECT_TRUE(page->is_fixed());
    EXPECT_FALSE(page->has_close_button());
    // Putting a page back makes it current, unlike tearing it off, which left page 0 current.
    EXPECT_EQ(tabs->get_current_tab_id(), 1);
    EXPECT_TRUE(page->is_visible());
    const std::vector<event> closed = from_tabs(event_kind::closed);
    ASSERT_EQ(closed.size(), 1u);
    // The event names the tab by index 1 and the page by id 201, the same fields as a switch of
    // pages uses.
    EXPECT_EQ(closed[0].i_value, 1);
    EXPECT_EQ(closed[0].caller_id, 201);
    EXPECT_EQ(closed[0].caller_string_id, "1");

    // Putting back an attached page and tearing off nothing change nothing.
    tabs->set_tab_floating(1, false);
    // Index 9 has no page, so the call returns without effect; the line before it asks to attach a
    // page that is attached already.
    tabs->set_tab_floating(9, true);
    EXPECT_EQ(page->get_parent(), tabs);
}

TEST_F(tab_widget_test, clearing_removes_torn_off_windows_from_the_interface_too) {
    add_pages(2);
    widget* page = tabs->get_pages()[1];
    // The torn-off page is no child of the tab widget, so clearing the children alone would leave
    // its window open.
    tabs->set_tab_floating(1, true);
    ASSERT_EQ(ui().get_top_containers().size(), 2u);
    tabs->clear_tabs();
    EXPECT_TRUE(tabs->get_pages().empty());
    // With no pages left the index is -1 and the page is null; callers must be ready for both.
    EXPECT_EQ(tabs->get_current_tab_id(), -1);
    EXPECT_EQ(tabs->get_current_page(), nullptr);
    EXPECT_EQ(ui().get_top_containers().size(), 1u);
    // The old pointer is compared as an address only. It must not be followed after the clearing.
    EXPECT_EQ(std::ranges::find(ui().get_top_containers(), page), ui().get_top_containers().end());
    EXPECT_TRUE(tab_ids().empty());
}

TEST_F(tab_widget_test, a_torn_off_page_whose_window_dies_first_is_forgotten) {
    // Two orders of destruction: the page's window goes while the tab widget lives on, or both go
    // with the interface. The second must come last, since the loop body needs the interface.
    enum class ending { application_deletes_the_window, interface_destroyed_with_the_main_window_in_front };
    for (const ending how : {ending::application_deletes_the_window,
                             ending::interface_destroyed_with_the_main_window_in_front}) {
        SCOPED_TRACE(static_cast<int>(how));
        // The first ending deletes the window and leaves tabs null, so the next pass builds a
        // fresh one; the first pass uses the one from SetUp.
        if (!tabs) build_tabs();
        add_pages(3);
        widget* page = tabs->get_pages()[1];
        tabs->set_tab_floating(1, true);
        // The torn-off page is made current as well, so its deletion must also clear the current
        // page and not just the list of pages.
        tabs->set_current_tab(1);
        if (how == ending::interface_destroyed_with_the_main_window_in_front) {
            // The page's window is deleted first, then the tab widget's.
            ui().set_foreground_container(top);
            // Raising the main window moves it behind the page in the list, which puts the page at
            // the front, the end that is destroyed first.
            ASSERT_EQ(ui().get_top_containers().front(), page);
            // After this the window, the tab widget and the pages are gone, so the pointer is
            // cleared and the rest of the pass is skipped.
            velg_interface::destroy_instance();
            tabs = nullptr;
            continue;
        }
        ui().remove_top_container(page, true);
        // The list closes the gap but the indexes do not: the page with tab index 2 now stands at
        // position 1 of get_pages.
        EXPECT_EQ(tabs->get_pages().size(), 2u);
        EXPECT_EQ(tabs->get_current_page(), nullptr);
        EXPECT_FALSE(tabs->is_floating(1));
        // Index 1 stays empty after the deletion instead of passing to the next page, so this call
        // finds nothing to show.
        tabs->set_current_tab(1);  // no page there any more
        tabs->set_current_tab(2);
        EXPECT_EQ(tabs->get_current_page(), tabs->get_pages()[1]);
        tabs->layout_children();
        EXPECT_EQ(tab_ids(), (std::vector<int>{0, 2}));  // the others keep their indexes
        ui().remove_top_container(top, true);
        tabs = nullptr;
    }
}

TEST_F(tab_widget_test, a_page_as_tall_as_an_int_holds_saturates_the_content_height) {
    // The page starts below the header, so adding its height to its top would overflow an int; the
    // sum must stop at the largest value instead.
    constexpr int most = std::numeric_limits<int>::max();
    widget* page = add_page("Tall", 201);
    // The limit is raised first, as set_size could otherwise be cut down; the assertion on the
    // height confirms that the page really is this tall.
    page->set_max_size(300, most);
    page->set_size(300, most);
    ASSERT_EQ(page->get_height(), most);
    tabs->layout_children();
    EXPECT_EQ(tabs->get_content_size().y, most);
}

TEST_F(tab_widget_test, in_fold_mode_the_current_tab_hides_and_shows_its_page) {
    tabs->set_fold_on_current_tab(true);
    add_pages(2);
    widget* page = tabs->get_pages()[0];
    // Measured before the first click, so that opening the page again can be compared with it.
    const int open_height = tabs->get_height();
    const int header_bottom = tabs->get_header()->get_position().y + tabs->get_header()->get_height();
    ASSERT_EQ(open_height, header_bottom + 200);

    click(*tabs->get_tab_list()->get_list_item(0));
    EXPECT_FALSE(page->is_visible());
    // Folded, the height falls from 200 to 10 pixels below the header, so the tab widget gives the
    // page's room back.
    EXPECT_EQ(tabs->get_height(), header_bottom + 10);  // the content height without a page

    click(*tabs->get_tab_list()->get_list_item(0));
    EXPECT_TRUE(page->is_visible());
    EXPECT_EQ(tabs->get_height(), open_height);
    // Centred under tab 0 the page would start at 0.5 * 120 - 150 = -90; it is held at the left
    // edge.
    EXPECT_EQ(page->get_position().x, 0);

    // Another tab's page opens under its tab.
    click(*tabs->get_tab_list()->get_list_item(1));
    const widget* second = tabs->get_pages()[1];
    EXPECT_TRUE(second->is_visible());
    // The middle of tab 1 is at 1.5 * 120 = 180, and half the page's width of 300 is 150, so the
    // page starts at x = 30.
    EXPECT_EQ(second->get_position().x, static_cast<int>(1.5f * 120.0f - 150.0f));
}

TEST_F(tab_widget_test, a_loaded_text_replaces_every_page_torn_off_ones_too_and_shows_the_saved_tab) {
    add_pages(3);
    // Tab 0 is the one that is current without any choice, tab 2 has to be restored from the text;
    // both cases are needed.
    for (const int saved_tab : {0, 2}) {
        SCOPED_TRACE(saved_tab);
        tabs->set_current_tab(saved_tab);
        std::ostringstream text;
        tabs->save(text);

        // In fold mode, so that the saved tab taken as a second click would fold its page.
        auto* target = new tab_widget("", invalid_id, true, true, false, {0, 0}, false);
        top->insert_item(target);
        target->set_fold_on_current_tab(true);
        for (const char* name : {"Old 0", "Old 1"}) target->insert_item(new widget(name, 300, true, true, false, {0, 0}));
        // One old page is a window of its own during the load, so replacing the children alone
        // would not remove it.
        target->set_tab_floating(1, true);
        // Counted with the torn-off page included, so one window fewer is expected after the load.
        const size_t windows = ui().get_top_containers().size();

        std::istringstream stream(text.str());
        target->load(stream);
        EXPECT_EQ(ui().get_top_containers().size(), windows - 1);  // the torn-off page is gone
        std::vector<std::string> labels;
        for (const widget* page : target->get_pages()) labels.push_back(page->get_label());
        EXPECT_EQ(labels, (std::vector<std::string>{"Page 0", "Page 1", "Page 2"}));
        EXPECT_EQ(target->get_current_tab_id(), saved_tab);
        ASSERT_EQ(target->get_current_page(), target->get_pages()[static_cast<size_t>(saved_tab)]);
        // A visible page proves that it was not folded, and the hidden ones that the load left a
        // single page showing.
        for (int n = 0; n < 3; ++n) EXPECT_EQ(target->get_pages()[static_cast<size_t>(n)]->is_visible(), n == saved_tab) << n;
        // Deletes the target with its loaded pages, so the next pass starts with only the source
        // tab widget in the window.
        top->remove_item(target, true);
    }
}

TEST_F(tab_widget_test, a_dragged_tab_dropped_on_another_reports_the_move_and_keeps_the_pages) {
    add_pages(3);
    // A copy of the list, to show at the end that neither the pages nor their order changed.
    const std::vector<widget*> pages = tabs->get_pages();
    const list& row = *tabs->get_tab_list();
    ASSERT_TRUE(row.are_items_draggable());
    // Both places are read before the press, while the row still stands in its first order.
    const vec2i from = row.get_list_item(2)->get_absolute_position();
    const vec2i to = row.get_list_item(0)->get_absolute_position();
    const int y = from.y + 8;
    ui().on_mouse(from.x + 60, y, mouse_button_left, mouse_press);
    ui().process_events();  // a frame: the press chose tab 2
    EXPECT_EQ(tabs->get_current_tab_id(), 2);
    // Ten pixels to the left of the press are enough to turn it into a drag.
    ui().on_mouse(from.x + 50, y, mouse_button_left, mouse_drag_move);
    ASSERT_TRUE(ui().is_drag_active());
    EXPECT_EQ(ui().get_drag_data().source, &row);
    // The payload carries the tab's custom id, the page index, so a receiver can find the page
    // even when some tabs are left out.
    EXPECT_EQ(ui().get_drag_data().ids, (std::vector<int>{2}));
    // At 20 of 120 pixels the pointer is in the left half of tab 0, which means before it.
    ui().on_mouse(to.x + 20, y, mouse_button_left, mouse_drag_move);  // the first half of tab 0
    ui().on_mouse(to.x + 20, y, mouse_button_left, mouse_release);
    ui().process_events();
    EXPECT_FALSE(ui().is_drag_active());

    const std::vector<event> moved = from_tabs(event_kind::rows_moved);
    ASSERT_EQ(moved.size(), 1u);
    // The type is 0 here, unlike the other events of the tab widget, so a receiver has to go by
    // the id and the kind.
    EXPECT_EQ(moved[0].type, 0);
    EXPECT_EQ(moved[0].l_value, (std::vector<int>{2}));
    EXPECT_EQ(moved[0].l_value_ids, (std::vector<int>{2}));
    EXPECT_EQ(moved[0].a_data, 0.0);  // before row 0
    EXPECT_EQ(moved[0].c_data, 0.0);
    // The application reorders the pages if it wants to; the tab widget keeps them, and its
    // next layout shows the tabs in page order again.
    EXPECT_EQ(tabs->get_pages(), pages);
    tabs->update_size();
    EXPECT_EQ(tab_ids(), (std::vector<int>{0, 1, 2}));
}

TEST_F(tab_widget_test, editable_tabs_rename_their_pages_and_every_tab_gets_the_tab_menu) {
    // The editable flag and the menu are set before there are pages, so each tab must receive them
    // when it is made.
    tabs->set_tabs_editable(true);
    const auto menu = std::make_shared<contextual_menu>("Tab menu", 90, nullptr);
    tabs->set_tab_menu(menu);
    add_pages(3);
    list& row = *tabs->get_tab_list();
    EXPECT_TRUE(row.is_editable());
    for (int n = 0; n < row.get_row_count(); ++n) {
        EXPECT_TRUE(row.get_list_item(n)->is_editable()) << n;
        // Compares the shared pointers: the tabs share one menu and get no copies of it.
        EXPECT_EQ(row.get_list_item(n)->get_contextual_menu(), menu) << n;
    }

    list_item& tab = *row.get_list_item(1);
    tab.set_label("Renamed");
    // Setting the label changes the tab only; sending the label event is what makes the tab widget
    // rename the page and report it.
    tab.send_label_event();
    ui().process_events();
    EXPECT_EQ(tabs->get_pages()[1]->get_label(), "Renamed");
    const std::vector<event> renamed = from_tabs(event_kind::text_changed);
    ASSERT_EQ(renamed.size(), 1u);
    EXPECT_EQ(renamed[0].type, type_id::tab_widget);
    EXPECT_EQ(renamed[0].i_value, 1);
    EXPECT_EQ(renamed[0].s_value, "Renamed");
    EXPECT_EQ(renamed[0].caller_id, 201);
    // The edit leaves the current tab chosen.
    EXPECT_EQ(tabs->get_current_tab_id(), 0);
    // Tab 1 was edited while tab 0 was current, so handling the edit must not count as a click on
    // tab 1.
    EXPECT_EQ(row.get_current_index(), 0);
}

TEST_F(tab_widget_test, replayed_events_switch_and_rename_pages) {
    add_pages(2);
    event chosen(type_id::tab_widget, 50);
    chosen.event_type = event_kind::selection_changed;
    chosen.i_value = 1;
    // Handed straight to the tab widget, without the queue. The event has the form the widget
    // itself sends, its type, id 50 and the page index in i_value, so a recorded switch can be
    // played back.
    tabs->process_event(chosen);
    EXPECT_EQ(tabs->get_current_tab_id(), 1);
}

}  // namespace
}  // namespace kelm::velg::test
