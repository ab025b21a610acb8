// The file dialog's file operations on a temporary tree: copy, cut and paste with their prompts,
// drops, new folders and renaming, and the save prompt.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "kelm/gl/ui/velg/key_binding.h"
#include "kelm/platform/window_messages.h"
#include "tests/kelm/gl/ui/velg/file_dialog_fixture.h"

namespace kelm::velg::test {
namespace {

// Runs the dialog's copy, cut, paste, drop, rename and save steps on real files and checks both
// the disk and the message boxes. An operation that meets a name already taken stops at a prompt,
// and answer() presses one of its buttons and lets the rest run. Copying fills a clipboard from
// the current selection, so select() has to come before copy_selection(), and paste_entries()
// after both. A cut differs from a copy in that the sources disappear and the clipboard is emptied
// once the work is done. Refused operations are checked on the disk as well, because the message
// alone would not show that nothing was touched.
class file_dialog_operations_test : public file_dialog_fixture {
protected:
    // Searches the children of the folder shown now, so a name from another folder gives null.
    file_dialog::entry_ptr entry(const std::string& name) const {
        for (const auto& child : dialog_->get_current_folder()->children)
            if (child->name == name) return child;
        return nullptr;
    }
    // The cells are added in the order given and one event follows for all of them, so the dialog
    // sees the finished selection. Each name must be listed, as row_of() gives -1 for others.
    void select(const std::vector<std::string>& chosen) {
        auto selection = dialog_->get_file_table()->get_selection();
        selection->clear();
        for (const std::string& name : chosen) selection->add_cell({row_of(name), 0});
        event changed(type_id::table, invalid_id);
        changed.event_type = event_kind::selection_changed;
        dialog_->on_file_table_event(changed);
    }
    // Plays both halves of a rename: start_rename() acts on the selection, then the event delivers
    // the edited text. The row is looked up while it still bears the old name, and s_data carries
    // that name along.
    void rename(const std::string& from, const std::string& to) {
        select({from});
        dialog_->start_rename();
        event edited(type_id::table, invalid_id);
        edited.event_type = event_kind::text_changed;
        edited.a_data = row_of(from);
        edited.s_value = to;
        edited.s_data = from;
        dialog_->on_file_table_event(edited);
    }
    // The entries of a folder copied or cut in a new dialog and pasted into another folder.
    void paste_between(const std::string& from, const std::vector<std::string>& chosen, bool cut,
                       const std::string& to) {
        // The source folder stays on display; the target reaches paste_entries() as a path and is
        // never opened.
        open(mode_open_files, path(from));
        select(chosen);
        dialog_->copy_selection(cut);
        dialog_->paste_entries(path(to), 0);
    }
    static std::string content(const fs::path& file) { return kelm::test::read_file(file.string()); }
    event none_;
};

TEST_F(file_dialog_operations_test, a_file_pasted_into_its_own_folder_becomes_a_copy_and_then_asks) {
    make_file("show.cue", "cue");
    open(mode_open_files, root_.string());
    select({"show.cue"});
    dialog_->copy_selection(false);
    dialog_->paste_entries(root_.string(), 0);
    // The source's own name is taken by the source itself, so the first paste picks " - Copy"
    // unasked and puts it before the extension.
    EXPECT_EQ(content(root_ / "show - Copy.cue"), "cue");
    ASSERT_EQ(dialog_->get_selection().size(), 1u);
    EXPECT_EQ(dialog_->get_selection()[0]->name, "show - Copy.cue");
    // Now "show - Copy.cue" is taken as well, so the same clipboard leads to a prompt. It names
    // the source, and button 1 takes the next free name, with "(1)".
    dialog_->paste_entries(root_.string(), 0);
    EXPECT_EQ(top_message(),
              "The file 'show.cue' already exists.\n\nWould you like to replace it or copy it to another file?");
    answer(1);
    EXPECT_EQ(content(root_ / "show - Copy (1).cue"), "cue");
}

TEST_F(file_dialog_operations_test, a_folder_pasted_into_its_own_folder_keeps_its_dots_and_its_files) {
    make_file("v1.2/readme", "r");
    open(mode_open_file, root_.string());
    select({"v1.2"});
    dialog_->copy_selection(false);
    dialog_->paste_entries(root_.string(), 0);
    // A folder has no extension, so the suffix goes after the whole name; treating ".2" as one
    // would give "v1 - Copy.2".
    EXPECT_EQ(content(root_ / "v1.2 - Copy/readme"), "r");
    // Into itself: refused.
    dialog_->paste_entries(path("v1.2"), 0);
    EXPECT_EQ(top_message(), "Cannot copy a folder inside itself");
}

TEST_F(file_dialog_operations_test, replacing_on_paste_swaps_in_a_whole_copy_without_deleting_first) {
    make_file("from/clip.mov", "new");
    make_file("to/clip.mov", "old");
    const fs::path old_file = root_ / "to/clip.mov";
    // The inode number identifies the file behind the name. Writing into the old file would keep
    // the number, while renaming a finished copy over it brings the copy's own number.
    struct stat before {};
    ::stat(old_file.c_str(), &before);
    open(mode_open_file, path("from"));
    select({"clip.mov"});
    dialog_->copy_selection(false);
    dialog_->paste_entries(path("to"), 0);
    answer(0);
    EXPECT_EQ(content(old_file), "new");
    struct stat after {};
    ::stat(old_file.c_str(), &after);
    EXPECT_NE(before.st_ino, after.st_ino) << "renamed over, not written in place";
    // No temporary is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "to"), fs::directory_iterator()), 1);
}

TEST_F(file_dialog_operations_test, a_cut_of_three_files_goes_on_after_the_prompt_into_the_drop_target) {
    make_file("a.txt", "a");
    make_file("b.txt", "b");
    make_file("c.txt", "c");
    make_file("target/b.txt", "old b");
    make_folder("shown");
    open(mode_open_files, root_.string());
    select({"a.txt", "b.txt", "c.txt"});
    // The files go in order: "a.txt" has moved by the time "b.txt" meets its namesake and stops
    // the run.
    dialog_->move_selection_into(entry("target"));
    EXPECT_TRUE(fs::exists(root_ / "target/a.txt"));
    EXPECT_FALSE(fs::exists(root_ / "a.txt"));
    EXPECT_EQ(top_message(), "The file 'b.txt' already exists.\n\nWould you like to replace it or copy it to another file?");
    // The prompt waits while the user looks elsewhere.
    dialog_->open_folder(path("shown"), true);
    // The rest of the run must use the target remembered from the drop. Going by the folder on
    // display would put "c.txt" into "shown".
    answer(0);
    EXPECT_EQ(content(root_ / "target/b.txt"), "b");
    EXPECT_EQ(content(root_ / "target/c.txt"), "c");
    EXPECT_FALSE(fs::exists(root_ / "shown/c.txt"));
    EXPECT_FALSE(fs::exists(root_ / "c.txt"));
    // A finished cut leaves nothing to paste again, since its sources are no longer where the
    // clipboard would look for them.
    EXPECT_TRUE(dialog_->get_clipboard().empty());
    EXPECT_FALSE(dialog_->is_clipboard_cut());
}

TEST_F(file_dialog_operations_test, a_prompt_answered_after_its_dialog_has_gone_does_nothing) {
    make_file("a.txt", "new");
    make_file("to/a.txt", "old");
    open(mode_open_file, root_.string());
    select({"a.txt"});
    dialog_->copy_selection(false);
    dialog_->paste_entries(path("to"), 0);
    ASSERT_NE(top_box(), nullptr);
    delete dialog_;
    // Cleared so that TearDown() does not delete the dialog a second time.
    dialog_ = nullptr;
    // The box outlives the dialog, and button 0 means replace. Its handler has to notice that the
    // dialog is gone before it reaches for the clipboard or the target.
    answer(0);
    EXPECT_EQ(content(root_ / "to/a.txt"), "old");
}

TEST_F(file_dialog_operations_test, a_merge_copies_into_the_existing_folder_and_keeps_its_other_files) {
    make_file("from/set/one", "new one");
    make_file("to/set/one", "old one");
    make_file("to/set/two", "two");
    paste_between("from", {"set"}, true, "to");
    EXPECT_NE(top_message().find("The folder 'set' already exists."), std::string::npos);
    answer(0);
    EXPECT_EQ(content(root_ / "to/set/one"), "new one");
    EXPECT_EQ(content(root_ / "to/set/two"), "two");
    // The folder was cut, so after the merge its source goes too, although the target folder
    // existed already.
    EXPECT_FALSE(fs::exists(root_ / "from/set"));
}

// A backslash is an ordinary character of a name here: the pasted copy keeps the whole name, and
// the file whose name follows the backslash is neither asked about nor replaced.
TEST_F(file_dialog_operations_test, a_name_holding_a_backslash_is_pasted_under_its_whole_name) {
    make_file("from/a\\b.txt", "new");
    make_file("to/b.txt", "other");
    paste_between("from", {"a\\b.txt"}, true, "to");
    // If the name were split at the backslash, the target would be "to/b.txt", which exists, and a
    // prompt would come up here.
    EXPECT_EQ(top_box(), nullptr) << top_message();
    EXPECT_EQ(content(root_ / "to/a\\b.txt"), "new");
    EXPECT_EQ(content(root_ / "to/b.txt"), "other");
    EXPECT_FALSE(fs::exists(root_ / "from/a\\b.txt"));
    // Into its own folder: a copy beside it, and the prompt for the next names the right file.
    dialog_->open_folder(path("to"), true);
    select({"a\\b.txt"});
    dialog_->copy_selection(false);
    dialog_->paste_entries(path("to"), 0);
    // The suffix goes between the whole stem "a\b" and the extension ".txt".
    EXPECT_EQ(content(root_ / "to/a\\b - Copy.txt"), "new");
    dialog_->paste_entries(path("to"), 0);
    answer(1);
    EXPECT_EQ(content(root_ / "to/a\\b - Copy (1).txt"), "new");
    EXPECT_EQ(content(root_ / "to/b.txt"), "other");
    // Nothing named after the part before the backslash.
    EXPECT_FALSE(fs::exists(root_ / "to/a"));
}

TEST_F(file_dialog_operations_test, entries_dropped_onto_their_own_folder_stay_where_they_are) {
    make_file("box/inner.txt", "i");
    make_folder("box/sub");
    open(mode_open_files, path("box"));
    select({"inner.txt"});
    dialog_->open_folder(root_.string(), true);
    // The selection came from the folder shown before; dropping it back there is no move.
    dialog_->go_back(none_);
    select({"inner.txt", "sub"});
    // The target is a separate object with an empty name, not an entry of the dialog's own tree,
    // so the own-folder test has to rest on the path.
    const auto box = std::make_shared<system::file_structure>("", path("box"), true, 0, 0, "", 0, 0);
    dialog_->move_selection_into(box);
    EXPECT_TRUE(fs::exists(root_ / "box/inner.txt"));
    // Pasting into the own folder makes a copy, as tested above, but a drop there has to do
    // nothing at all.
    EXPECT_FALSE(fs::exists(root_ / "box/inner - Copy.txt"));
    EXPECT_TRUE(dialog_->get_clipboard().empty());
    EXPECT_EQ(top_box(), nullptr);
    // A folder dropped onto the folder that holds it: the same.
    dialog_->open_folder(root_.string(), true);
    select({"box"});
    const auto root = std::make_shared<system::file_structure>("", root_.string(), true, 0, 0, "", 0, 0);
    // Here the parent of "box" is the target. The folder is already in it, so this is neither a
    // move nor a copy.
    dialog_->move_selection_into(root);
    EXPECT_FALSE(fs::exists(root_ / "box - Copy"));
}

TEST_F(file_dialog_operations_test, drives_are_neither_copied_nor_dragged) {
    drives_ = {root_.string()};
    open(mode_open_file, root_.string());
    dialog_->update_folder_tree(0);
    dialog_->open_folder("Computer", true);
    select({names()[0]});
    dialog_->copy_selection(false);
    EXPECT_EQ(top_message(), "Cannot copy drives or network computers");
    EXPECT_TRUE(dialog_->get_clipboard().empty());
    answer(0);
    make_folder("folder");
    // The target is an ordinary folder, so the refusal can come from nothing but the dragged
    // drive.
    const auto target = std::make_shared<system::file_structure>("", path("folder"), true, 0, 0, "", 0, 0);
    dialog_->move_selection_into(target);
    EXPECT_EQ(top_message(), "Cannot drag drives or network computers");
}

// "Computer" and "Network" are views of the dialog's own, not folders: a folder of that name where
// the program runs takes nothing, and drives and shares keep their names.
TEST_F(file_dialog_operations_test, the_computer_and_network_views_take_no_paste_drop_new_folder_or_rename) {
    make_file("home/own.txt", "own");
    make_file("share/show.cue", "cue");
    make_file("clip.mov", "clip");
    make_folder("run/Computer");
    make_folder("run/Network");
    drives_ = {path("home")};
    shares_ = {{"//nas/show", path("share")}};
    // The process's working folder, put back however the test ends.
    const std::shared_ptr<const fs::path> start(new fs::path(fs::current_path()),
                                                [](const fs::path* path) { fs::current_path(*path); delete path; });
    // From here the relative names "Computer" and "Network" lead to real folders. A view name used
    // as a path by mistake would then leave traces that the checks at the end can find.
    fs::current_path(root_ / "run");
    open(mode_open_files, root_.string());
    dialog_->update_folder_tree(0);
    select({"clip.mov"});
    // A cut is the stricter case: a paste wrongly let through would also take "clip.mov" away from
    // its place.
    dialog_->copy_selection(true);
    // Dropped onto the tree's "Computer" row while a folder is shown.
    auto computer = std::make_shared<system::file_structure>("Computer", "Computer", true, 0, 0, "", 0, 0);
    dialog_->move_selection_into(computer);
    EXPECT_EQ(top_message(), "Cannot drop into Computer");
    answer(0);
    for (const std::string view : {"Computer", "Network"}) {
        SCOPED_TRACE(view);
        dialog_->open_folder(view, true);
        ASSERT_EQ(names().size(), 1u);
        // The paste goes through the keyboard path: Control is reported to the interface around
        // the V, which itself goes to the dialog.
        int control = 1;
        ui().on_key(platform::vk_control, control);
        int state = key_state_pressed;
        dialog_->key_event('V', state);
        control = 3;
        ui().on_key(platform::vk_control, control);
        EXPECT_EQ(top_message(), "Cannot paste into " + view);
        answer(0);
        // The view's single row serves as the drop target, and the message still names the view.
        dialog_->move_selection_into(entry(names()[0]));
        EXPECT_EQ(top_message(), "Cannot drop into " + view);
        answer(0);
        dialog_->create_new_folder(none_);
        EXPECT_EQ(top_message(), "Cannot create a folder in " + view);
        answer(0);
        rename(names()[0], "renamed");
        EXPECT_EQ(top_message(), "Cannot rename drives or network computers");
        auto* cell = dynamic_cast<table_cell*>(dialog_->get_file_table()->get_cell(0, 0).get());
        // The refusal has to come before editing begins, or the user could type a name that is
        // then thrown away. The loop below closes however many boxes are left, so the next view
        // starts with none.
        EXPECT_FALSE(cell->get_cell_label()->is_editing());
        while (top_box()) answer(0);
    }
    // Empty folders show that neither the paste, the drop nor the new folder fell through to the
    // working folder.
    EXPECT_TRUE(fs::is_empty(root_ / "run/Computer"));
    EXPECT_TRUE(fs::is_empty(root_ / "run/Network"));
    EXPECT_FALSE(fs::exists(root_ / "run/renamed"));
    EXPECT_EQ(content(root_ / "clip.mov"), "clip");
    EXPECT_EQ(content(root_ / "home/own.txt"), "own");
    EXPECT_EQ(content(root_ / "share/show.cue"), "cue");
    // The refusals must not use up the clipboard: the cut of "clip.mov" can still be pasted
    // elsewhere.
    EXPECT_TRUE(dialog_->is_clipboard_cut());
}

TEST_F(file_dialog_operations_test, new_folders_get_free_names_and_enter_renaming) {
    open(mode_open_file, root_.string());
    dialog_->create_new_folder(none_);
    dialog_->create_new_folder(none_);
    EXPECT_TRUE(fs::is_directory(root_ / "New folder"));
    // The plain name is tried first and numbering starts at 1 when it is taken.
    EXPECT_TRUE(fs::is_directory(root_ / "New folder (1)"));
    ASSERT_EQ(dialog_->get_selection().size(), 1u);
    EXPECT_EQ(dialog_->get_selection()[0]->name, "New folder (1)");
    // The row is looked up afresh, since its place depends on how the new listing is sorted.
    auto* cell = dynamic_cast<table_cell*>(dialog_->get_file_table()->get_cell(row_of("New folder (1)"), 0).get());
    EXPECT_TRUE(cell->get_cell_label()->is_editing());
}

TEST_F(file_dialog_operations_test, renaming_refuses_taken_empty_and_path_like_names) {
    make_file("take.txt", "t");
    make_file("other.txt", "o");
    make_folder("sub");
    open(mode_open_files, root_.string());
    // Names with a slash would move the file to another folder, and "|" is the character that
    // joins several results, so a name holding it would read as two. The empty name, the two dot
    // names, the line feed and the taken name are turned down as well.
    for (const std::string refused :
         {"other.txt", "", ".", "..", "sub/inside.txt", "../outside.txt", "a|b.txt", "line\nfeed.txt"}) {
        rename("take.txt", refused);
        // The cell has to show the old name again, or the table would disagree with the disk.
        EXPECT_EQ(cell_text(row_of("take.txt"), 0), "take.txt") << refused;
        EXPECT_EQ(content(root_ / "take.txt"), "t") << refused;
    }
    EXPECT_FALSE(fs::exists(root_ / "sub/inside.txt"));
    EXPECT_FALSE(fs::exists(root_.parent_path() / "outside.txt"));
    rename("take.txt", "kept.txt");
    EXPECT_EQ(content(root_ / "kept.txt"), "t");
    // The selection follows the file to its new name.
    EXPECT_EQ(dialog_->get_selection()[0]->name, "kept.txt");
}

TEST_F(file_dialog_operations_test, saving_adds_the_filter_extension_and_replace_returns_the_path_untouched) {
    make_file("show.exe", "old");
    open(mode_save_file, root_.string(), {{"Programs", {"*.exe", ".*"}}});
    dialog_->get_file_name_field()->set_label("new");
    dialog_->button_0_pressed(none_);
    // The extension comes from the filter's first pattern, "*.exe"; the ".*" behind it offers none
    // to add.
    EXPECT_EQ(results(), (std::vector<std::string>{path("new.exe")}));
    delete dialog_;
    events_.clear();
    open(mode_save_file, root_.string(), {{"Programs", {"*.exe"}}});
    // The extension is recognised whatever its case, so no second ".exe" is added. The spelling
    // stays as typed and does not count as the existing "show.exe".
    dialog_->get_file_name_field()->set_label("SHOW.EXE");
    dialog_->button_0_pressed(none_);
    EXPECT_EQ(results(), (std::vector<std::string>{path("SHOW.EXE")}));
    delete dialog_;
    events_.clear();
    open(mode_save_file, root_.string(), {{"Programs", {"*.exe"}}});
    dialog_->get_file_name_field()->set_label("show");
    dialog_->button_0_pressed(none_);
    // The extension is added before the check for an existing file: "show" becomes "show.exe", and
    // that name is taken.
    EXPECT_EQ(top_message(), "The file 'show.exe' already exists.\n\nWould you like to replace it or create a copy?");
    answer(0);
    EXPECT_EQ(results(), (std::vector<std::string>{path("show.exe")}));
    // Replace hands back the path and leaves the writing to whoever receives it, so the old
    // content is still there.
    EXPECT_EQ(content(root_ / "show.exe"), "old");
}

TEST_F(file_dialog_operations_test, saving_as_a_copy_takes_the_first_free_number_and_cancel_stays) {
    make_file("show.exe");
    make_file("show (2).exe");
    open(mode_save_file, root_.string(), {{"Programs", {"*.exe"}}});
    dialog_->get_file_name_field()->set_label("show.exe");
    dialog_->button_0_pressed(none_);
    // Button 2 cancels the prompt alone; the dialog goes on waiting and can be confirmed again.
    answer(2);
    EXPECT_TRUE(results().empty());
    EXPECT_TRUE(dialog_->is_awaiting_answer());
    dialog_->button_0_pressed(none_);
    answer(1);
    // The number 1 is free but passed over, so counting starts higher: "(2)" exists and "(3)" is
    // chosen. Pasted copies differ, as their numbers start at "(1)".
    EXPECT_EQ(results(), (std::vector<std::string>{path("show (3).exe")}));
}

}  // namespace
}  // namespace kelm::velg::test
