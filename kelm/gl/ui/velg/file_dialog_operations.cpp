// The file dialog's confirmation and file operations: what each mode returns, the save prompt,
// the third button, the file-type extension of a typed name, and copy, cut, paste, drops, new
// folders and renaming. Copies and moves go through file_transfer, so a failure keeps the source.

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


std::string parent_of(const std::string& path) {
    std::string parent;
    if (get_parent_directory(path, parent)) return parent;
    return path.size() > 1 && path.front() == '/' ? "/" : "";
}

std::string join_paths(const std::vector<std::string>& paths, char separator) {
    std::string joined;
    for (const std::string& path : paths) joined += (joined.empty() ? "" : std::string(1, separator)) + path;
    return joined;
}

// A result event of a prompt: the box's own, carrying the pressed button's value.
bool is_prompt_result(const event& e) {
    return e.type == type_id::message_box && e.event_type == -1;
}

}  // namespace

void file_dialog::show_message(const std::string& text) {
    auto* box = new message_box("File browser", text, invalid_id, {0, 0}, true,
                                message_box_button("OK", 0, event(), platform::vk_return), nullptr);
    velg_interface::instance().push_message_box(box, true);
}

void file_dialog::show_prompt(const std::string& text, const std::vector<std::string>& captions,
                              void (file_dialog::*answer)(event&), const std::string& path) {
    std::array<message_box_button, 3> records;
    const int values[] = {0, 1, -1};
    for (size_t n = 0; n < captions.size() && n < records.size(); ++n) {
        event pressed;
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
    box->set_callback([dialog, answer](event& e) {
        if (auto* alive = static_cast<file_dialog*>(dialog->at(0))) (alive->*answer)(e);
    });
    velg_interface::instance().push_message_box(box, true);
}

void file_dialog::press_confirm(const std::string& result) {
    buttons_[0].event_.s_value = result;
    answer(0, event());
}

void file_dialog::show_not_found(const std::string& lead) {
    if (!file_name_field_ || file_name_field_->get_label().empty()) return;
    show_message(lead + file_name_field_->get_label() + "' does not exist.");
}

std::vector<std::string> file_dialog::get_selected_file_paths() const {
    std::vector<std::string> paths;
    for (const entry_ptr& entry : selection_)
        if (entry && !entry->is_folder) paths.push_back(entry->get_full_path());
    return paths;
}

std::vector<std::string> file_dialog::get_selected_file_paths_recursive() const {
    std::vector<std::string> paths = get_selected_file_paths();
    for (const entry_ptr& entry : selection_) {
        if (!entry || !entry->is_folder) continue;
        auto found = std::make_shared<system::file_structure>("", entry->get_full_path(), true, 0, 0, "", 0, 0);
        system::list_directory(found, entry->get_full_path(), -1, system::file_kind::archive | system::file_kind::directory,
                               true, false);
        for (const entry_ptr& file : found->children)
            if (!file->is_folder) paths.push_back(file->get_full_path());
    }
    return paths;
}

void file_dialog::button_0_pressed(event&) {
    if (!file_table_) return;
    const std::string file_lead = "The file '";
    const std::string folder_lead = "The folder '";
    switch (mode_) {
        case mode_open_file: {
            const std::vector<std::string> paths = get_selected_file_paths();
            if (paths.size() == 1)
                press_confirm(paths.front());
            else
                show_not_found(file_lead);
            return;
        }
        case mode_open_files:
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
            if (selection_.size() != 1) {
                // "Computer" and "Network" are views, never a folder to return.
                if (current_folder_ && current_folder_->is_folder && !is_pseudo_folder(current_folder_->get_full_path()))
                    press_confirm(current_folder_->get_full_path());
                else
                    show_not_found(folder_lead);
            } else if (!selection_[0]) {
                show_not_found(folder_lead);
            } else {
                press_confirm(selection_[0]->is_folder ? selection_[0]->get_full_path() : selection_[0]->get_location());
            }
            return;
        case mode_save_file: {
            if (!file_name_field_ || !path_label_ || is_pseudo_folder(path_label_->get_label())) {
                show_not_found("The ");
                return;
            }
            append_filter_extension();
            const std::string name = file_name_field_->get_label();
            if (name.empty()) return;
            const std::string path = path_label_->get_label() + "/" + name;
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
    if (e.event_type != event_kind::action || e.s_value.empty() || e.i_value == -1) return;
    std::string path = e.s_value;
    if (e.i_value == 1) {
        const std::string parent = system::get_directory_part(path);
        const std::string stem = get_file_name(path, false);
        const std::string extension = get_file_extension(get_file_name(path, true));
        const std::string name = make_unique_name(
            stem, [&](const std::string& candidate) { return system::file_exists(join_path(parent, candidate, extension)); });
        path = join_path(parent, name, extension);
    }
    press_confirm(path);
}

void file_dialog::button_2_pressed(event&) {
    if (mode_ != mode_open_files) return;
    const std::vector<std::string> paths = get_selected_file_paths_recursive();
    if (paths.empty()) {
        if (file_name_field_)
            show_message("The file or folder '" + file_name_field_->get_label() + "' does not exist.");
        return;
    }
    buttons_[2].event_.s_value = join_paths(paths, '|');
    if (awaiting_answer_) answer(2, event());
}

bool file_dialog::matches_filter(const std::string& extension) const {
    const int index = find_filter_index();
    if (extension.empty() || index < 0) return false;
    const std::string wanted = string_utils::to_lower(extension);
    return std::ranges::any_of(filters_[static_cast<size_t>(index)].patterns, [&](const std::string& pattern) {
        const std::string own = string_utils::to_lower(get_file_extension(pattern));
        return pattern == ".*" || own == ".*" || own == wanted;
    });
}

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
    if (text.empty() || matches_filter(get_file_extension(text))) return;
    const std::string extended = text + get_filter_extension();
    file_name_field_->set_search_text(extended);
    file_name_field_->set_label(extended);
}

bool file_dialog::is_drive_or_share(const entry_ptr& entry) const {
    const auto is_child_of = [&entry](const entry_ptr& root) {
        return entry && root && std::ranges::find(root->children, entry) != root->children.end();
    };
    return is_child_of(computer_root_) || is_child_of(network_root_);
}

void file_dialog::copy_selection(bool move) {
    for (const entry_ptr& entry : selection_) {
        const std::string path = entry ? entry->get_full_path() : "";
        // Drives, mounted shares and the root of the file system cannot be copied or cut.
        if (path.empty() || path == "/" || find_last_path_separator(path) < 0 || is_drive_or_share(entry) ||
            (current_folder_ && is_pseudo_folder(current_folder_->get_location()))) {
            show_message("Cannot copy drives or network computers");
            return;
        }
    }
    clipboard_ = selection_;
    clipboard_cut_ = move;
}

void file_dialog::report_transfer_failure(const std::string& source, const std::string& destination) {
    show_message("'" + source + "' could not be " + (clipboard_cut_ ? "moved" : "copied") + " to '" + destination +
                 "'. The original is unchanged.");
}

void file_dialog::paste_entries(const std::string& target, int first) {
    if (target.empty()) return;
    for (int index = first; index < static_cast<int>(clipboard_.size()); ++index) {
        const entry_ptr entry = clipboard_[static_cast<size_t>(index)];
        if (!entry) continue;
        const std::string source = entry->get_full_path();
        if (target == source || target.starts_with(source + "/")) {
            show_message("Cannot copy a folder inside itself");
            if (clipboard_cut_ && index > first) {
                clipboard_.clear();
                clipboard_cut_ = false;
            }
            return;
        }
        std::string destination = target + "/" + (entry->is_folder ? entry->name : get_file_name(entry->name, false));
        if (target == parent_of(source)) destination += " - Copy";
        const bool pasted =
            entry->is_folder ? paste_folder(source, destination, index) : paste_file(*entry, destination, index);
        if (!pasted) {
            pending_paste_target_ = target;
            return;
        }
    }
    if (clipboard_cut_) {
        clipboard_.clear();
        clipboard_cut_ = false;
    }
}

// False when the paste stops: a prompt waits for its answer or the copy failed.
bool file_dialog::paste_folder(const std::string& source, std::string destination, int index) {
    if (system::directory_exists(destination)) {
        pending_paste_index_ = index;
        pending_paste_path_ = destination;
        show_prompt("The folder '" + get_file_name(source, true) +
                        "' already exists.\n\nWould you like to merge and replace all identical files with the new "
                        "folder's files \nor\n copy to another folder?",
                    {"Merge and Replace", "Copy", "Cancel"}, &file_dialog::on_folder_exists_answer, "");
        return false;
    }
    destination = create_unique_folder(destination);
    const bool done = clipboard_cut_ ? file_transfer::move(source, destination) : system::copy_directory(source, destination);
    if (!done) {
        // The source is whole; the half-made copy goes.
        if (!clipboard_cut_ || system::directory_exists(source)) system::delete_directory(destination, true);
        report_transfer_failure(source, destination);
        refresh(0, true);
        return false;
    }
    finish_paste(source, destination, true, parent_of(destination));
    return true;
}

bool file_dialog::paste_file(const system::file_structure& entry, std::string destination, int index) {
    destination += get_file_extension(entry.name);
    if (system::file_exists(destination)) {
        pending_paste_index_ = index;
        pending_paste_path_ = destination;
        show_prompt("The file '" + entry.name + "' already exists.\n\nWould you like to replace it or copy it to another file?",
                    {"Replace", "Copy", "Cancel"}, &file_dialog::on_file_exists_answer, "");
        return false;
    }
    const std::string source = entry.get_full_path();
    const bool done = clipboard_cut_ ? file_transfer::move(source, destination) : system::copy_file(source, destination);
    if (!done) {
        report_transfer_failure(source, destination);
        return false;
    }
    finish_paste(source, destination, false, "");
    return true;
}

void file_dialog::finish_paste(const std::string& source, const std::string& destination, bool is_folder,
                               const std::string& resync_at) {
    refresh(0, true);
    select_entry_by_path(destination);
    if (!clipboard_cut_ || !is_folder) return;
    resync_tree_folder(parent_of(source));
    resync_tree_folder(resync_at);
}

void file_dialog::continue_paste() {
    pending_paste_path_.clear();
    paste_entries(pending_paste_target_, pending_paste_index_ + 1);
}

void file_dialog::on_folder_exists_answer(event& e) {
    if (!is_prompt_result(e) || e.i_value == -1 || pending_paste_path_.empty()) return;
    if (pending_paste_index_ < 0 || pending_paste_index_ >= static_cast<int>(clipboard_.size())) return;
    const entry_ptr entry = clipboard_[static_cast<size_t>(pending_paste_index_)];
    if (!entry) return;
    const bool merge = e.i_value == 0;
    const std::string destination = merge ? pending_paste_path_ : create_unique_folder(pending_paste_path_);
    const std::string source = entry->get_full_path();
    const bool done = clipboard_cut_ ? file_transfer::move(source, destination) : system::copy_directory(source, destination);
    if (!done) {
        if (!merge && system::directory_exists(source)) system::delete_directory(destination, true);
        report_transfer_failure(source, destination);
        refresh(0, true);
        return;
    }
    finish_paste(source, destination, true, merge ? destination : parent_of(destination));
    continue_paste();
}

void file_dialog::on_file_exists_answer(event& e) {
    if (!is_prompt_result(e) || e.i_value == -1 || pending_paste_path_.empty()) return;
    if (pending_paste_index_ < 0 || pending_paste_index_ >= static_cast<int>(clipboard_.size())) return;
    const entry_ptr entry = clipboard_[static_cast<size_t>(pending_paste_index_)];
    if (!entry) return;
    std::string destination = pending_paste_path_;
    if (e.i_value == 1) {
        const std::string parent = system::get_directory_part(destination);
        const std::string stem = get_file_name(destination, false);
        const std::string extension = get_file_extension(get_file_name(destination, true));
        for (int n = 1; system::file_exists(destination); ++n)
            destination = parent + "/" + stem + " (" + std::to_string(n) + ")" + extension;
    }
    // Replace writes a complete copy beside the old file and renames it over; nothing is deleted first.
    const std::string source = entry->get_full_path();
    const bool done = clipboard_cut_ ? file_transfer::move(source, destination) : system::copy_file(source, destination);
    if (!done) {
        report_transfer_failure(source, destination);
        return;
    }
    finish_paste(source, destination, false, "");
    continue_paste();
}

void file_dialog::move_selection_into(const entry_ptr& target) {
    if (!target || !target->is_folder) return;
    const std::string destination = normalize_path(target->get_full_path());
    for (const entry_ptr& entry : selection_) {
        const std::string location = entry ? entry->get_location() : "";
        if (location.empty() || location == "/" || find_last_path_separator(location) < 0 || is_drive_or_share(entry)) {
            show_message("Cannot drag drives or network computers");
            return;
        }
        // A file lies in its location, a folder in its parent.
        const std::string holder = entry->is_folder ? parent_of(location) : remove_trailing_slashes(location);
        if (holder == destination || (holder.empty() && destination == "/")) return;
    }
    clipboard_ = selection_;
    clipboard_cut_ = true;
    paste_entries(destination, 0);
    refresh(0, true);
}

std::string file_dialog::create_unique_folder(const std::string& path) {
    std::string tried = path;
    for (int n = 1; system::make_directory(tried).code == 1; ++n) tried = path + " (" + std::to_string(n) + ")";
    return tried;
}

void file_dialog::create_new_folder(event&) {
    if (!current_folder_ || is_pseudo_folder(current_folder_->get_full_path())) return;
    const std::string folder = current_folder_->get_full_path();
    const std::string made = create_unique_folder(join_path(folder, "New folder", ""));
    resync_tree_folder(folder);
    refresh(0, true);
    select_entry_by_path(made);
    start_rename();
}

void file_dialog::start_rename() {
    if (selection_.size() != 1 || !selection_[0] || !file_table_) return;
    const int row = file_table_->get_table_selection().get_last_cell().row;
    auto* cell = dynamic_cast<table_cell*>(file_table_->get_cell(row, 0).get());
    if (!cell || !cell->get_cell_label()) return;
    label* name = cell->get_cell_label();
    name->set_editable(true);
    name->set_cursor_id(cursor_ibeam);
    name->set_edit_mode(true);
    cell->set_needs_redraw(true);
}

// A name with a separator, "." or ".." would put the entry elsewhere or nowhere: refused like a
// name that is taken.
void file_dialog::rename_entry(event& e) {
    const int row = static_cast<int>(e.a_data);
    auto* cell = dynamic_cast<table_cell*>(file_table_->get_cell(row, 0).get());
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
    const bool acceptable = file_transfer::is_acceptable_name(e.s_value, mode_ == mode_open_files);
    const bool taken = acceptable && (system::file_exists(renamed) || system::directory_exists(renamed));
    if (acceptable && !taken && system::move_file(entry->get_full_path(), renamed)) {
        resync_tree_folder(folder);
        refresh(0, true);
        select_entry_by_path(renamed);
        return;
    }
    if (cell) cell->set_label(e.s_data);
}

}  // namespace kelm::velg
