// The file dialog's listing: what the table shows of a folder, in which order, through which
// filter, and how it follows the folder on disk.

#include <gtest/gtest.h>

#include "tests/kelm/gl/ui/velg/file_dialog_fixture.h"

namespace kelm::velg::test {
namespace {

// Builds small folder trees on disk, opens a dialog on them and compares the rows the table shows
// with the rows expected. A test first makes its files or fills drives_ and shares_, then calls
// open(), and reads the outcome through names() and cell_text(). Tests that alter the disk or the
// share list afterwards call refresh() or check_for_changes() themselves, since no timer runs here
// to notice the change. The sort key outlives a dialog, so it is set through static calls and
// starts at 0 in each test.
class file_dialog_listing_test : public file_dialog_fixture {};

TEST_F(file_dialog_listing_test, paths_lose_doubled_and_trailing_separators_and_keep_colons) {
    struct normal_case {
        std::string given;
        std::string expected;
    };
    // A leading pair of slashes survives, as in "//server/share", while a run further in shrinks
    // to one: "/a///b" becomes "/a/b". The lone "/" stays, although it is also a trailing
    // separator.
    for (const normal_case& c : std::vector<normal_case>{{"", ""},
                                                         {"/", "/"},
                                                         {"/home//x/", "/home/x"},
                                                         {"//server/share", "//server/share"},
                                                         {"/data/ab:c", "/data/ab:c"},
                                                         {"/a///b", "/a/b"}})
        EXPECT_EQ(file_dialog::normalize_path(c.given), c.expected) << c.given;
}

TEST_F(file_dialog_listing_test, folders_come_first_in_natural_order_and_hidden_entries_stay_out) {
    make_folder("Beta");
    make_folder("alpha");
    make_file("file10.txt");
    make_file("file2.txt");
    make_file("File1.txt");
    make_file(".hidden");
    make_folder(".secret");
    open(mode_open_file, root_.string());
    // Case is ignored and digits compare as numbers: "alpha" precedes "Beta", and 2 precedes 10.
    // Plain byte order would give "Beta" before "alpha" and "file10.txt" before "file2.txt".
    EXPECT_EQ(names(), (std::vector<std::string>{"alpha", "Beta", "File1.txt", "file2.txt", "file10.txt"}));
    // A folder row never shows a size; a file row does.
    EXPECT_EQ(cell_text(0, 3), "");
    EXPECT_EQ(cell_text(0, 2), "File folder");
    // Row 2 is the first file, "File1.txt", behind the two folders.
    EXPECT_NE(cell_text(2, 3), "");
    EXPECT_FALSE(dialog_->get_empty_label()->is_visible());
    // The name field offers the rows' names.
    EXPECT_EQ(dialog_->get_file_name_field()->get_item_count(), 5);
}

// A listing lays the table's body out once at its end: before any frame its rows already stand
// one below the other.
TEST_F(file_dialog_listing_test, a_listing_leaves_its_rows_laid_out_before_the_first_frame) {
    make_folder("folder");
    make_file("one.txt");
    make_file("two.txt");
    open(mode_open_file, root_.string());
    const widget* body = dialog_->get_file_table()->get_body();
    // The loop below indexes three rows, so a wrong count has to end the test here.
    ASSERT_EQ(body->get_item_count(), 3);
    int y = 0;
    for (int row = 0; row < 3; ++row) {
        const item* shown = body->get_item_at_index(row);
        EXPECT_GT(shown->get_height(), 0) << row;
        // Each row must start where the heights of the rows above it add up to, which rules out
        // gaps and overlaps.
        EXPECT_EQ(shown->get_position().y, y) << row;
        y += shown->get_height();
    }
    // After the loop y is the sum of the three heights, so the body must end exactly at its last
    // row.
    EXPECT_EQ(body->get_content_size().y, y);
}

TEST_F(file_dialog_listing_test, the_sort_key_orders_files_and_folders_by_column_and_direction) {
    make_folder("b_folder");
    make_folder("a_folder");
    make_file("z.txt", "1");
    make_file("y.doc", "123");
    struct sort_case {
        int key;
        std::vector<std::string> expected;
    };
    // The key packs column and direction: key / 2 is the column and an odd key means descending.
    // Key 1 is column 0 descending, key 6 is column 3 ascending, where the one byte of "z.txt"
    // comes before the three of "y.doc". Descending also puts the files ahead of the folders.
    for (const sort_case& c : std::vector<sort_case>{
             {1, {"z.txt", "y.doc", "b_folder", "a_folder"}},
             {4, {"a_folder", "b_folder", "y.doc", "z.txt"}},
             {6, {"a_folder", "b_folder", "z.txt", "y.doc"}},
             {7, {"y.doc", "z.txt", "a_folder", "b_folder"}},
         }) {
        // The key is set before the dialog is built, so its first listing must already follow it.
        file_dialog::set_sort_key(c.key);
        open(mode_open_file, root_.string());
        // Type order keeps the folders' listing order: compare them as a set.
        std::vector<std::string> shown = names();
        if (c.key >= 4 && c.key <= 7) {
            // With key 7 the two files fill rows 0 and 1, so the folders start at row 2; with keys
            // 4 and 6 they start at row 0.
            const auto folders = c.key == 7 ? shown.begin() + 2 : shown.begin();
            std::sort(folders, folders + 2);
        }
        EXPECT_EQ(shown, c.expected) << "key " << c.key;
        // The header shows 1 for ascending and 2 for descending: key 7 gives column 3 and state 2.
        EXPECT_EQ(dialog_->get_file_table()->get_column_header(c.key / 2)->get_sort_state(), c.key % 2 ? 2 : 1);
        // open() overwrites dialog_ without deleting what it pointed to, so each round has to
        // release its own dialog.
        delete dialog_;
        dialog_ = nullptr;
    }
}

TEST_F(file_dialog_listing_test, a_header_click_sorts_and_is_kept_for_the_next_dialog) {
    make_file("a.txt");
    make_file("b.txt");
    open(mode_open_file, root_.string());
    event sorted(type_id::table, invalid_id);
    sorted.event_type = event_kind::table_sort;
    sorted.i_value = 0;
    sorted.b_value = false;
    dialog_->on_file_table_event(sorted);
    // Column 0 with b_value false is stored as 0 * 2 + 1 = 1, the descending key of the name
    // column.
    EXPECT_EQ(file_dialog::get_sort_key(), 1);
    EXPECT_EQ(names(), (std::vector<std::string>{"b.txt", "a.txt"}));
}

TEST_F(file_dialog_listing_test, the_file_type_filter_matches_extensions_without_regard_to_case) {
    make_file("SETUP.EXE");
    make_file("setup");
    make_file("tool.exe");
    make_file("notes.txt");
    make_folder("sub.exe.d");
    const std::vector<file_type_filter> filters{{"Programs", {"*.exe"}}, {"All files", {".*"}}};
    open(mode_open_file, root_.string(), filters);
    // The filter applies to files alone: the folder "sub.exe.d" stays, while "setup" goes for want
    // of an extension.
    EXPECT_EQ(names(), (std::vector<std::string>{"sub.exe.d", "SETUP.EXE", "tool.exe"}));
    dialog_->get_file_type_combo()->select_index(1);
    event changed;
    // The event is blank, so the new filter has to come from the combo's selected index. The
    // pattern ".*" lets "setup" through too, which makes five rows.
    dialog_->on_file_type_changed(changed);
    EXPECT_EQ(names().size(), 5u);
    EXPECT_EQ(dialog_->get_file_type_combo()->get_tooltip(), "All files");
}

TEST_F(file_dialog_listing_test, selecting_a_folder_lists_folders_only_and_says_when_there_are_none) {
    make_file("a.txt");
    open(mode_select_folder, root_.string(), {{"Programs", {"*.exe"}}});
    // The filter passed to open() has no effect in this mode, and callers must expect a null
    // combo.
    EXPECT_EQ(dialog_->get_file_type_combo(), nullptr);
    EXPECT_TRUE(names().empty());
    // The label goes by the rows listed, not by the disk: "a.txt" is in the folder, yet the view
    // counts as empty.
    EXPECT_TRUE(dialog_->get_empty_label()->is_visible());
    EXPECT_EQ(dialog_->get_empty_label()->get_label(), "This folder is empty or inaccessible.");
}

TEST_F(file_dialog_listing_test, a_missing_folder_is_reported_and_changes_nothing) {
    make_file("a.txt");
    open(mode_open_file, root_.string());
    // A selection is made first so that the last check can show the failed open left it alone.
    click_row("a.txt");
    dialog_->open_folder(path("nowhere"), true);
    EXPECT_EQ(top_message(), "The folder '" + path("nowhere") + "' does not exist or is inaccessible.");
    EXPECT_EQ(shown_folder(), root_.string());
    EXPECT_TRUE(dialog_->get_back_history().empty());
    EXPECT_EQ(dialog_->get_selection().size(), 1u);
}

TEST_F(file_dialog_listing_test, reopening_an_unchanged_folder_keeps_the_selection_and_a_change_is_listed) {
    make_file("a.txt");
    open(mode_open_file, root_.string());
    click_row("a.txt");
    dialog_->open_folder(root_.string(), false);
    EXPECT_EQ(dialog_->get_selection().size(), 1u);
    make_file("b.txt");
    dialog_->refresh(0, true);
    EXPECT_EQ(names(), (std::vector<std::string>{"a.txt", "b.txt"}));
    // The new listing drops the selection, unlike the reopening above that found nothing changed.
    EXPECT_TRUE(dialog_->get_selection().empty());
}

TEST_F(file_dialog_listing_test, a_vanished_folder_gives_way_to_its_nearest_existing_ancestor) {
    make_folder("one/two/three");
    open(mode_open_file, path("one/two/three"));
    fs::remove_all(root_ / "one/two");
    // Both "three" and its parent "two" are gone, so the search has to climb two levels to reach
    // "one".
    dialog_->check_for_changes();
    EXPECT_EQ(shown_folder(), path("one"));
    EXPECT_EQ(dialog_->get_path_label()->get_label(), path("one"));
}

TEST_F(file_dialog_listing_test, an_empty_path_opens_the_drives_of_computer) {
    drives_ = {root_.string()};
    open(mode_open_file, root_.string());
    dialog_->update_folder_tree(0);
    dialog_->open_folder("", true);
    EXPECT_EQ(shown_folder(), "Computer");
    ASSERT_EQ(names().size(), 1u);
    // A drive's row name is built around its path, so it differs from the path that opens it.
    EXPECT_EQ(names()[0], "Local Disk ( " + root_.string() + " )");
    // A drive has neither a type nor a date.
    EXPECT_EQ(cell_text(0, 2), "");
    EXPECT_EQ(cell_text(0, 1), "");
}

TEST_F(file_dialog_listing_test, network_lists_the_shares_mounted_here_and_opens_them) {
    make_folder("nas/show");
    make_folder("media");
    make_folder("empty");
    shares_ = {{"//nas/show", path("nas/show")}, {"nas:/export/media", path("media")}};
    open(mode_open_file, path("empty"));
    dialog_->open_folder("Network", true);
    EXPECT_EQ(shown_folder(), "Network");
    EXPECT_EQ(dialog_->get_path_label()->get_label(), "Network");
    // The rows do not follow the order of shares_: the second share is listed first. Each name
    // joins the remote name and the folder it is mounted on.
    EXPECT_EQ(names(), (std::vector<std::string>{"nas:/export/media ( " + path("media") + " )",
                                                 "//nas/show ( " + path("nas/show") + " )"}));
    EXPECT_EQ(cell_text(0, 2), "Shared folder");

    // A share is a top entry like a drive: it is opened, never copied.
    click_row(names()[0]);
    dialog_->copy_selection(false);
    EXPECT_EQ(top_message(), "Cannot copy drives or network computers");
    answer(0);
    EXPECT_TRUE(dialog_->get_clipboard().empty());
    // The refused copy must leave the row selected, because this call opens the selected entry. It
    // leads to the mounted folder, not to the remote name.
    EXPECT_TRUE(dialog_->enter_selected_folder());
    EXPECT_EQ(shown_folder(), path("media"));

    // An unmounted share leaves the view at the next check.
    dialog_->open_folder("Network", true);
    // The first element is "//nas/show", so the media share is the one that remains.
    shares_.erase(shares_.begin());
    dialog_->check_for_changes();
    EXPECT_EQ(names(), (std::vector<std::string>{"nas:/export/media ( " + path("media") + " )"}));
}

TEST_F(file_dialog_listing_test, network_without_shares_is_an_empty_view_also_after_an_empty_folder) {
    make_folder("empty");
    open(mode_open_file, path("empty"));
    // Neither the folder left nor the view entered has rows. Equal listings must not pass for the
    // same place, so folder, label and history still have to change.
    dialog_->open_folder("Network", true);
    EXPECT_EQ(shown_folder(), "Network");
    EXPECT_EQ(dialog_->get_path_label()->get_label(), "Network");
    EXPECT_TRUE(names().empty());
    EXPECT_TRUE(dialog_->get_empty_label()->is_visible());
    EXPECT_EQ(dialog_->get_back_history().size(), 1u);
}

}  // namespace
}  // namespace kelm::velg::test
