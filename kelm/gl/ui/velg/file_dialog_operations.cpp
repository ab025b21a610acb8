// The file dialog's confirmation and file operations: what each mode returns, the save prompt,
// the third button, the file-type extension of a typed name, and copy, cut, paste, drops, new
// folders and renaming. Copies and moves go through file_transfer, which never deletes the only
// complete copy of a file; "Computer" and "Network" are views that take no paste, drop, new folder
// or rename.

#include <algorithm>

#include "kelm/gl/ui/velg/combo.h"
#include "kelm/gl/ui/velg/file_dialog.h"
#include "kelm/gl/ui/velg/file_transfer.h"
#include "kelm/gl/ui/velg/item_watch_list.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/table.h"
#include "kelm/gl/ui/velg/table_cell.h"
#include "kelm/gl/ui/velg/table_selection.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/platform/window_messages.h"
#include "kelm/string_utils.h"
#include "kelm/system/directory_listing.h"
#include "kelm/system/file_operations.h"
#include "kelm/system/file_structure.h"

namespace kelm::velg {
namespace {


// Paths here are split at "/" only: a backslash is an ordinary character of a name.
std::string folder_of(const std::string& path) {
    // "/a/b" gives "/a", "/a" gives "/", and a name without a slash gives an empty string.
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return "";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Without a slash find_last_of returns npos, and npos + 1 wraps to 0, so the whole text is the
// name.
std::string name_of(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// The root already ends in "/", so "/" and "a" give "/a" rather than "//a".
std::string path_inside(const std::string& folder, const std::string& name) {
    return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

// The stem and the extension of a name, split at its last ".".
std::pair<std::string, std::string> split_name(const std::string& name) {
    // The extension keeps its dot, so stem and extension joined give the name again: "a.tar.gz"
    // splits into "a.tar" and ".gz". A name such as ".profile" has an empty stem and is all
    // extension.
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos) return {name, ""};
    return {name.substr(0, dot), name.substr(dot)};
}

// The folder that holds the entry.
std::string holder_of(const system::file_structure& entry) { return folder_of(entry.get_full_path()); }

std::string join_paths(const std::vector<std::string>& paths, char separator) {
    std::string joined;
    for (const std::string& path : paths) joined += (joined.empty() ? "" : std::string(1, separator)) + path;
    return joined;
}

// A result event of a prompt: the box's own, carrying the pressed button's value.
bool is_prompt_result(const event& e) {
    // Matches the prompts that were shown without a path. The save prompt passes one, and its
    // buttons then send event_kind::action, which on_save_answer tests for instead.
    return e.type == type_id::message_box && e.event_type == -1;
}

}  // namespace

void file_dialog::show_message(const std::string& text) {
    auto* box = new message_box("File browser", text, invalid_id, {0, 0}, true,
                                message_box_button("OK", 0, event(), platform::vk_return), nullptr);
    velg_interface::instance().push_message_box(box, true);
}

// Shows a question with up to three buttons and hands the answer to the given method of this
// dialog. The result arrives through that method, so a caller must store what the answer needs
// before it calls this.
void file_dialog::show_prompt(const std::string& text, const std::vector<std::string>& captions,
                              void (file_dialog::*answer)(event&), const std::string& path) {
    std::array<message_box_button, 3> records;
    // Captions get these values by position, and the answer methods rely on it: 0 replaces or
    // merges, 1 makes a copy, -1 cancels.
    const int values[] = {0, 1, -1};
    for (size_t n = 0; n < captions.size() && n < records.size(); ++n) {
        event pressed;
        // With a path, the pressed button's event carries it back in s_value. The paste prompts
        // pass none and keep their destination in pending_paste_path_.
        if (!path.empty()) {
            pressed = event(type_id::message_box, invalid_id, values[n]);
            pressed.event_type = event_kind::action;
            pressed.s_value = path;
        }
        records[n] = message_box_button(captions[n], values[n], pressed, -1);
    }
    auto* box = new message_box("File browser", text, invalid_id, {0, 0}, true, records[0], records[1], records[2],
                                nullptr);
    // The answer may come after the dialog has gone.
    auto dialog = std::make_shared<item_watch_list>(std::vector<item*>{this});
    // The callback shares ownership of the watch list, so the list lives as long as the callback
    // does. Its entry is tested at the moment of the answer, not when the box is made.
    box->set_callback([dialog, answer](event& e) {
        if (auto* alive = static_cast<file_dialog*>(dialog->at(0))) (alive->*answer)(e);
    });
    velg_interface::instance().push_message_box(box, true);
}

// The result travels in the first button's own event, so it has to be stored there before answer
// is called.
void file_dialog::press_confirm(const std::string& result) {
    buttons_[0].event_.s_value = result;
    answer(0, event());
}

// Says nothing when the field is missing or empty, so confirming without a name or a selection
// shows no message.
void file_dialog::show_not_found(const std::string& lead) {
    if (!file_name_field_ || file_name_field_->get_label().empty()) return;
    show_message(lead + file_name_field_->get_label() + "' does not exist.");
}

// Folders and null entries are left out, so the result can be empty although something is
// selected.
std::vector<std::string> file_dialog::get_selected_file_paths() const {
    std::vector<std::string> paths;
    for (const entry_ptr& entry : selection_)
        if (entry && !entry->is_folder) paths.push_back(entry->get_full_path());
    return paths;
}

// Lists the selected files first, then the files found in each selected folder.
std::vector<std::string> file_dialog::get_selected_file_paths_recursive() const {
    std::vector<std::string> paths = get_selected_file_paths();
    for (const entry_ptr& entry : selection_) {
        if (!entry || !entry->is_folder) continue;
        // Each folder is listed into a temporary entry of its own, which leaves the entries shown
        // in the dialog untouched.
        auto found = std::make_shared<system::file_structure>("", entry->get_full_path(), true, 0, 0, "", 0, 0);
        system::list_directory(found, entry->get_full_path(), -1, system::file_kind::archive | system::file_kind::directory,
                               true, false);
        for (const entry_ptr& file : found->children)
            if (!file->is_folder) paths.push_back(file->get_full_path());
    }
    return paths;
}

// Confirms according to the mode: it returns a result through press_confirm, enters a folder, asks
// about an existing file, or reports that the typed name does not exist. Double clicks, the Return
// key and the file-name field all end here.
void file_dialog::button_0_pressed(event&) {
    if (!file_table_) return;
    const std::string file_lead = "The file '";
    const std::string folder_lead = "The folder '";
    switch (mode_) {
        case mode_open_file: {
            const std::vector<std::string> paths = get_selected_file_paths();
            // Needs exactly one file. A selected folder does not count, since the list holds files
            // only.
            if (paths.size() == 1)
                press_confirm(paths.front());
            else
                show_not_found(file_lead);
            return;
        }
        case mode_open_files:
            // One selected folder is entered rather than returned. In a mixed selection the
            // folders are dropped and the files are joined with "|".
            if (selection_.empty()) {
                show_not_found(file_lead);
            } else if (selection_.size() == 1 && selection_[0] && selection_[0]->is_folder) {
                open_folder(selection_[0]->get_full_path(), true);
                focus_table();
            } else {
                press_confirm(join_paths(get_selected_file_paths(), '|'));
            }
            return;
        case mode_select_folder:
        case mode_select_folder_with_files:
            // With nothing or several entries selected, the folder being shown is the answer.
            if (selection_.size() != 1) {
                // "Computer" and "Network" are views, never a folder to return.
                if (current_folder_ && current_folder_->is_folder && !is_pseudo_folder(current_folder_->get_full_path()))
                    press_confirm(current_folder_->get_full_path());
                else
                    show_not_found(folder_lead);
            } else if (!selection_[0]) {
                show_not_found(folder_lead);
            } else {
                // A selected file stands for its location, since these modes return a folder.
                press_confirm(selection_[0]->is_folder ? selection_[0]->get_full_path() : selection_[0]->get_location());
            }
            return;
        case mode_save_file: {
            if (!file_name_field_ || !path_label_ || is_pseudo_folder(path_label_->get_label())) {
                show_not_found("The ");
                return;
            }
            // Must come before the name is read, because it may change the field's text: "photo"
            // under a filter for ".jpg" is saved as "photo.jpg".
            append_filter_extension();
            const std::string name = file_name_field_->get_label();
            if (name.empty()) return;
            const std::string path = path_label_->get_label() + "/" + name;
            // A free name is returned at once. A taken one waits for on_save_answer, which gets
            // the path from the button's event and so does not depend on what the field holds by
            // then.
            if (!system::file_exists(path))
                press_confirm(path);
            else
                show_prompt("The file '" + name + "' already exists.\n\nWould you like to replace it or create a copy?",
                            {"Replace", "Copy", "Cancel"}, &file_dialog::on_save_answer, path);
            return;
        }
        default: return;
    }
}

// Replace returns the path as it is: the writer replaces the old file through a temporary and
// a rename, so the old file stays until the new one is complete.
void file_dialog::on_save_answer(event& e) {
    // Cancel and events without a path end here, and the dialog stays open without a result.
    if (e.event_type != event_kind::action || e.s_value.empty() || e.i_value == -1) return;
    std::string path = e.s_value;
    if (e.i_value == 1) {
        const std::string parent = folder_of(path);
        const std::string name = name_of(path);
        const std::string extension = split_name(name).second;
        // The unique part is sought on the stem, but each candidate is tested with the extension
        // added, so that the number or mark lands before ".txt" and not after it.
        const std::string unique = make_unique_name(split_name(name).first, [&](const std::string& candidate) {
            return system::file_exists(path_inside(parent, candidate + extension));
        });
        path = path_inside(parent, unique + extension);
    }
    press_confirm(path);
}

// Returns the files of the selection together with those inside selected folders, where the first
// button would enter a single folder. It works only in mode_open_files.
void file_dialog::button_2_pressed(event&) {
    if (mode_ != mode_open_files) return;
    const std::vector<std::string> paths = get_selected_file_paths_recursive();
    if (paths.empty()) {
        if (file_name_field_)
            show_message("The file or folder '" + file_name_field_->get_label() + "' does not exist.");
        return;
    }
    buttons_[2].event_.s_value = join_paths(paths, '|');
    // The result is stored in the button's event first, and the answer is given only while one is
    // awaited.
    if (awaiting_answer_) answer(2, event());
}

// Compares without regard to case, so ".JPG" fits a pattern for ".jpg", and a ".*" pattern fits
// every extension. A name without an extension never matches, nor does anything when no filter is
// chosen.
bool file_dialog::matches_filter(const std::string& extension) const {
    const int index = find_filter_index();
    if (extension.empty() || index < 0) return false;
    const std::string wanted = string_utils::to_lower(extension);
    return std::ranges::any_of(filters_[static_cast<size_t>(index)].patterns, [&](const std::string& pattern) {
        const std::string own = string_utils::to_lower(get_file_extension(pattern));
        return pattern == ".*" || own == ".*" || own == wanted;
    });
}

// The first pattern other than ".*" supplies the extension. If there is none, the result is empty
// and append_filter_extension adds nothing.
std::string file_dialog::get_filter_extension() const {
    const int index = find_filter_index();
    if (index < 0) return "";
    for (const std::string& pattern : filters_[static_cast<size_t>(index)].patterns)
        if (pattern != ".*") return get_file_extension(pattern);
    return "";
}

void file_dialog::append_filter_extension() {
    if (!file_name_field_ || find_filter_index() < 0) return;
    const std::string text = file_name_field_->get_label();
    // Only a name that already fits is left alone. Under a filter for ".jpg" alone, "a.JPG" stays,
    // while "a.png" becomes "a.png.jpg".
    if (text.empty() || matches_filter(get_file_extension(text))) return;
    const std::string extended = text + get_filter_extension();
    file_name_field_->set_search_text(extended);
    file_name_field_->set_label(extended);
}

// Looks for the very same entry object among the direct children of the two roots, not for an
// equal path. A folder inside a drive is therefore not a drive, and a null entry or root gives
// false.
bool file_dialog::is_drive_or_share(const entry_ptr& entry) const {
    const auto is_child_of = [&entry](const entry_ptr& root) {
        return entry && root && std::ranges::find(root->children, entry) != root->children.end();
    };
    return is_child_of(computer_root_) || is_child_of(network_root_);
}

void file_dialog::copy_selection(bool move) {
    // The whole selection is checked before the clipboard is touched, so one refused entry leaves
    // the earlier clipboard as it was.
    for (const entry_ptr& entry : selection_) {
        const std::string path = entry ? entry->get_full_path() : "";
        // Drives, mounted shares and the root of the file system cannot be copied or cut.
        if (path.empty() || path == "/" || find_last_path_separator(path) < 0 || is_drive_or_share(entry) ||
            (current_folder_ && is_pseudo_folder(current_folder_->get_location()))) {
            show_message("Cannot copy drives or network computers");
            return;
        }
    }
    // Only the entries are remembered; nothing on disk changes before the paste. An empty
    // selection empties the clipboard.
    clipboard_ = selection_;
    clipboard_cut_ = move;
}

// Takes its wording from clipboard_cut_, so it must run before the paste clears that flag. A
// transfer that is done needs no message.
void file_dialog::report_transfer(file_transfer::outcome result, const std::string& source,
                                  const std::string& destination) {
    if (result == file_transfer::outcome::failed)
        show_message("'" + source + "' could not be " + (clipboard_cut_ ? "moved" : "copied") + " to '" + destination +
                     "'. The original is unchanged.");
    if (result == file_transfer::outcome::source_kept)
        show_message("'" + source + "' was copied to '" + destination +
                     "', but not all of it could be removed from where it was: what is left there is kept.");
}

// Returns true after it has told the user, so callers simply stop.
bool file_dialog::refuses_view(const std::string& folder, const std::string& action) {
    if (!is_pseudo_folder(folder)) return false;
    show_message("Cannot " + action + " " + folder);
    return true;
}

// Pastes the clipboard from index first onward and can stop half way for a question. With three
// entries of which the second exists, entry 0 is pasted, the prompt stops the loop at 1, and after
// the answer continue_paste calls this again with first = 2.
void file_dialog::paste_entries(const std::string& target, int first) {
    // A view is no folder: its name as a path would lead into the program's folder.
    if (target.empty() || refuses_view(target, "paste into")) return;
    for (int index = first; index < static_cast<int>(clipboard_.size()); ++index) {
        const entry_ptr entry = clipboard_[static_cast<size_t>(index)];
        if (!entry) continue;
        const std::string source = entry->get_full_path();
        // The added "/" limits the test to real descendants: "/a/bc" is not inside "/a/b", though
        // its text begins the same.
        if (target == source || target.starts_with(source + "/")) {
            show_message("Cannot copy a folder inside itself");
            // A cut that has got past an entry may have moved it away, so its clipboard is
            // dropped. A copy, or a cut stopped at its first entry, can be pasted elsewhere.
            if (clipboard_cut_ && index > first) {
                clipboard_.clear();
                clipboard_cut_ = false;
            }
            return;
        }
        const auto [stem, extension] = split_name(entry->name);
        // A folder's name is used whole, as a dot in it starts no extension: "v1.2" stays "v1.2".
        std::string destination = path_inside(target, entry->is_folder ? entry->name : stem);
        // Pasted into the folder it came from, "a.txt" becomes "a - Copy.txt"; the mark goes on
        // before the extension is added.
        if (target == holder_of(*entry)) destination += " - Copy";
        if (!entry->is_folder) destination += extension;
        const bool pasted = entry->is_folder ? paste_folder(source, destination, index) : paste_file(*entry, destination, index);
        if (!pasted) {
            // Kept for continue_paste. The index was stored by the method that showed the prompt.
            pending_paste_target_ = target;
            return;
        }
    }
    // Reached only when the loop has run to its end. A cut can be pasted once, while a copy stays
    // on the clipboard for further pastes.
    if (clipboard_cut_) {
        clipboard_.clear();
        clipboard_cut_ = false;
    }
}

// False when the paste stops: a prompt waits for its answer, or the entry did not arrive whole.
bool file_dialog::paste_folder(const std::string& source, const std::string& destination, int index) {
    if (system::directory_exists(destination)) {
        // Both must be stored before the prompt is shown, since on_folder_exists_answer knows the
        // entry and its destination from them alone.
        pending_paste_index_ = index;
        pending_paste_path_ = destination;
        show_prompt("The folder '" + name_of(source) +
                        "' already exists.\n\nWould you like to merge and replace all identical files with the new "
                        "folder's files \nor\n copy to another folder?",
                    {"Merge and Replace", "Copy", "Cancel"}, &file_dialog::on_folder_exists_answer, "");
        return false;
    }
    // The folder is created here and the contents are then transferred into it. Passing false for
    // merge marks it as made for this copy, so a failed transfer may take it away again.
    return transfer_entry(source, create_unique_folder(destination), true, false);
}

// Works like paste_folder, but creates nothing beforehand: the destination is left to
// file_transfer.
bool file_dialog::paste_file(const system::file_structure& entry, const std::string& destination, int index) {
    if (system::file_exists(destination)) {
        pending_paste_index_ = index;
        pending_paste_path_ = destination;
        show_prompt("The file '" + entry.name + "' already exists.\n\nWould you like to replace it or copy it to another file?",
                    {"Replace", "Copy", "Cancel"}, &file_dialog::on_file_exists_answer, "");
        return false;
    }
    return transfer_entry(entry.get_full_path(), destination, false, false);
}

// A folder copy goes into a folder made for it, unless it merges into one that was there. The
// made folder goes again after a failed copy only when it is empty: nothing but the copy's own
// entries are ever taken away, and file_transfer takes those.
bool file_dialog::transfer_entry(const std::string& source, const std::string& destination, bool is_folder,
                                 bool merge) {
    // clipboard_cut_ alone decides between moving and copying, so it has to stay set until the
    // last entry of a paste is through.
    const file_transfer::outcome result =
        clipboard_cut_ ? file_transfer::move(source, destination) : file_transfer::copy(source, destination);
    if (result == file_transfer::outcome::failed && is_folder && !merge) system::delete_directory(destination, false);
    // The table must be refreshed before the selection, or the new entry would have no row to
    // select.
    refresh(0, true);
    if (result != file_transfer::outcome::failed) select_entry_by_path(destination);
    // A moved folder changes the tree in two places, the folder it left and the one it entered.
    // After a merge the destination itself gained the contents, so that folder is brought up to
    // date instead of its parent.
    if (is_folder && clipboard_cut_) {
        resync_tree_folder(folder_of(source));
        resync_tree_folder(merge ? destination : folder_of(destination));
    }
    report_transfer(result, source, destination);
    // Only done lets a paste go on. With source_kept the new entry is selected, but the remaining
    // entries are not pasted.
    return result == file_transfer::outcome::done;
}

void file_dialog::continue_paste() {
    // An empty path marks that no question is open, which makes a second answer do nothing. It is
    // cleared before the paste goes on because the next entry may raise a prompt and set it again.
    pending_paste_path_.clear();
    paste_entries(pending_paste_target_, pending_paste_index_ + 1);
}

void file_dialog::on_folder_exists_answer(event& e) {
    // Cancel ends the paste here: the entries after this one are not pasted, and the clipboard
    // keeps its contents.
    if (!is_prompt_result(e) || e.i_value == -1 || pending_paste_path_.empty()) return;
    // Checked again because the clipboard can have been replaced while the prompt was open.
    if (pending_paste_index_ < 0 || pending_paste_index_ >= static_cast<int>(clipboard_.size())) return;
    const entry_ptr entry = clipboard_[static_cast<size_t>(pending_paste_index_)];
    if (!entry) return;
    const bool merge = e.i_value == 0;
    // Merging uses the folder that is there. Otherwise a new one is made beside it, such as "x
    // (1)" for "x".
    const std::string destination = merge ? pending_paste_path_ : create_unique_folder(pending_paste_path_);
    if (transfer_entry(entry->get_full_path(), destination, true, merge)) continue_paste();
}

// Replace writes a complete copy beside the old file and renames it over; nothing is deleted first.
void file_dialog::on_file_exists_answer(event& e) {
    if (!is_prompt_result(e) || e.i_value == -1 || pending_paste_path_.empty()) return;
    if (pending_paste_index_ < 0 || pending_paste_index_ >= static_cast<int>(clipboard_.size())) return;
    const entry_ptr entry = clipboard_[static_cast<size_t>(pending_paste_index_)];
    if (!entry) return;
    std::string destination = pending_paste_path_;
    // For a copy, the first free number is taken: "a.txt" becomes "a (1).txt", or "a (2).txt" if
    // that exists too. Stem and extension come from the first name, so the numbers do not pile up.
    if (e.i_value == 1) {
        const std::string folder = folder_of(destination);
        const auto [stem, extension] = split_name(name_of(destination));
        for (int n = 1; system::file_exists(destination); ++n)
            destination = path_inside(folder, stem + " (" + std::to_string(n) + ")" + extension);
    }
    // After Replace the destination is still the old file's path, and file_transfer is left to put
    // the new content there.
    if (transfer_entry(entry->get_full_path(), destination, false, false)) continue_paste();
}

// A drop is carried out as a cut and a paste into the target. A null target or a file is ignored,
// so callers can pass whatever lies under the pointer.
void file_dialog::move_selection_into(const entry_ptr& target) {
    if (!target || !target->is_folder) return;
    const std::string destination = normalize_path(target->get_full_path());
    // Every entry is checked before any is moved. One drive or share refuses the whole drop with a
    // message, and one entry that already lies in the target ends it silently.
    for (const entry_ptr& entry : selection_) {
        const std::string location = entry ? entry->get_location() : "";
        if (location.empty() || location == "/" || find_last_path_separator(location) < 0 || is_drive_or_share(entry)) {
            show_message("Cannot drag drives or network computers");
            return;
        }
        if (holder_of(*entry) == destination) return;
    }
    // Neither end of the drop may be a view. The message names the target if that is one, and
    // otherwise the view being shown.
    const std::string view = current_folder_ ? current_folder_->get_full_path() : "";
    if (refuses_view(is_pseudo_folder(destination) ? destination : view, "drop into")) return;
    // Replaces what was on the clipboard before. Should the paste stop for a question, these
    // entries must still be there for the answer.
    clipboard_ = selection_;
    clipboard_cut_ = true;
    paste_entries(destination, 0);
    refresh(0, true);
}

// Creates the folder and returns the path it used, trying "x", "x (1)", "x (2)" and so on.
// make_directory is itself the test, so no one can take the name between a check and the creation.
// Only code 1 leads to another try.
std::string file_dialog::create_unique_folder(const std::string& path) {
    std::string tried = path;
    for (int n = 1; system::make_directory(tried).code == 1; ++n) tried = path + " (" + std::to_string(n) + ")";
    return tried;
}

void file_dialog::create_new_folder(event&) {
    if (!current_folder_ || refuses_view(current_folder_->get_full_path(), "create a folder in")) return;
    const std::string folder = current_folder_->get_full_path();
    const std::string made = create_unique_folder(join_path(folder, "New folder", ""));
    // The order matters: the refresh gives the new folder a row, the selection picks that row, and
    // start_rename needs exactly one selected entry to open its name for editing.
    resync_tree_folder(folder);
    refresh(0, true);
    select_entry_by_path(made);
    start_rename();
}

// Shows the message itself and returns true when the rename must not go on. In a view every entry
// is refused; elsewhere only drives and shares are.
bool file_dialog::refuses_rename(const entry_ptr& entry) {
    if (!current_folder_ || (!is_pseudo_folder(current_folder_->get_full_path()) && !is_drive_or_share(entry)))
        return false;
    show_message("Cannot rename drives or network computers");
    return true;
}

// Only opens the name for editing in the table. The rename on disk follows in rename_entry, when
// the table reports the changed text.
void file_dialog::start_rename() {
    if (selection_.size() != 1 || !selection_[0] || !file_table_ || refuses_rename(selection_[0])) return;
    const int row = file_table_->get_table_selection().get_last_cell().row;
    // The cast also yields null for a missing or different kind of cell, and then no editing
    // starts.
    auto* cell = dynamic_cast<table_cell*>(file_table_->get_cell(row, 0).get());
    if (!cell || !cell->get_cell_label()) return;
    label* name = cell->get_cell_label();
    name->set_editable(true);
    name->set_cursor_id(cursor_ibeam);
    name->set_edit_mode(true);
    cell->set_needs_redraw(true);
}

// A name with a separator, a control character, "." or ".." would put the entry elsewhere or
// nowhere: refused like a name that is taken. A drive or a share has no name of its own to change.
void file_dialog::rename_entry(event& e) {
    const int row = static_cast<int>(e.a_data);
    auto* cell = dynamic_cast<table_cell*>(file_table_->get_cell(row, 0).get());
    // Editing ends first, whatever becomes of the name, so that none of the returns below leaves
    // the cell editable.
    if (cell && cell->get_cell_label()) {
        label* name = cell->get_cell_label();
        name->set_editable(false);
        name->set_cursor_id(cursor_arrow);
        if (name->is_editing()) name->set_edit_mode(false);
    }
    if (!current_folder_) return;
    const entry_ptr entry = find_row_entry(row);
    if (!entry) return;
    const std::string folder = current_folder_->get_full_path();
    const std::string renamed = join_path(folder, e.s_value, "");
    // Tested in this order, and the first failure stops the rest: the file on disk is touched only
    // after the entry and the new name have both been accepted.
    if (!refuses_rename(entry) && file_transfer::is_acceptable_name(e.s_value, mode_ == mode_open_files) &&
        file_transfer::rename(entry->get_full_path(), renamed)) {
        // The tree and the table are read anew before the selection, which looks for the entry
        // under its new path.
        resync_tree_folder(folder);
        refresh(0, true);
        select_entry_by_path(renamed);
        return;
    }
    // Refused or failed: the cell gets back the text it had before the edit, so the table shows
    // the name that is still on disk.
    if (cell) cell->set_label(e.s_data);
}

}  // namespace kelm::velg
