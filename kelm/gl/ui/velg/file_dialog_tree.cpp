// The file dialog's folder tree: "Computer" with one row per drive, sub-folder rows under the
// expanded rows, and the resync after the dialog's own file operations.

#include <algorithm>

#include "kelm/gl/ui/velg/file_dialog.h"
#include "kelm/gl/ui/velg/list.h"
#include "kelm/gl/ui/velg/list_item.h"
#include "kelm/log.h"
#include "kelm/string_utils.h"
#include "kelm/system/directory_listing.h"
#include "kelm/system/file_operations.h"
#include "kelm/system/file_structure.h"
#include "kelm/system/system_folders.h"

namespace kelm::velg {
namespace {

// Two structures are kept in step here: the entries under a root, and the list rows that show
// them, joined by the entry's id, which each row carries as its custom id. Drives are merged into
// the top level by location. Expanding a row reads its folder from disk again, while collapsing
// drops the rows but leaves the entries. A resync finds the row of one path, compares that folder
// with the disk, applies only the differences to both structures, then goes down through the
// expanded rows.
constexpr int skin_tree_row = 57;

using entry_ptr = file_dialog::entry_ptr;

// The order the tree lists sub-folders in, and the one its merges compare by.
int compare_by_name(const entry_ptr& a, const entry_ptr& b) {
    return string_utils::natural_compare(a->get_full_path(), b->get_full_path());
}

// Sorts a copy, so the entry's own children keep the order in which they were listed or inserted;
// row order comes from here.
file_dialog::entries sorted_folders(const system::file_structure& folder) {
    file_dialog::entries folders = folder.get_folders();
    std::ranges::stable_sort(folders, [](const entry_ptr& a, const entry_ptr& b) { return compare_by_name(a, b) < 0; });
    return folders;
}

void list_sub_folders(const entry_ptr& entry) {
    entry->children.clear();
    system::list_directory(entry, entry->get_location(), 1, system::file_kind::directory, false, false);
}

}  // namespace

list_item* file_dialog::make_tree_item(const system::file_structure& entry) const {
    auto* row = new list_item(entry.name, entry.get_id());
    row->set_tooltip(entry.get_full_path());
    row->set_skin_type(skin_tree_row);
    row->set_str_id("Folder tree");
    row->set_accepted_drag_names(get_drag_names());
    // Every row starts folded and expandable without a look at the disk; expand_tree_folder takes
    // the expander away once it finds no sub-folders.
    row->set_expandable(true);
    row->set_folded(true);
    if (folder_icon_) row->set_icon(folder_icon_, 1.0);
    return row;
}

void file_dialog::update_folder_tree(uint64_t) {
    if (!folder_tree_ || !computer_root_) return;
    // A copy, because the loop removes from and inserts into the root's children while j still
    // counts through the old ones.
    const entries existing = computer_root_->get_folders();
    std::vector<std::string> drives = drive_source_ ? drive_source_() : get_mounted_drives();
    // The merge needs both sides in the same order. With C and E in the tree and C and D mounted,
    // C matches, D goes in at E's row with index 1, then E is removed.
    std::ranges::sort(drives);
    size_t i = 0;
    size_t j = 0;
    while (i < drives.size() || j < existing.size()) {
        const int order = i == drives.size()   ? 1
                          : j == existing.size() ? -1
                                                 : drives[i].compare(existing[j]->get_location());
        if (order > 0) {
            if (list_item* row = folder_tree_->get_list_item_by_custom_id(existing[j]->get_id()))
                folder_tree_->remove_list_item(row);
            computer_root_->remove_child(*existing[j]);
            ++j;
        } else if (order == 0) {
            ++i;
            ++j;
        } else if (j == existing.size()) {
            add_drive_to_tree(drives[i], folder_tree_->get_row_count(), static_cast<int>(i));
            ++i;
        } else {
            const int row = folder_tree_->get_row_by_custom_id(existing[j]->get_id());
            // The drive is not added to the root either, so the next update finds it missing again
            // and retries.
            if (row == -1)
                log_error << "folder_tree_item_list_index != -1";
            else
                add_drive_to_tree(drives[i], row, static_cast<int>(i));
            ++i;
        }
    }
}

void file_dialog::add_drive_to_tree(const std::string& drive, int row, int index) {
    std::string label = system::get_volume_label(drive);
    if (label.empty()) label = "Local Disk";
    auto entry = std::make_shared<system::file_structure>(label + " ( " + drive + " )", drive, true, 0, 0, "", 0, 0);
    if (!computer_root_ || !folder_tree_) return;
    auto& children = computer_root_->children;
    if (index <= static_cast<int>(children.size())) children.insert(children.begin() + index, entry);
    folder_tree_->insert_list_item(make_tree_item(*entry), row, 1);
}

void file_dialog::expand_tree_folder(int id, list* tree, const entry_ptr& root) {
    // The root's children are the drives, which update_folder_tree maintains, so it is never
    // listed from disk.
    if (!tree || !root || id == root->get_id()) return;
    const entry_ptr entry = root->find_by_id(id);
    if (!entry) return;
    list_sub_folders(entry);
    std::vector<list_item*> items;
    for (const entry_ptr& folder : sorted_folders(*entry)) items.push_back(make_tree_item(*folder));
    const int row = tree->get_row_by_custom_id(id);
    if (items.empty())
        if (list_item* own = tree->get_list_item(row)) own->set_expandable(false);
    replace_tree_children(tree, row, items);
}

void file_dialog::collapse_tree_folder(int id, list* tree, const entry_ptr& root) {
    if (!tree || !root || id == root->get_id()) return;
    replace_tree_children(tree, tree->get_row_by_custom_id(id), {});
}

// Only the row's sub-rows change: the rows around them, their state and the selection stay.
void file_dialog::replace_tree_children(list* tree, int row, const std::vector<list_item*>& items) {
    list_item* parent = tree->get_list_item(row);
    if (!parent) {
        for (list_item* unused : items) delete unused;
        return;
    }
    tree->lock_size();
    tree->remove_list_items(tree->get_direct_sub_items(parent));
    const int depth = parent->get_depth() + 1;
    // The removed rows were below the parent, so its row number still holds. For a parent at row 4
    // and depth 2, three items land at rows 5, 6 and 7 with depth 3.
    for (size_t n = 0; n < items.size(); ++n) tree->insert_list_item(items[n], row + 1 + static_cast<int>(n), depth);
    tree->unlock_size(true);
}

struct file_dialog::file_item {
    entry_ptr entry;
    entry_ptr parent;
    // The old sibling that follows the new folder, or null when the new one sorts after all the
    // old ones.
    entry_ptr before;
    int index = 0;
};

void file_dialog::compare_folder_children(const entry_ptr& folder, std::vector<file_item>& inserted, entries& removed) {
    const entries old = sorted_folders(*folder);
    // The disk is read into a temporary entry, so folders found on both sides keep their old
    // entry, with its id and its sub-folders. It has the same location, as the merge compares full
    // paths.
    auto fresh = std::make_shared<system::file_structure>(folder->get_location(), folder->get_location(), true, 0, 0,
                                                          "", 0, 0);
    list_sub_folders(fresh);
    const entries now = sorted_folders(*fresh);
    size_t i = 0;
    size_t b = 0;
    while (i < now.size() || b < old.size()) {
        // A used-up side decides the case: old folders left over are removed, new ones left over
        // are inserted. A renamed folder shows up as one of each.
        const int order = i == now.size() ? 1 : b == old.size() ? -1 : compare_by_name(now[i], old[b]);
        if (order < 0) {
            inserted.push_back({now[i], folder, b < old.size() ? old[b] : nullptr, static_cast<int>(i)});
            ++i;
        } else if (order > 0) {
            removed.push_back(old[b++]);
        } else {
            ++i;
            ++b;
        }
    }
}

void file_dialog::sync_tree_subtree(const entry_ptr& entry, uint64_t now, list* tree, bool force) {
    if (!entry || !tree) return;
    const list_item* own = tree->get_list_item_by_custom_id(entry->get_id());
    // Sub-rows exist only under an expanded row.
    if (!own || own->is_folded()) return;
    const uint64_t written = system::get_last_write_time(entry->get_full_path());
    // Unsigned arithmetic makes this "written after the last check". With now 100 and last check
    // 90, a write at 95 gives 5 < 10 and is read, one at 80 gives 20 < 10 and is not. It also
    // works with the now of 0 that resync_tree_folder passes, since both differences wrap alike.
    if (force || (written != now && now - written < now - last_check_time_)) {
        std::vector<file_item> inserted;
        entries removed;
        compare_folder_children(entry, inserted, removed);
        for (const entry_ptr& gone : removed) {
            if (list_item* row = tree->get_list_item_by_custom_id(gone->get_id())) tree->remove_list_item(row);
            entry->remove_child(*gone);
        }
        for (const file_item& added : inserted) {
            const list_item* parent_row = tree->get_list_item_by_custom_id(entry->get_id());
            if (!parent_row) break;
            int row = added.before ? tree->get_row_by_custom_id(added.before->get_id()) : -1;
            if (row == -1)
                row = parent_row->get_row_index() + 1 + static_cast<int>(tree->get_sub_items(parent_row).size());
            auto& children = entry->children;
            const auto at = added.before ? std::ranges::find(children, added.before) : children.end();
            children.insert(at, added.entry);
            tree->insert_list_item(make_tree_item(*added.entry), row, parent_row->get_depth() + 1);
        }
    }
    // Runs even when this folder was unchanged, since a folder's write time says nothing about
    // changes deeper down. Folders just inserted have folded rows and end the descent at once.
    for (const entry_ptr& child : entry->get_folders()) sync_tree_subtree(child, now, tree, false);
}

void file_dialog::resync_tree_folder(const std::string& path) {
    // The network view is never built.
    if (path.size() > 2 && path.starts_with(system::get_unc_prefix())) return;
    if (!folder_tree_ || !computer_root_) return;
    for (const list_item* row : folder_tree_->get_list_items()) {
        const entry_ptr entry = computer_root_->find_by_id(row->get_custom_id());
        // Only the entry's side is normalized, so the caller must pass a path that already is.
        if (entry && normalize_path(entry->get_full_path()) == path) {
            sync_tree_subtree(entry, 0, folder_tree_, true);
            // The walk must stop here, as the sync may have added or removed rows of the list
            // being walked.
            return;
        }
    }
}

}  // namespace kelm::velg
