// The file dialog's folder listing: the open operation with its history step, the change check,
// the sorted table with the file-type filter, and the path label and file-name field that follow
// it.

#include <algorithm>

#include "kelm/gl/ui/velg/button.h"
#include "kelm/gl/ui/velg/combo.h"
#include "kelm/gl/ui/velg/file_dialog.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/table.h"
#include "kelm/gl/ui/velg/table_cell.h"
#include "kelm/gl/ui/velg/table_header.h"
#include "kelm/gl/ui/velg/table_selection.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/string_utils.h"
#include "kelm/system/directory_listing.h"
#include "kelm/system/file_operations.h"
#include "kelm/system/file_structure.h"
#include "kelm/system/file_time.h"
#include "kelm/timing/clock.h"

namespace kelm::velg {
namespace {

using entry_ptr = file_dialog::entry_ptr;

// Both listings name the same entries in the same order.
bool same_children(const system::file_structure& a, const system::file_structure& b) {
    // The ranges differ at once when their lengths do; otherwise entries are paired by position
    // and compared by full path. Sizes and dates play no part, and the same names in another order
    // count as a change.
    return std::ranges::equal(a.children, b.children, [](const entry_ptr& x, const entry_ptr& y) {
        return x->get_full_path() == y->get_full_path();
    });
}

// Entries of one folder share everything up to the last slash, so the name decides between them.
bool less_by_name(const entry_ptr& a, const entry_ptr& b) {
    return string_utils::natural_compare(a->get_full_path(), b->get_full_path()) < 0;
}
bool less_by_date(const entry_ptr& a, const entry_ptr& b) {
    return a->last_write_time < b->last_write_time;
}
bool less_by_type(const entry_ptr& a, const entry_ptr& b) {
    return a->type_name < b->type_name;
}
bool less_by_size(const entry_ptr& a, const entry_ptr& b) {
    return a->size < b->size;
}

// Keys 0 to 7: the column (key / 2) and the direction (odd: descending); folders sort by name
// and date only and keep their listing order for the rest.
void sort_by_key(file_dialog::entries& rows, int key, bool folders) {
    using predicate = bool (*)(const entry_ptr&, const entry_ptr&);
    // The order must match the columns that fill_row writes: name, date, type, size.
    static constexpr predicate by_column[] = {less_by_name, less_by_date, less_by_type, less_by_size};
    const int column = key / 2;
    // Key 5 gives column 2, so files sort by type, descending, while folders return here in
    // listing order. Key 8 gives column 4 and sorts nothing.
    if (column < 0 || column > 3 || (folders && column > 1)) return;
    const predicate less = by_column[column];
    // The descending sort swaps the arguments instead of negating the result: equal rows then
    // still compare as "not less", which the sort requires, and keep their listing order in both
    // directions.
    if (key % 2 == 0)
        std::ranges::stable_sort(rows, less);
    else
        std::ranges::stable_sort(rows, [less](const entry_ptr& a, const entry_ptr& b) { return less(b, a); });
}

// Drives and other entries without times show no date.
std::string date_text(const system::file_structure& entry) {
    if (entry.last_write_time == 0) return "";
    const timing::date_time when = entry.get_modification_date();
    return when.to_date_string() + " " + when.to_time_string();
}

}  // namespace

// The match is exact: "computer" in lower case is treated as an ordinary path.
bool file_dialog::is_pseudo_folder(const std::string& path) { return path == "Computer" || path == "Network"; }

std::string file_dialog::normalize_path(const std::string& path) {
    // An empty path and "/" come back untouched; open_folder turns the empty one into "Computer".
    if (path.size() <= 1) return path;
    std::string h = path;
    // A leading "//" is kept; ":" is an ordinary character in names here.
    for (size_t i = 2; i + 1 < h.size();) {
        // After an erase the index stays where it is, so a longer run of slashes shrinks to one.
        // "//nas//show/" becomes "//nas/show/" here and "//nas/show" after the trailing slash is
        // dropped below.
        if (h[i] == '/' && h[i + 1] == '/')
            h.erase(i, 1);
        else
            ++i;
    }
    if (h.size() > 1 && h.back() == '/') h.pop_back();
    return h;
}

// Callers that re-list the shown folder or replace a vanished one, as refresh does, pass false for
// record_history, so the once-a-second check leaves the back and forward lists alone.
void file_dialog::open_folder(const std::string& path, bool record_history) {
    std::string h = normalize_path(path);
    if (h.empty()) h = "Computer";
    // A refused path returns before the history or the current folder is touched.
    // update_navigation then sets the path label back to the folder still shown.
    if (!system::directory_exists(h) && !is_pseudo_folder(h) && !system::can_list_network_shares(h)) {
        update_navigation();
        show_message("The folder '" + h + "' does not exist or is inaccessible.");
        return;
    }
    // The old folder must be pushed before the listing below replaces current_folder_. A recorded
    // step starts a new branch, so the forward list is dropped; the first opening has no folder to
    // push.
    if (record_history && current_folder_) {
        back_history_.push_back(current_folder_);
        forward_history_.clear();
    }
    if (is_pseudo_folder(h))
        show_pseudo_folder(h);
    else
        list_real_folder(h);
}

// Reads the folder into a fresh listing and adopts it only when it differs from the shown one. An
// unchanged folder thus keeps its entries, its table rows and the user's selection through the
// periodic checks.
void file_dialog::list_real_folder(const std::string& path) {
    auto listing = std::make_shared<system::file_structure>("", path, true, 0, 0, "", 0, 0);
    system::list_directory(listing, path, 1, system::file_kind::archive | system::file_kind::directory |
                                                 system::file_kind::normal, false, false);
    const bool changed = !current_folder_ || current_folder_->get_full_path() != path ||
                         !same_children(*current_folder_, *listing);
    // The order matters: the table is filled from current_folder_, and the file-name list is
    // filled from the table's rows. The selection is emptied because its entries belong to the
    // replaced listing.
    if (changed) {
        current_folder_ = listing;
        fill_file_table();
        fill_file_name_combo();
        selection_.clear();
    }
    // Runs for an unchanged folder too, since open_folder may just have altered the histories that
    // enable the buttons.
    update_navigation();
}

void file_dialog::show_pseudo_folder(const std::string& name) {
    if (name == "Network") fill_network_root();
    const entry_ptr root = name == "Computer" ? computer_root_ : network_root_;
    // computer_root_ is not created here; while it is null, the folder on show stays.
    if (!root) return;
    // Only the view already shown is unchanged: an empty folder is not an empty "Network".
    if (current_folder_ && current_folder_->get_location() == name && same_children(*current_folder_, *root)) return;
    // The view gets a holder of its own that shares the root's entries. Were current_folder_ the
    // root itself, the comparison above would set the root against itself and miss a share that
    // came or went.
    current_folder_ = std::make_shared<system::file_structure>("", name, true, 0, 0, "", 0, 0);
    current_folder_->children = root->children;
    update_navigation();
    fill_file_table();
    fill_file_name_combo();
    selection_.clear();
}

// Rebuilds the list from the shares reported now, so one that was unmounted drops out simply by
// not being added again.
void file_dialog::fill_network_root() {
    if (!network_root_)
        network_root_ = std::make_shared<system::file_structure>("Network", "Network", true, 0, 0, "", 0, 0);
    entries shares;
    // A source installed with set_network_source takes the place of the system's mounts; the two
    // are not merged.
    for (const network_share& share : network_source_ ? network_source_() : get_mounted_network_shares()) {
        // The share "nas:/export/show" mounted on "/mnt/show" is named "nas:/export/show (
        // /mnt/show )".
        const std::string name = share.source + " ( " + share.point + " )";
        // A share still mounted keeps its entry, so that the rows and the selection showing it
        // still know it for a share.
        const auto kept = std::ranges::find_if(network_root_->children, [&](const entry_ptr& entry) {
            return entry->name == name && entry->get_location() == share.point;
        });
        shares.push_back(kept != network_root_->children.end()
                             ? *kept
                             : std::make_shared<system::file_structure>(name, share.point, true, 0, 0, "Shared folder",
                                                                        0, 0));
    }
    // The old children are replaced only after the loop, which searches them for entries to keep.
    network_root_->children = std::move(shares);
}

// The tree and the table are checked against the same moment. last_check_time_ moves on only
// afterwards, because refresh compares the folder's write time with the previous check; set
// earlier, it would hide every change. last_check_ms_ comes from another clock and only paces the
// calls from on_draw.
void file_dialog::check_for_changes() {
    const uint64_t now = system::get_current_filetime();
    update_folder_tree(now);
    refresh(now, false);
    last_check_time_ = now;
    last_check_ms_ = static_cast<int64_t>(get_time_ms());
}

void file_dialog::on_draw(vec2i position, float alpha) {
    if (static_cast<int64_t>(get_time_ms()) - last_check_ms_ > 1000) check_for_changes();
    // When saving with nothing selected, the field returns to the text last held as its search
    // text. An empty search text leaves the label alone, and the comparison spares a set_label on
    // each draw.
    if (file_name_field_ && mode_ == mode_save_file && selection_.empty() &&
        !file_name_field_->get_search_text().empty() && file_name_field_->get_label() != file_name_field_->get_search_text())
        file_name_field_->set_label(file_name_field_->get_search_text());
    message_box::on_draw(position, alpha);
}

void file_dialog::refresh(uint64_t now, bool force) {
    if (!current_folder_) return;
    const std::string location = current_folder_->get_location();
    // The two views have no write time to test, so they are rebuilt at each check;
    // show_pseudo_folder returns early when their entries are the same.
    if (is_pseudo_folder(location) || force) {
        open_folder(location, false);
        return;
    }
    const std::string path = current_folder_->get_full_path();
    const uint64_t written = system::get_last_write_time(path);
    if (written != 0) {
        // Lists again when the folder was written after the last check. With now 1000 and the last
        // check at 900, a write at 950 gives 100 > 50 and re-lists; one at 850 gives 100 > 150 and
        // does not. The values are unsigned: a write time ahead of now wraps to a huge difference
        // and is not acted on yet.
        if (now - written > 0 && now - last_check_time_ > now - written) open_folder(path, false);
        return;
    }
    // The folder went: its nearest existing ancestor takes its place.
    std::string q = path;
    // Climbs one parent at a time: if "/srv/a/b" and "/srv/a" are gone but "/srv" exists, the loop
    // stops at "/srv".
    while (!system::directory_exists(q) && !system::can_list_network_shares(q)) {
        std::string parent;
        if (get_parent_directory(q, parent)) {
            // The new candidate is tested by the loop condition before it is accepted.
            q = parent;
        } else if (q.size() > 1 && q.front() == '/') {
            // The size test above keeps "/" from being replaced by itself without end.
            q = "/";
        } else {
            // The break is needed because neither view is a directory, so the loop condition would
            // not end on it.
            q = q.starts_with(system::get_unc_prefix()) ? "Network" : "Computer";
            break;
        }
    }
    open_folder(q, false);
}

bool file_dialog::passes_filter(const system::file_structure& file) const {
    const int index = find_filter_index();
    // Without a valid filter choice no file passes. fill_file_table asks only when the dialog has
    // filters, so a dialog without them still lists its files.
    if (index < 0) return false;
    const std::string stem = get_file_name(file.name, false);
    const std::string extension = string_utils::to_lower(get_file_extension(file.name));
    return std::ranges::any_of(filters_[static_cast<size_t>(index)].patterns, [&](const std::string& pattern) {
        const std::string pattern_extension = string_utils::to_lower(get_file_extension(pattern));
        // Accepts files without an extension as well, since the file's own extension is not looked
        // at.
        if (pattern_extension == ".*") return true;
        if (pattern_extension != extension) return false;
        // Extensions are compared in lower case, so "Setup.EXE" passes "*.exe": both give ".exe",
        // and the stem "*" admits every name.
        const std::string pattern_stem = get_file_name(pattern, false);
        return pattern_stem == "*" || (!stem.empty() && pattern_stem.find(stem) != std::string::npos);
    });
}

int file_dialog::find_filter_index() const {
    if (!file_type_combo_) return -1;
    // The combo's item id serves as the index into filters_; an id outside the list gives -1, like
    // a missing combo.
    const int id = file_type_combo_->get_current_id();
    return id >= 0 && id < static_cast<int>(filters_.size()) ? id : -1;
}

void file_dialog::fill_file_table() {
    if (!file_table_ || !current_folder_) return;
    entries folders;
    entries files;
    // Folders bypass the file-type filter so that the user can still browse through them. The rows
    // are sorted in separate vectors: the children keep their listing order, which same_children
    // needs to recognise an unchanged folder.
    for (const entry_ptr& child : current_folder_->children) {
        if (child->is_folder)
            folders.push_back(child);
        else if (filters_.empty() || passes_filter(*child))
            files.push_back(child);
    }
    // Only mode_select_folder hides the files; mode_select_folder_with_files still shows them.
    if (mode_ == mode_select_folder) files.clear();
    // The rows must exist before fill_row addresses them by index.
    file_table_->set_dimensions(static_cast<unsigned>(folders.size() + files.size()), 4);
    {
        // Selected row numbers would point at other entries once the rows are refilled.
        auto chosen = file_table_->get_selection();
        chosen->clear();
        chosen->set_modified(true);
    }
    file_table_->set_str_id("File browser", true, true);
    // The table and its body wait for the last row: a row's new size lays the body out once for
    // the whole listing, not once per row.
    widget* body = file_table_->get_body();
    file_table_->lock_size();
    body->lock_size();
    int next_row = 0;
    // Descending name, date and size put the files above the folders; descending type (5) keeps
    // the folders on top. next_row runs on through both calls: with three folders first, the files
    // start at row 3.
    if (sort_key_ == 1 || sort_key_ == 3 || sort_key_ == 7) {
        fill_file_rows(files, next_row);
        fill_folder_rows(folders, next_row);
    } else {
        fill_folder_rows(folders, next_row);
        fill_file_rows(files, next_row);
    }
    body->unlock_size(false);
    file_table_->unlock_size(true);
    // The label also appears when the folder has files but the filter or the mode hides them all.
    if (empty_label_) empty_label_->set_visible(file_table_->get_row_count() == 0);
    adjust_layout();
}

void file_dialog::fill_folder_rows(entries folders, int& next_row) {
    sort_by_key(folders, sort_key_, true);
    for (const entry_ptr& folder : folders) fill_row(*folder, next_row++, false);
}

void file_dialog::fill_file_rows(entries files, int& next_row) {
    sort_by_key(files, sort_key_, false);
    for (const entry_ptr& file : files) fill_row(*file, next_row++, true);
}

void file_dialog::fill_row(const system::file_structure& entry, int row, bool is_file) {
    file_table_->lock_size();
    {
        auto header = file_table_->get_row_header(row);
        // The id ties the row to its entry whatever the sort order; find_row_entry and the
        // file-name list read it back.
        header->set_cell_id(entry.get_id());
        header->set_min_height(17);
        header->set_height(std::max(header->get_height(), 17));
        header->set_needs_redraw(true);
    }
    const std::string when = date_text(entry);
    const std::string tooltip = is_file ? "Name: " + entry.name + "\nType: " + entry.type_name + "\nSize: " +
                                              entry.get_size_text() + "\nDate modified: " + when
                                        : entry.get_full_path();
    // Folders leave the size column blank. The order of the texts is the column order that the
    // sort keys count in.
    const std::string texts[] = {entry.name, when, entry.type_name, is_file ? entry.get_size_text() : ""};
    for (int column = 0; column < 4; ++column) {
        auto cell = file_table_->get_cell(row, column);
        cell->lock_size();
        cell->set_tooltip(tooltip);
        cell->set_label(texts[column]);
        cell->set_alignment(1, 0);
        // Only the name column carries an icon. The cell is handed a raw pointer, while the
        // dialog's own shared pointer holds the image; without GL it is null.
        if (auto* name = dynamic_cast<table_cell*>(cell.get()); name && column == 0)
            name->set_icon_texture((is_file ? file_icon_ : folder_icon_).get());
        cell->set_needs_redraw(true);
        cell->unlock_size(true);
    }
    file_table_->unlock_size(true);
}

void file_dialog::reset_sort_marks() {
    if (!file_table_) return;
    file_table_->reset_sort();
    auto header = file_table_->get_column_header(sort_key_ / 2);
    // Key 5 marks column 2 with state 2, descending; key 4 marks the same column with state 1.
    // Resetting first clears the mark of the previous column.
    header->set_sort_state(sort_key_ % 2 == 1 ? 2 : 1);
    header->set_needs_redraw(true);
}

void file_dialog::update_navigation() {
    if (path_label_ && current_folder_) path_label_->set_label(current_folder_->get_full_path());
    if (back_button_) back_button_->set_enabled(!back_history_.empty());
    if (forward_button_) forward_button_->set_enabled(!forward_history_.empty());
}

void file_dialog::fill_file_name_combo() {
    if (!file_name_field_) return;
    if (file_name_field_->get_drop_down()) file_name_field_->close_drop_down();
    // The text is kept aside and put back last, so a name the user has typed survives the refill
    // when the folder changes.
    const std::string text = file_name_field_->get_label();
    file_name_field_->clear();
    // Follows the table's rows, so the list has the same order and the same filtering, folders
    // included, and each item carries the entry id of its row.
    for (int row = 0; file_table_ && row < file_table_->get_row_count(); ++row) {
        const std::string name = get_row_name(row);
        if (!name.empty()) file_name_field_->insert_item({name, file_table_->get_row_header(row)->get_cell_id()});
    }
    file_name_field_->select_index(-1);
    file_name_field_->set_label(text);
}

void file_dialog::update_file_name_from_selection() {
    if (!file_name_field_) return;
    // True for exactly one selected entry of the wanted kind; otherwise the modes that use it
    // leave the field as it is.
    const auto only = [&](bool folder) {
        return selection_.size() == 1 && selection_[0] && selection_[0]->is_folder == folder;
    };
    switch (mode_) {
        case mode_open_file:
            if (only(false)) file_name_field_->set_label(selection_[0]->name);
            break;
        case mode_open_files: {
            std::vector<std::string> names;
            // Folders are skipped: two files and a folder give "a.txt | b.txt", and a selection
            // without files empties the field.
            for (const entry_ptr& e : selection_)
                if (e && !e->is_folder) names.push_back(e->name);
            std::string text;
            for (const std::string& name : names) text += (text.empty() ? "" : " | ") + name;
            file_name_field_->set_label(text);
            break;
        }
        case mode_select_folder:
        case mode_select_folder_with_files:
            if (only(true)) file_name_field_->set_label(selection_[0]->name);
            break;
        case mode_save_file:
            if (only(false)) {
                file_name_field_->set_label(selection_[0]->name);
                // The search text must follow the label: on_draw copies it back once nothing is
                // selected, and an older typed name would then replace the chosen one.
                file_name_field_->set_search_text(selection_[0]->name);
            }
            break;
        default:
            break;
    }
}

std::string file_dialog::get_row_name(int row) const {
    if (!file_table_ || row < 0 || row >= file_table_->get_row_count()) return "";
    auto* cell = dynamic_cast<table_cell*>(file_table_->get_cell(row, 0).get());
    return cell ? cell->get_text() : "";
}

file_dialog::entry_ptr file_dialog::find_row_entry(int row) const {
    if (!file_table_ || !current_folder_ || row < 0 || row >= file_table_->get_row_count()) return nullptr;
    // Goes through the id and not the row number, because sorting and filtering make row 0 differ
    // from the folder's first child.
    return current_folder_->find_by_id(file_table_->get_row_header(row)->get_cell_id());
}

}  // namespace kelm::velg
