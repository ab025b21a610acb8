// The file dialog's navigation and selection: history, going up, the places, bookmarks and tree
// lists, the path label, the file table's events, the file-name field, the keys and
// type-to-select.

#include <algorithm>
#include <cctype>
#include <cmath>

#include "kelm/gl/ui/velg/combo.h"
#include "kelm/gl/ui/velg/file_dialog.h"
#include "kelm/gl/ui/velg/key_binding.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/list.h"
#include "kelm/gl/ui/velg/list_item.h"
#include "kelm/gl/ui/velg/table.h"
#include "kelm/gl/ui/velg/table_cell.h"
#include "kelm/gl/ui/velg/table_header.h"
#include "kelm/gl/ui/velg/table_selection.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/platform/window_messages.h"
#include "kelm/string_utils.h"
#include "kelm/system/file_operations.h"
#include "kelm/system/file_structure.h"
#include "kelm/system/system_folders.h"
#include "kelm/timing/clock.h"

namespace kelm::velg {
namespace {


// Works byte by byte. Each char goes through unsigned char first because std::toupper is undefined
// for negative values, which the bytes of a non-ASCII name can be.
std::string to_upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Gives go_up its target. When get_parent_directory finds no parent, the path is a top level: "/x"
// leads to "/", "/" itself leads to "Computer", and a path with the UNC prefix leads to "Network".
std::string parent_or_view(const std::string& path) {
    std::string parent;
    if (get_parent_directory(path, parent)) return parent;
    // "/x" has the root of the file system above it.
    if (path.size() > 1 && path.front() == '/' && path[1] != '/') return "/";
    return path.starts_with(system::get_unc_prefix()) ? "Network" : "Computer";
}

}  // namespace

// Takes the newest entry off the back stack and puts the current folder on the forward stack. With
// back [A, B] and C open, it opens B and leaves back [A] and forward [C].
void file_dialog::go_back(event&) {
    if (back_history_.empty()) return;
    // Copied out before pop_back, which destroys the element that a reference would point to.
    const entry_ptr previous = back_history_.back();
    back_history_.pop_back();
    std::string left;
    if (current_folder_) {
        forward_history_.push_back(current_folder_);
        left = current_folder_->get_full_path();
    }
    // The two history moves pass false, where the other navigation here passes true, because they
    // have already updated both stacks themselves.
    open_folder(previous->get_full_path(), false);
    // Puts the selection on the folder just left, if the opened one lists it. Without such a row
    // nothing is selected here.
    select_entry_by_path(left);
}

// The mirror of go_back: the current folder goes to the back stack and the newest forward entry is
// opened. It only moves the focus to the table and selects no row.
void file_dialog::go_forward(event&) {
    if (forward_history_.empty()) return;
    const entry_ptr next = forward_history_.back();
    forward_history_.pop_back();
    if (current_folder_) back_history_.push_back(current_folder_);
    open_folder(next->get_full_path(), false);
    focus_table();
}

// Climbs one level per call and stops at the two views, which have nothing above them. From "/x"
// the steps are "/", then "Computer", then no change.
void file_dialog::go_up(event&) {
    if (!path_label_ || !current_folder_) return;
    // A copy of the path, taken while current_folder_ is still the old folder. It is needed after
    // open_folder to select the row of the folder that was left.
    const std::string left = current_folder_->get_full_path();
    if (left == "Computer" || left == "Network") return;
    open_folder(parent_or_view(left), true);
    select_entry_by_path(left);
}

// Acts only on a selection of exactly one folder. The false result matters: the Return key and the
// file-name field then confirm with button_0_pressed instead. The null test is needed because
// selection_ can hold null for a row without an entry.
bool file_dialog::enter_selected_folder() {
    if (selection_.size() != 1 || !selection_[0] || !selection_[0]->is_folder || !file_table_) return false;
    open_folder(selection_[0]->get_full_path(), true);
    focus_table();
    return true;
}

void file_dialog::focus_table() {
    if (file_table_) velg_interface::instance().set_focus(file_table_);
}

// Turns a row into a fraction of the scroll range: row 5 of 11 rows gives 5 / 10 = 0.5. A single
// row is left alone, as it would divide by zero. Callers must have checked file_table_.
void file_dialog::scroll_table_to(int row) {
    const int rows = file_table_->get_row_count();
    if (rows > 1) file_table_->get_body()->set_scroll_position(static_cast<double>(row) / (rows - 1));
}

// Makes the row the sole selection in both places that record it, selection_ and the table's own
// selection, which must agree. A row outside the table changes nothing.
void file_dialog::select_row(int row) {
    if (!file_table_ || row < 0 || row >= file_table_->get_row_count()) return;
    selection_.clear();
    if (entry_ptr entry = find_row_entry(row)) selection_.push_back(entry);
    file_table_->get_selection()->set_cell({row, 0});
    scroll_table_to(row);
}

// Searches the rows in a circle and selects the first whose name starts with the prefix, ignoring
// case. The prefix must already be upper case, since only the name is converted. Without a match
// the selection stays.
void file_dialog::select_by_prefix(const std::string& prefix, bool next) {
    if (!file_table_) return;
    const int rows = file_table_->get_row_count();
    if (rows == 0) return;
    const std::vector<int> selected = file_table_->get_table_selection().get_selected_rows();
    // With next the search begins below the topmost selected row, otherwise on that row, so a
    // growing prefix keeps a row that still fits. With 5 rows and row 3 selected, next visits 4,
    // 0, 1, 2, 3.
    const int start = selected.empty() ? 0 : *std::ranges::min_element(selected) + (next ? 1 : 0);
    for (int k = 0; k < rows; ++k) {
        const int candidate = (start + k) % rows;
        const std::string name = get_row_name(candidate);
        if (name.empty() || !to_upper(name).starts_with(prefix)) continue;
        select_row(candidate);
        focus_table();
        update_file_name_from_selection();
        return;
    }
}

// Selects the first row whose entry has exactly this full path, and moves the focus and the
// file-name field with it. If no row has it, selection and focus stay as they are, so callers may
// pass a path that might not be listed.
void file_dialog::select_entry_by_path(const std::string& path) {
    if (!file_table_) return;
    for (int row = 0; row < file_table_->get_row_count(); ++row) {
        const entry_ptr entry = find_row_entry(row);
        if (!entry || entry->get_full_path() != path) continue;
        select_row(row);
        focus_table();
        update_file_name_from_selection();
        return;
    }
}

void file_dialog::on_path_label_event(event& e) {
    if (e.event_type == event_kind::text_changed) open_folder(e.s_value, true);
}

// Each of the three side lists clears the other two through this, so that one list at a time shows
// a selection. Either pointer may be null.
void file_dialog::clear_list_selections(list* first, list* second) {
    for (list* rows : {first, second})
        if (rows) rows->clear_selection();
}

void file_dialog::on_places_event(event& e) {
    if (e.event_type != event_kind::selection_changed) return;
    clear_list_selections(folder_tree_, bookmarks_list_);
    std::string path;
    // The row's id picks the folder. An id outside 0 to 2 leaves the path empty, and open_folder
    // is still called with it.
    switch (e.caller_id) {
        case 0: path = system::get_desktop_folder(); break;
        case 1: path = system::get_downloads_folder(); break;
        case 2: path = system::get_current_directory(); break;
        default: break;
    }
    open_folder(path, true);
}

void file_dialog::on_bookmarks_event(event& e) {
    if (!bookmarks_list_) return;
    // An action on a row removes the bookmark, both from bookmarks_ and from the shown list. The
    // row's tooltip holds the path that ties the two together.
    if (e.event_type == event_kind::action) {
        if (const list_item* row = bookmarks_list_->get_list_item(e.i_value)) {
            // Copied, because the row that owns the tooltip is removed a few lines below.
            const std::string path = row->get_tooltip();
            const auto found = std::ranges::find_if(bookmarks_, [&](const place_entry& b) { return b.path == path; });
            if (found != bookmarks_.end()) bookmarks_.erase(found);
            bookmarks_list_->remove_list_item(bookmarks_list_->get_list_item(e.i_value));
        }
        adjust_layout();
        return;
    }
    if (e.event_type != event_kind::selection_changed) return;
    clear_list_selections(folder_tree_, places_list_);
    // The row names the bookmark: two bookmarks may share a name.
    if (const list_item* row = bookmarks_list_->get_list_item(e.i_value)) open_folder(row->get_tooltip(), true);
}

void file_dialog::on_folder_tree_event(event& e) {
    if (!folder_tree_) return;
    // Runs for each event of the tree, also for folding and drops, before the kind of event is
    // looked at.
    clear_list_selections(bookmarks_list_, places_list_);
    switch (e.event_type) {
        case event_kind::double_click: {
            list_item* row = folder_tree_->get_list_item_by_custom_id(e.caller_id);
            if (!row || !row->is_expandable()) return;
            // Read before the flip, since it decides afterwards whether the folder's contents are
            // expanded or collapsed.
            const bool was_folded = row->is_folded();
            row->set_folded(!was_folded);
            row->update_size();
            if (was_folded)
                expand_tree_folder(e.caller_id, folder_tree_, computer_root_);
            else
                collapse_tree_folder(e.caller_id, folder_tree_, computer_root_);
            return;
        }
        // These two events only update the folder's contents. The fold mark is set by hand in the
        // double-click case alone.
        case event_kind::minimised: collapse_tree_folder(e.caller_id, folder_tree_, computer_root_); return;
        case event_kind::restored: expand_tree_folder(e.caller_id, folder_tree_, computer_root_); return;
        case event_kind::drop: {
            if (!computer_root_) return;
            // The drop target is the row under the pointer. If no row is hovered, the id stays
            // invalid_id, and move_selection_into ignores a null target.
            int id = invalid_id;
            for (const list_item* row : folder_tree_->get_list_items())
                if (row->is_hovered()) id = row->get_custom_id();
            move_selection_into(computer_root_->find_by_id(id));
            return;
        }
        case event_kind::selection_changed: {
            if (!computer_root_) return;
            // A row whose id finds no entry opens something only when its text is "Computer", the
            // heading of the tree.
            if (const entry_ptr entry = computer_root_->find_by_id(e.caller_id))
                open_folder(entry->get_full_path(), true);
            else if (e.s_value == "Computer")
                open_folder("Computer", true);
            return;
        }
        default: return;
    }
}

void file_dialog::on_file_table_event(event& e) {
    if (!file_table_) return;
    switch (e.event_type) {
        case event_kind::double_click: {
            if (!current_folder_ || e.l_value_ids.empty()) return;
            const entry_ptr entry = current_folder_->find_by_id(e.l_value_ids.front());
            if (entry && entry->is_folder) {
                open_folder(entry->get_full_path(), true);
                focus_table();
            } else {
                // Anything but a folder confirms the dialog. The result is taken from selection_,
                // not from the entry looked up here, so the selection event must have come first.
                event pressed;
                button_0_pressed(pressed);
            }
            return;
        }
        case event_kind::text_changed: rename_entry(e); return;
        case event_kind::drop: {
            if (!current_folder_) return;
            entry_ptr target;
            const std::vector<item*> rows = file_table_->get_body()->get_items();
            // The position in the table body is also the row number that find_row_entry takes. The
            // first hovered row wins, and without one the target stays null and the drop does
            // nothing.
            for (size_t row = 0; row < rows.size() && !target; ++row)
                if (rows[row]->is_hovered()) target = find_row_entry(static_cast<int>(row));
            move_selection_into(target);
            return;
        }
        case event_kind::selection_changed: {
            if (!current_folder_) return;
            // Rebuilt from the table's selected rows each time. A row without an entry adds a
            // null, which is why users of selection_ test its elements.
            selection_.clear();
            for (const int row : file_table_->get_table_selection().get_selected_rows())
                selection_.push_back(find_row_entry(row));
            update_file_name_from_selection();
            return;
        }
        case event_kind::table_sort:
            // Packs column and direction into one number: column 1 gives 2 when b_value is set and
            // 3 when it is not.
            sort_key_ = e.i_value * 2 + (e.b_value ? 0 : 1);
            reset_sort_marks();
            fill_file_table();
            return;
        default: return;
    }
}

// Turns the typed text into a selection, then enters or confirms it when the drop-down is closed,
// and at last scrolls to the chosen row. Equal old and new texts mean there is nothing to do.
void file_dialog::on_file_name_event(event& e) {
    if (!file_table_ || e.s_value == e.s_data) return;
    const std::string typed = string_utils::trim(e.s_value);
    const int rows = file_table_->get_row_count();
    if (mode_ == mode_open_files) {
        file_table_->get_selection()->clear();
        selection_.clear();
        // Several names are separated by "|": "a.txt | b.txt" selects both rows, as the blanks
        // around each name are trimmed. A part that matches no row adds nothing.
        for (const std::string& part : string_utils::split(typed, '|')) {
            const std::string name = string_utils::trim(part);
            for (int row = 0; row < rows; ++row) {
                if (string_utils::trim(get_row_name(row)) != name) continue;
                file_table_->get_selection()->add_cell({row, 0});
                if (entry_ptr entry = find_row_entry(row)) selection_.push_back(entry);
            }
        }
    } else {
        for (int row = 0; row < rows; ++row)
            if (string_utils::trim(get_row_name(row)) == typed) select_row(row);
    }
    // A closed drop-down means the text is to be acted on. A single selected folder is entered and
    // the drop-down opens again for the next name; anything else is confirmed like a press of the
    // first button.
    if (file_name_field_ && !file_name_field_->get_drop_down()) {
        if (enter_selected_folder()) {
            file_name_field_->open_drop_down();
        } else {
            event pressed;
            button_0_pressed(pressed);
            return;
        }
    }
    // The row last chosen comes into view when it is not well inside it.
    const int chosen = file_table_->get_table_selection().get_last_cell().row;
    const widget* body = file_table_->get_body();
    if (!body->is_v_scrolling() || chosen < 0 || chosen >= rows) return;
    const int h = file_table_->get_row_header(chosen)->get_height();
    if (h <= 0) return;
    const int d = -body->get_vertical_scroll_offset();
    // With rows 20 high, 50 scrolled away and a body of 200, first_shown is 69 / 20 + 1 = 4 and
    // last_shown is 250 / 20 - 1 = 11. Rows 5 to 10 stay where they are, and a row at or beyond
    // either bound is scrolled to.
    const int first_shown = (d + h - 1) / h + 1;
    const int last_shown = (body->get_height() + d) / h - 1;
    if (chosen <= first_shown || chosen >= last_shown) scroll_table_to(chosen);
}

// Builds a search prefix from keys typed in quick succession. "A" then "B" within 500 ms looks for
// "AB", while "A" pressed again steps to the next name with "A" and leaves the prefix at one
// letter.
void file_dialog::type_to_select(int virtual_key) {
    const auto now = static_cast<int64_t>(get_time_ms());
    const char key = static_cast<char>(virtual_key);
    // After a pause the prefix starts anew. If the key equals the old first letter, the prefix
    // becomes that letter alone, so the test below steps onward instead of staying on the current
    // row.
    if (now - last_typed_time_ > 500)
        typed_prefix_ = !typed_prefix_.empty() && typed_prefix_.front() == key ? std::string(1, key) : "";
    last_typed_time_ = now;
    if (typed_prefix_.size() == 1 && typed_prefix_.front() == key) {
        select_by_prefix(typed_prefix_, true);
        return;
    }
    typed_prefix_ += key;
    select_by_prefix(typed_prefix_, false);
}

// Handles presses only and passes other key states to the message box. Cases that return true
// consume the key; F2 and the clipboard keys do their work and still reach the message box below.
bool file_dialog::key_event(int virtual_key, int& key_state) {
    if (key_state != key_state_pressed) return message_box::key_event(virtual_key, key_state);
    const bool control = velg_interface::instance().get_tracked_modifiers().control;
    event none;
    switch (virtual_key) {
        case platform::vk_back: go_back(none); return true;
        case platform::vk_return:
            // While the drop-down is open in save mode, Return is meant for the typed name.
            // Clearing the selection keeps a selected folder from being entered instead.
            if (mode_ == mode_save_file && file_name_field_ && file_name_field_->get_drop_down()) selection_.clear();
            if (!enter_selected_folder()) button_0_pressed(none);
            return true;
        case platform::vk_left: go_up(none); return true;
        case platform::vk_right: enter_selected_folder(); return true;
        case platform::vk_f2: start_rename(); break;
        default: break;
    }
    if (control && virtual_key == 'C') copy_selection(false);
    if (control && virtual_key == 'X') copy_selection(true);
    if (control && virtual_key == 'V' && current_folder_) paste_entries(current_folder_->get_full_path(), 0);
    const bool clipboard_key = control && (virtual_key == 'C' || virtual_key == 'X' || virtual_key == 'V');
    // Letters select rows only while neither the file-name field nor the path label is taking
    // text.
    const bool typing = file_name_field_ && !file_name_field_->get_drop_down() && path_label_ && !path_label_->is_editing();
    // The range covers the key codes of the digits and letters, which equal the ASCII codes of "0"
    // to "9" and "A" to "Z". This is why the typed prefix is upper case.
    if (virtual_key >= 0x30 && virtual_key <= 0x5A && !clipboard_key && typing) {
        type_to_select(virtual_key);
        return true;
    }
    return message_box::key_event(virtual_key, key_state);
}

}  // namespace kelm::velg
