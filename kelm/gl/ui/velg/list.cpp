// The list's rows and selection: inserting and removing rows with their subtrees, folding,
// the selection operations that keep the selected indexes and the items' selected flags equal,
// and the list's events with their replay.

#include "kelm/gl/ui/velg/list.h"

#include <algorithm>
#include <climits>
#include <optional>

#include "kelm/gl/ui/velg/button.h"
#include "kelm/gl/ui/velg/contextual_menu.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/list_item.h"
#include "kelm/gl/ui/velg/list_row.h"
#include "kelm/gl/ui/velg/saturating_cast.h"
#include "kelm/log.h"

namespace kelm::velg {

list::list(const std::string& label, int id, bool visible, bool title_bar_visible, bool fixed, vec2i position)
    : container(label, id, visible, title_bar_visible, fixed, position) {
    // Rows of a tree differ in width by their indentation: they line up on the left.
    set_child_alignment(1, 1);
}

// Null covers both an index out of range and a child that is not a list_row, so callers can probe
// the row after the last one without a check of their own.
list_item* list::get_list_item(int row) const {
    if (row < 0 || row >= get_row_count()) return nullptr;
    const auto* shown = dynamic_cast<const list_row*>(items_[static_cast<size_t>(row)]);
    return shown ? shown->entry : nullptr;
}

sub_list_button* list::get_fold_button(int row) const {
    if (row < 0 || row >= get_row_count()) return nullptr;
    const auto* shown = dynamic_cast<const list_row*>(items_[static_cast<size_t>(row)]);
    return shown ? shown->arrow : nullptr;
}

std::vector<list_item*> list::get_list_items() const {
    std::vector<list_item*> found;
    found.reserve(items_.size());
    for (int row = 0; row < get_row_count(); ++row)
        if (list_item* entry = get_list_item(row)) found.push_back(entry);
    return found;
}

list_item* list::get_list_item_by_custom_id(int custom_id) const {
    const int row = get_row_by_custom_id(custom_id);
    return row < 0 ? nullptr : get_list_item(row);
}

int list::get_row_by_custom_id(int custom_id) const {
    for (int row = 0; row < get_row_count(); ++row)
        if (const list_item* entry = get_list_item(row); entry && entry->get_custom_id() == custom_id) return row;
    return -1;
}

// Depth alone defines the subtree. With depths 0, 1, 2, 1, 0 the subtree of row 0 ends at 4 and
// that of row 1 at 3; a row without deeper rows after it gives row + 1.
int list::subtree_end(int row) const {
    const list_item* top = get_list_item(row);
    if (!top) return row + 1;
    int end = row + 1;
    for (; end < get_row_count(); ++end) {
        const list_item* next = get_list_item(end);
        if (!next || next->get_depth() <= top->get_depth()) break;
    }
    return end;
}

std::vector<list_item*> list::get_sub_items(const list_item* entry) const {
    std::vector<list_item*> found;
    // The stored index must lead back to this very item, which rules out items of another list and
    // stale indexes.
    if (!entry || get_list_item(entry->get_row_index()) != entry) return found;
    const int row = entry->get_row_index();
    for (int n = row + 1; n < subtree_end(row); ++n) found.push_back(get_list_item(n));
    return found;
}

std::vector<list_item*> list::get_direct_sub_items(const list_item* entry) const {
    std::vector<list_item*> found;
    for (list_item* below : get_sub_items(entry))
        if (below->get_depth() == entry->get_depth() + 1) found.push_back(below);
    return found;
}

bool list::is_ancestor(const list_item* ancestor, const list_item* entry) const {
    if (!ancestor || !entry) return false;
    const std::vector<list_item*> below = get_sub_items(ancestor);
    return std::ranges::find(below, entry) != below.end();
}

// An item marked expandable counts as a parent even with no rows below it; otherwise one look at
// the next row decides, since children follow their parent directly.
bool list::does_item_have_children(const list_item* entry) const {
    if (!entry) return false;
    if (entry->is_expandable()) return true;
    const list_item* next = get_list_item(entry->get_row_index() + 1);
    return next && next->get_depth() > entry->get_depth();
}

void list::insert_list_item(list_item* entry, int row, int depth) {
    if (!entry || row < 0) return;
    max_depth_ = std::max(max_depth_, depth);
    entry->set_row_index(row);
    entry->set_depth(depth);
    entry->set_placement(placement_layout);
    entry->set_accept_all_buttons(get_accept_all_buttons());
    entry->set_editable(editable_);
    entry->set_callback([this, entry](event& e) { relay_item_event(*entry, e); });
    entry->set_contextual_menu(rows_contextual_menu_);
    // In automatic mode the rows are brought to one width: at 150, a new item of 100 is widened to
    // 150, while one of 180 raises the list's row width and the other rows to 180. The new item is
    // not among get_list_items yet and already has that width.
    if (!auto_size_mode_) {
        entry->set_size(items_size_.x, items_size_.y);
    } else if (entry->get_width() < row_width_) {
        entry->set_size(row_width_, entry->get_height());
    } else if (entry->get_width() > row_width_) {
        row_width_ = items_size_.x = entry->get_width();
        for (list_item* other : get_list_items()) other->set_size(row_width_, other->get_height());
    }
    auto* shown = new list_row(*this, entry, row);
    const bool appended = row >= get_row_count();
    insert_item_at(appended ? -1 : row, shown);
    // Stored indexes must keep naming the same items: inserting at 2 turns a selection of 1, 2, 4
    // into 1, 3, 5.
    for (int& selected : selected_indexes_)
        if (selected >= row) ++selected;
    if (current_index_ >= row) ++current_index_;
    if (anchor_index_ >= row) ++anchor_index_;
    if (!appended) renumber_rows();
}

void list::append_list_item(list_item* entry) {
    insert_list_item(entry, get_row_count(), 0);
}

void list::remove_list_item(list_item* entry) {
    if (!entry) return;
    // Children go first, each taking its own children along by recursion. An item at the greatest
    // depth can have none, which saves the scan of the rows after it.
    if (entry->get_depth() < max_depth_) remove_list_items(get_direct_sub_items(entry));
    const int row = entry->get_row_index();
    // The index has to be erased while the row still exists and before the shift below, or the row
    // that moves up into its place would inherit the selection.
    remove_selection(row);
    item* shown = row >= 0 && row < get_row_count() ? items_[static_cast<size_t>(row)] : nullptr;
    if (!KELM_ASSERT(shown && entry->get_parent() != 0 && entry->get_parent() == shown, "it->get_parent() != 0"))
        return;
    remove_item(shown, true);
    for (int& selected : selected_indexes_)
        if (selected > row) --selected;
    // Removing row 2 leaves a current row of 1 alone, turns 4 into 3 and turns 2 into -1, no row.
    for (int* index : {&current_index_, &anchor_index_}) {
        if (*index == row)
            *index = -1;
        else if (*index > row)
            --*index;
    }
    renumber_rows();
    update_max_depth();
    update_size();
}

// An item's removal takes the rows below it along, so the entries must not lie under one another;
// siblings, as get_direct_sub_items returns them, qualify.
void list::remove_list_items(const std::vector<list_item*>& entries) {
    lock_size();
    for (list_item* entry : entries) remove_list_item(entry);
    unlock_size(true);
}

void list::clear(bool update) {
    selected_indexes_.clear();
    current_index_ = anchor_index_ = -1;
    max_depth_ = 0;
    container::clear(update);
    // Widths learned from earlier rows are forgotten: a list 200 wide with a margin of 5 starts
    // again at 190.
    row_width_ = size_.x - 2 * margin_;
    if (auto_size_mode_) items_size_.x = row_width_;
}

// An insertion or removal in the middle leaves the later rows with outdated numbers, and
// get_sub_items and select_item look rows up by the item's stored index, so items and arrows are
// numbered anew. The asserts state the rule that each row has one list item and one arrow.
void list::renumber_rows() {
    const std::vector<list_item*> entries = get_list_items();
    KELM_ASSERT(entries.size() == items_.size(), "list_items.size() == items_.size()");
    int buttons = 0;
    for (int row = 0; row < get_row_count(); ++row) {
        if (list_item* entry = get_list_item(row)) entry->set_row_index(row);
        if (sub_list_button* arrow = get_fold_button(row)) {
            arrow->set_row_index(row);
            ++buttons;
        }
    }
    KELM_ASSERT(buttons == get_row_count(), "sub_list_buttons.size() == items_.size()");
}

void list::update_max_depth() {
    max_depth_ = 0;
    for (const list_item* entry : get_list_items()) max_depth_ = std::max(max_depth_, entry->get_depth());
}

void list::set_editable(bool editable) {
    editable_ = editable;
    for (list_item* entry : get_list_items()) entry->set_editable(editable);
}

void list::set_items_size(int width, int height) {
    auto_size_mode_ = false;
    items_size_ = {width, height};
    row_width_ = width;
    lock_size();
    for (list_item* entry : get_list_items()) entry->set_size(width, height);
    unlock_size(true);
}

void list::set_accept_all_buttons(bool accept) {
    container::set_accept_all_buttons(accept);
    for (list_item* entry : get_list_items()) entry->set_accept_all_buttons(accept);
}

void list::set_rows_contextual_menu(std::shared_ptr<contextual_menu> menu) {
    rows_contextual_menu_ = std::move(menu);
    for (list_item* entry : get_list_items()) entry->set_contextual_menu(rows_contextual_menu_);
}

// A row that is already unfolded returns at once, so recursive does not reach its folded
// descendants. The application hears of the named row alone, however many rows unfold with it.
void list::expand_item(int row, bool recursive) {
    list_item* entry = get_list_item(row);
    if (!entry || !entry->is_folded()) return;
    entry->set_folded(false);
    if (recursive)
        for (list_item* below : get_sub_items(entry)) below->set_folded(false);
    update_size();
    send_fold_event(*entry, event_kind::restored);
}

void list::send_fold_event(const list_item& entry, int kind) {
    event e(get_type(), id_);
    e.event_type = kind;
    e.string_id = str_id_;
    e.event_name = entry.get_label();
    e.caller_id = entry.get_custom_id();
    e.caller_string_id = entry.get_str_id();
    send_event(std::move(e));
}

void list::collapse_item(int row, bool recursive) {
    list_item* entry = get_list_item(row);
    if (!entry || entry->is_folded()) return;
    entry->set_folded(true);
    if (recursive)
        for (list_item* below : get_sub_items(entry)) below->set_folded(true);
    update_size();
    // Hidden rows may not stay selected. The selection event goes out before the fold event, and
    // is sent for a row with descendants even when none of them was selected.
    const int end = subtree_end(row);
    if (end > row + 1) {
        for (int hidden = row + 1; hidden < end; ++hidden) remove_selection(hidden);
        if (current_index_ > row && current_index_ < end) current_index_ = -1;
        send_selection_event(event_kind::selection_changed);
    }
    send_fold_event(*entry, event_kind::minimised);
}

// The selected flag of a row's item mirrors its membership in selected_indexes_, so the
// membership test is the flag: select-all over many rows stays linear.
bool list::is_selected(int row) const {
    const list_item* entry = get_list_item(row);
    return entry && entry->get_value();
}

// Checking the flag first keeps a row from entering the indexes twice. Neither the selection mode
// nor the current row is looked at here; that is up to the caller.
void list::add_selection(int row) {
    list_item* entry = get_list_item(row);
    if (!entry) return;
    if (!entry->get_value()) selected_indexes_.push_back(row);
    entry->set_value(true);
}

void list::remove_selection(int row) {
    std::erase(selected_indexes_, row);
    if (list_item* entry = get_list_item(row)) entry->set_value(false);
}

void list::clear_selection() {
    selected_indexes_.clear();
    for (list_item* entry : get_list_items()) entry->set_value(false);
}

// A row that does not exist clears the selection, the current row and the anchor; select_custom_id
// with an unknown id ends this way, through -1. The flags are cleared by way of the old indexes,
// without a pass over the whole list.
void list::select_index(int row) {
    if (selection_mode_ == selection_none) return;
    for (const int selected : selected_indexes_)
        if (list_item* entry = get_list_item(selected)) entry->set_value(false);
    selected_indexes_.clear();
    if (!get_list_item(row)) {
        current_index_ = anchor_index_ = -1;
        return;
    }
    current_index_ = anchor_index_ = row;
    add_selection(row);
}

void list::select_item(const list_item* entry) {
    if (entry && get_list_item(entry->get_row_index()) == entry) select_index(entry->get_row_index());
}

void list::select_after_item(const list_item* entry, bool include_item) {
    if (selection_mode_ != selection_multiple || !entry) return;
    clear_selection();
    // Without include_item the next row becomes current and anchor, be it a child or a sibling.
    // When it is a visible child the loop meets it again, and add_selection takes it once.
    select_index(include_item ? entry->get_row_index() : entry->get_row_index() + 1);
    for (const list_item* below : get_sub_items(entry))
        if (items_[static_cast<size_t>(below->get_row_index())]->is_visible()) add_selection(below->get_row_index());
}

void list::select_all_visible() {
    if (selection_mode_ != selection_multiple) return;
    for (int row = 0; row < get_row_count(); ++row)
        if (items_[static_cast<size_t>(row)]->is_visible()) add_selection(row);
}

void list::set_selected_rows(const std::vector<int>& rows, int current) {
    if (selection_mode_ != selection_multiple) return;
    clear_selection();
    // A current of -1 leaves the current row and anchor alone; another value that is not among the
    // rows clears them. Rows 4, 2, 4 with current 2 select 4 and 2 and make 2 current.
    if (current != -1) current_index_ = anchor_index_ = -1;
    for (const int row : rows) {
        if (!get_list_item(row)) continue;
        if (row == current) current_index_ = anchor_index_ = row;
        // Unlike a plain append, a repeated index is taken once: the flags and the indexes stay equal.
        add_selection(row);
    }
}

void list::set_selection_mode(int mode) {
    selection_mode_ = mode;
    if (mode == selection_none) {
        current_index_ = anchor_index_ = -1;
        clear_selection();
    } else if (mode == selection_single) {
        clear_selection();
        if (current_index_ != -1) add_selection(current_index_);
    }
}

// The anchor stays as it is, so successive ranges can grow from the same row. With a = 6 and b = 3
// rows 3 to 6 are selected; a bound of -1 is raised to 0, and add_selection ignores indexes past
// the last row.
void list::select_range(int a, int b, int row) {
    const int first = std::max(std::min(a, b), 0);
    const int last = std::max(a, b);
    clear_selection();
    for (int n = first; n <= last; ++n) add_selection(n);
    current_index_ = row;
}

void list::toggle_selection(int row) {
    current_index_ = anchor_index_ = row;
    if (is_selected(row))
        remove_selection(row);
    else
        add_selection(row);
}

list_item* list::get_current_item() const {
    return get_list_item(current_index_);
}

// Follows the order of selection, which can differ from the row order.
std::vector<list_item*> list::get_selected_items() const {
    std::vector<list_item*> found;
    for (const int row : selected_indexes_)
        if (list_item* entry = get_list_item(row)) found.push_back(entry);
    return found;
}

event list::make_selection_event(int kind) const {
    event e(get_type(), id_);
    e.event_type = kind;
    e.string_id = str_id_;
    e.i_value = -1;
    if (const list_item* current = get_current_item()) {
        e.event_name = e.s_value = current->get_label();
        e.caller_id = current->get_custom_id();
        e.caller_string_id = current->get_str_id();
        e.i_value = current_index_;
    }
    // A flag, not a test for an empty s_data: the labels "" and "b" must give "|b", so that an
    // empty label still has its place among the parts.
    bool first = true;
    for (const int row : selected_indexes_) {
        const list_item* entry = get_list_item(row);
        e.l_value.push_back(entry ? row : -1);
        e.l_value_ids.push_back(entry ? entry->get_custom_id() : -1);
        if (!entry) continue;
        if (!first) e.s_data += "|";
        e.s_data += entry->get_label();
        first = false;
    }
    return e;
}

void list::send_selection_event(int kind) {
    send_event(make_selection_event(kind));
}

void list::process_event(const event& e) {
    if (e.id != id_) return;
    const auto restore_selection = [&] {
        if (selection_mode_ == selection_single)
            select_index(e.i_value);
        else if (selection_mode_ == selection_multiple)
            set_selected_rows(e.l_value, e.i_value);
    };
    if (e.event_type == event_kind::selection_changed) {
        restore_selection();
    } else if (e.event_type == event_kind::rows_moved) {
        const std::optional<int> target = checked_int(e.a_data);
        // Refused before anything changes, so a move event with an unusable target leaves the
        // selection as it was.
        if (!target) {
            log_warning << "Row move event for list '" << label_ << "' refused: target row " << e.a_data
                        << " is not a row index";
            return;
        }
        // move_items works on the selected rows, so the recorded selection must be in place before
        // it runs.
        restore_selection();
        move_items(*target, e.c_data > 0.5, e.d_data > 0.5);
    } else if (e.event_type == event_kind::text_changed) {
        select_index(e.i_value);
        if (list_item* current = get_current_item()) current->set_label(e.s_value);
    }
}

void list::relay_item_event(const list_item& entry, event& e) {
    if (e.type != type_id::list_item) return;
    if (e.event_type != event_kind::text_changed && e.event_type != event_kind::action &&
        e.event_type != event_kind::drop)
        return;
    // The copy names the list as its sender, and the row number is read at this moment, so it fits
    // the current order even after rows have moved. The incoming event keeps its own ids.
    event copy = e;
    copy.i_value = entry.get_row_index();
    copy.caller_id = entry.get_custom_id();
    copy.type = get_type();
    copy.id = id_;
    copy.string_id = str_id_;
    send_event(std::move(copy));
}

void list::on_fold_event(event& e) {
    // The event's id is read as a row index; a true b_value means unfold, and Control extends the
    // step to the subtree.
    if (e.type != type_id::button || e.event_type != event_kind::action || !get_list_item(e.id)) return;
    const bool recursive = e.key_modifiers_state.control;
    if (e.b_value)
        expand_item(e.id, recursive);
    else
        collapse_item(e.id, recursive);
}

}  // namespace kelm::velg
