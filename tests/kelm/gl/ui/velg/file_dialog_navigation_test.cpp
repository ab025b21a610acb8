// The file dialog's navigation and selection, and what confirming returns in each mode.

#include <gtest/gtest.h>

#include "kelm/string_utils.h"
#include "tests/kelm/gl/ui/velg/file_dialog_fixture.h"

namespace kelm::velg::test {
namespace {

// Drives the dialog through its event handlers and key_event() and checks the folder shown, the
// selection and the confirm results. The helpers build the events that the table, the name field
// and the keyboard would send, so no mouse or window input is needed. Moves are checked at once on
// the dialog, while confirm results travel through the interface's event queue into events_ and
// are read with results(). That list keeps growing within a test, so a test that opens a second
// dialog clears it in between.
class file_dialog_navigation_test : public file_dialog_fixture {
protected:
    // The row is selected first, as the first click of a real double click would do. The event
    // then names the row by the cell id of its header, not by its index.
    void double_click(const std::string& name) {
        click_row(name);
        event clicked(type_id::table, invalid_id);
        clicked.event_type = event_kind::double_click;
        clicked.l_value_ids = {dialog_->get_file_table()->get_row_header(row_of(name))->get_cell_id()};
        dialog_->on_file_table_event(clicked);
    }
    // The field gets the text before the event is sent, so a handler reading either the label or
    // s_value sees the same name. s_data holds a former text that differs from each name typed
    // here.
    void type_name(const std::string& text) {
        event typed(type_id::combo, invalid_id);
        typed.event_type = event_kind::text_changed;
        typed.s_value = text;
        typed.s_data = "<before>";
        dialog_->get_file_name_field()->set_label(text);
        dialog_->on_file_name_event(typed);
    }
    void key(int virtual_key) {
        int state = key_state_pressed;
        dialog_->key_event(virtual_key, state);
    }
    event none_;
};

TEST_F(file_dialog_navigation_test, back_forward_and_up_walk_the_history_and_select_the_folder_left) {
    make_folder("a/b");
    make_folder("c");
    open(mode_open_file, root_.string());
    EXPECT_FALSE(dialog_->get_back_button()->is_enabled());
    double_click("a");
    EXPECT_EQ(shown_folder(), path("a"));
    double_click("b");
    EXPECT_TRUE(dialog_->get_back_button()->is_enabled());
    // The history behind a/b is root, then a. Going back shows a and selects b, the folder just
    // left.
    dialog_->go_back(none_);
    EXPECT_EQ(shown_folder(), path("a"));
    ASSERT_EQ(dialog_->get_selection().size(), 1u);
    EXPECT_EQ(dialog_->get_selection()[0]->get_full_path(), path("a/b"));
    EXPECT_TRUE(dialog_->get_forward_button()->is_enabled());
    dialog_->go_forward(none_);
    EXPECT_EQ(shown_folder(), path("a/b"));
    // Opening a folder drops the forward history; Back and Forward never do.
    dialog_->go_back(none_);
    // Before this step the view is at a, with root behind it and a/b ahead. Up counts as opening a
    // folder: it puts a on the back history, which then holds two entries, and empties the forward
    // history.
    dialog_->go_up(none_);
    EXPECT_EQ(shown_folder(), root_.string());
    EXPECT_EQ(dialog_->get_selection()[0]->get_full_path(), path("a"));
    EXPECT_TRUE(dialog_->get_forward_history().empty());
    EXPECT_EQ(dialog_->get_back_history().size(), 2u);
    // The path label opens what is typed into it.
    event typed(type_id::label, invalid_id);
    typed.event_type = event_kind::text_changed;
    typed.s_value = path("c");
    dialog_->on_path_label_event(typed);
    EXPECT_EQ(shown_folder(), path("c"));
    EXPECT_EQ(dialog_->get_path_label()->get_label(), path("c"));
}

TEST_F(file_dialog_navigation_test, up_climbs_to_the_root_of_the_file_system_and_then_to_computer) {
    drives_ = {"/"};
    open(mode_open_file, root_.string());
    dialog_->update_folder_tree(0);
    while (shown_folder() != "/") dialog_->go_up(none_);
    // The root has no parent folder, so one more step up leaves the file system for the Computer
    // view.
    dialog_->go_up(none_);
    EXPECT_EQ(shown_folder(), "Computer");
    EXPECT_EQ(names(), (std::vector<std::string>{"Local Disk ( / )"}));
    // Up selects the entry it came from, here the drive "/", which is why drives_ has to contain
    // it.
    EXPECT_EQ(dialog_->get_selection()[0]->get_full_path(), "/");
}

TEST_F(file_dialog_navigation_test, keys_go_back_up_into_folders_and_type_to_select) {
    make_folder("docs");
    make_file("apple.txt");
    make_file("apricot.txt");
    make_file("banana.txt");
    open(mode_open_file, root_.string());
    key('A');
    EXPECT_EQ(dialog_->get_selection()[0]->name, "apple.txt");
    // The same letter again moves on to the next match and wraps around: "apple.txt",
    // "apricot.txt", then "apple.txt" again.
    key('A');
    EXPECT_EQ(dialog_->get_selection()[0]->name, "apricot.txt");
    key('A');
    EXPECT_EQ(dialog_->get_selection()[0]->name, "apple.txt");
    // A different letter extends what was typed: "AP" still fits "apple.txt", and "APR" leaves
    // "apricot.txt" alone.
    key('P');
    key('R');
    EXPECT_EQ(dialog_->get_selection()[0]->name, "apricot.txt");
    EXPECT_EQ(dialog_->get_file_name_field()->get_label(), "apricot.txt");
    click_row("docs");
    key(39);  // Right
    EXPECT_EQ(shown_folder(), path("docs"));
    key(8);  // Backspace
    EXPECT_EQ(shown_folder(), root_.string());
    key(37);  // Left
    // The parent of root_ was not visited before, so Left climbs the tree here and does not walk
    // the history.
    EXPECT_EQ(shown_folder(), root_.parent_path().string());
}

TEST_F(file_dialog_navigation_test, open_file_returns_the_chosen_file_and_enter_on_a_folder_opens_it) {
    make_folder("sub");
    make_file("sub/setup.exe");
    open(mode_open_file, root_.string());
    click_row("sub");
    // Enter on a folder row navigates and sends no result; the same key on the file row further
    // down confirms.
    key(13);
    EXPECT_EQ(shown_folder(), path("sub"));
    EXPECT_TRUE(results().empty());
    click_row("setup.exe");
    key(13);
    EXPECT_EQ(results(), (std::vector<std::string>{path("sub/setup.exe")}));
    EXPECT_FALSE(dialog_->is_awaiting_answer());
}

TEST_F(file_dialog_navigation_test, open_file_with_a_typed_name_that_is_not_there_says_so_and_stays) {
    make_file("a.txt");
    open(mode_open_file, root_.string());
    type_name("b.txt");
    EXPECT_EQ(top_message(), "The file 'b.txt' does not exist.");
    // The failed name must neither send a result nor end the dialog, so that the user can correct
    // it.
    EXPECT_TRUE(results().empty());
    EXPECT_TRUE(dialog_->is_awaiting_answer());
    answer(0);
    // Blanks around a typed name are dropped before the file is looked up.
    type_name("  a.txt ");
    EXPECT_EQ(results(), (std::vector<std::string>{path("a.txt")}));
}

TEST_F(file_dialog_navigation_test, select_folder_returns_the_selected_folder_or_the_one_shown) {
    make_folder("projects/show");
    open(mode_select_folder, root_.string());
    click_row("projects");
    event none;
    dialog_->button_0_pressed(none);
    EXPECT_EQ(results(), (std::vector<std::string>{path("projects")}));
    delete dialog_;
    // Without this the first dialog's result would still be in the list compared below.
    events_.clear();
    open(mode_select_folder, path("projects/show"));
    // Nothing is selected in this dialog, so the result falls back to the folder shown.
    dialog_->button_0_pressed(none);
    EXPECT_EQ(results(), (std::vector<std::string>{path("projects/show")}));
}

TEST_F(file_dialog_navigation_test, a_selected_file_gives_its_folder_when_folders_are_chosen_with_files) {
    make_file("show/cue.txt");
    open(mode_select_folder_with_files, path("show"));
    // Files are listed in this mode, unlike in mode_select_folder, but the result is the folder
    // holding the chosen file.
    click_row("cue.txt");
    dialog_->button_0_pressed(none_);
    EXPECT_EQ(results(), (std::vector<std::string>{path("show")}));
}

TEST_F(file_dialog_navigation_test, computer_is_never_returned_as_a_folder) {
    drives_ = {root_.string()};
    open(mode_select_folder, root_.string());
    dialog_->update_folder_tree(0);
    dialog_->open_folder("Computer", true);
    // The view's own name is put in the field, so confirming has to turn it down as a folder name.
    dialog_->get_file_name_field()->set_label("Computer");
    dialog_->button_0_pressed(none_);
    EXPECT_TRUE(results().empty());
    EXPECT_EQ(top_message(), "The folder 'Computer' does not exist.");
}

TEST_F(file_dialog_navigation_test, several_files_are_chosen_by_name_and_returned_joined) {
    make_file("one.txt");
    make_file("two.txt");
    make_folder("more");
    make_file("more/three.txt");
    open(mode_open_files, root_.string());
    dialog_->get_file_name_field()->open_drop_down();
    // The names are given against the listing order, where "one.txt" comes first, so the checks
    // below can tell the two orders apart. Here typing selects and does not confirm: results()
    // later holds just the one entry from the button.
    type_name("two.txt | one.txt");
    ASSERT_EQ(dialog_->get_selection().size(), 2u);
    dialog_->update_file_name_from_selection();
    // In the order they were named.
    EXPECT_EQ(dialog_->get_file_name_field()->get_label(), "two.txt | one.txt");
    dialog_->button_0_pressed(none_);
    // The field separates names with " | " and the result joins full paths with a bare "|".
    EXPECT_EQ(results(), (std::vector<std::string>{path("two.txt") + "|" + path("one.txt")}));
}

TEST_F(file_dialog_navigation_test, the_third_button_returns_every_file_below_the_selected_folders) {
    make_file("more/three.txt");
    make_file("more/deep/four.txt");
    open(mode_open_files, root_.string());
    click_row("more");
    dialog_->button_2_pressed(none_);
    ui().process_events();
    std::vector<std::string> found;
    // The id 3 marks the event that open() gave to the third button; the first button's event has
    // id 1. The order of the files found is not relied upon, hence the sort.
    for (const event& e : events_)
        if (e.type == confirm_type && e.id == 3) found = string_utils::split(e.s_value, '|');
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{path("more/deep/four.txt"), path("more/three.txt")}));
}

TEST_F(file_dialog_navigation_test, bookmarks_open_by_their_row_and_their_icon_removes_them) {
    make_folder("x/same");
    make_folder("y/same");
    open(mode_open_file, path("x/same"));
    dialog_->add_bookmark(none_);
    dialog_->add_bookmark(none_);
    dialog_->open_folder(path("y/same"), true);
    dialog_->add_bookmark(none_);
    // Three calls leave two bookmarks, because a path already marked is not added again.
    ASSERT_EQ(file_dialog::bookmarks().size(), 2u);
    EXPECT_EQ(file_dialog::bookmarks()[0].name, file_dialog::bookmarks()[1].name);
    event chosen(type_id::list, invalid_id);
    chosen.event_type = event_kind::selection_changed;
    // Both bookmarks are named "same", so the row index has to decide. Going by the name could
    // open x/same instead of y/same.
    chosen.i_value = 1;
    chosen.s_value = "same";
    // The dialog still shows y/same from above, so it moves away first; otherwise the check would
    // pass without the bookmark doing anything.
    dialog_->open_folder(root_.string(), true);
    dialog_->on_bookmarks_event(chosen);
    EXPECT_EQ(shown_folder(), path("y/same"));
    event removed(type_id::list, invalid_id);
    removed.event_type = event_kind::action;
    removed.i_value = 0;
    dialog_->on_bookmarks_event(removed);
    ASSERT_EQ(file_dialog::bookmarks().size(), 1u);
    EXPECT_EQ(file_dialog::bookmarks()[0].path, path("y/same"));
    EXPECT_EQ(dialog_->get_bookmarks_list()->get_row_count(), 1);
}

TEST_F(file_dialog_navigation_test, the_splitter_refuses_too_narrow_panes_and_its_width_carries_over) {
    open(mode_open_file, root_.string());
    // The width is shared by the process and an earlier dialog may have changed it, so the start
    // is read and not assumed.
    const int tree = dialog_->get_tree_pane()->get_width();
    event dragged(type_id::line, invalid_id);
    dragged.event_type = event_kind::line_dragged;
    // a_data is the distance dragged. This one would leave the pane 100 wide, and it is refused as
    // a whole: the pane keeps its width and does not stop at a minimum.
    dragged.a_data = -(tree - 100);
    dialog_->on_splitter_moved(dragged);
    EXPECT_EQ(dialog_->get_tree_pane()->get_width(), tree);
    dragged.a_data = 30;
    dialog_->on_splitter_moved(dragged);
    EXPECT_EQ(dialog_->get_tree_pane()->get_width(), tree + 30);
    EXPECT_EQ(file_dialog::get_tree_pane_width(), tree + 30);
}

}  // namespace
}  // namespace kelm::velg::test
