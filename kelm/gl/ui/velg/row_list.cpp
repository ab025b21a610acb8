/*
 * Runs a list whose rows are list items: append_row prepares a row and hands it to the base list,
 * and the selection is kept as indexes into that list. A click finds its row by position, selects
 * it and reports the selection from the list. Events raised by a row come back through the
 * callback set at append and leave again under the list's identity. Since indexes stand for rows,
 * clearing the rows has to reset the selection too.
 */
#include "kelm/gl/ui/velg/row_list.h"

#include <algorithm>
#include <utility>

#include "kelm/gl/ui/velg/contextual_menu.h"
#include "kelm/gl/ui/velg/list_item.h"

namespace kelm::velg {

row_list::row_list(const std::string& label, int id, bool visible, bool title_bar_visible, bool fixed,
                   vec2i position)
    : list(label, id, visible, title_bar_visible, fixed, position) {}

void row_list::append_row(list_item* row) {
    if (!row) return;
    // Read before the insertion, so the count is the index the row is about to get.
    row->set_row_index(get_item_count());
    row->set_placement(placement_layout);
    // The callback holds plain pointers to the list and the row, so a row must not raise events
    // once its list is gone.
    row->set_callback([this, row](event& e) { on_row_event(*row, e); });
    row->set_editable(editable_);
    if (rows_contextual_menu_) row->set_contextual_menu(rows_contextual_menu_);
    // Done before the insertion: a wider row resizes only the rows already there, as it has the
    // new width itself.
    if (auto_size_mode_) share_row_width(*row);
    insert_item(row);
}

void row_list::share_row_width(list_item& row) {
    if (row.get_width() <= row_width_) {
        row.set_size(row_width_, row.get_height());
        return;
    }
    // With rows at 100, a new row of 140 raises the shared width and the content width to 140 and
    // stretches the earlier rows; a new row of 80 would just have been set to 100.
    row_width_ = items_size_.x = row.get_width();
    for (int n = 0; n < get_row_count(); ++n)
        if (list_item* other = get_row(n)) other->set_size(row_width_, other->get_height());
}

void row_list::set_rows_editable(bool editable) {
    // Kept as well as applied, so that append_row can give it to later rows.
    editable_ = editable;
    for (int n = 0; n < get_row_count(); ++n)
        if (list_item* row = get_row(n)) row->set_editable(editable);
}

void row_list::set_rows_contextual_menu(std::shared_ptr<contextual_menu> menu) {
    rows_contextual_menu_ = std::move(menu);
    for (int n = 0; n < get_row_count(); ++n)
        if (list_item* row = get_row(n)) row->set_contextual_menu(rows_contextual_menu_);
}

void row_list::clear_rows() {
    // The indexes go before the rows they name.
    selected_indexes_.clear();
    current_index_ = anchor_index_ = -1;
    clear(true);
    // The shared width starts again from the list's inner width, so a wide row that is gone no
    // longer stretches new ones: 200 with margins of 5 gives 190.
    row_width_ = get_width() - 2 * margin_;
    if (auto_size_mode_) items_size_.x = row_width_;
}

list_item* row_list::get_row(int index) const {
    if (index < 0 || index >= get_item_count()) return nullptr;
    item* row = items_[static_cast<size_t>(index)];
    // The type is checked before the static cast; a child of another type gives null, which is why
    // callers test every row they get.
    return row->get_type() == type_id::list_item ? static_cast<list_item*>(row) : nullptr;
}

void row_list::select_row(int index) {
    if (selection_mode_ == selection_none) return;
    // The old rows are unmarked while their indexes are still known.
    for (int selected : selected_indexes_)
        if (list_item* row = get_row(selected)) row->set_value(false);
    selected_indexes_.clear();
    list_item* row = get_row(index);
    current_index_ = anchor_index_ = row ? index : -1;
    if (!row) return;
    selected_indexes_.push_back(index);
    row->set_value(true);
}

void row_list::select_custom_id(int custom_id) {
    for (int n = 0; n < get_row_count(); ++n) {
        if (const list_item* row = get_row(n); row && row->get_custom_id() == custom_id) {
            select_row(n);
            return;
        }
    }
    select_row(-1);
}

void row_list::send_selection_event(int kind) {
    event e(type_id::list, id_);
    e.event_type = kind;
    // Stays -1 when no row is current, with the label and ids left unset.
    e.i_value = -1;
    if (const list_item* current = get_row(current_index_)) {
        e.event_name = e.s_value = current->get_label();
        e.caller_id = current->get_custom_id();
        e.caller_string_id = current->get_str_id();
        e.i_value = current_index_;
    }
    bool first = true;
    for (int selected : selected_indexes_) {
        const list_item* row = get_row(selected);
        // Both lists get one entry per selected index, -1 where it names no row, so they stay
        // parallel.
        e.l_value.push_back(row ? selected : -1);
        e.l_value_ids.push_back(row ? row->get_custom_id() : -1);
        if (!row) continue;
        // The separator goes before every label but the first: rows 0 and 2 labelled "a" and "b"
        // give "a|b", and a skipped index leaves no stray bar.
        if (!std::exchange(first, false)) e.s_data += '|';
        e.s_data += row->get_label();
    }
    send_event(std::move(e));
}

int row_list::row_at(vec2i local) {
    const item* hit = get_item_at(local, {false, true, false});
    // A hit that is not a direct child of the list is not found here and counts as no row.
    const auto found = std::ranges::find(items_, hit);
    return found == items_.end() ? -1 : static_cast<int>(found - items_.begin());
}

bool row_list::mouse_event(const mouse_info& info) {
    // The list's own press handling expects row widgets; these rows are the list items.
    if (container::mouse_event(info)) return true;
    if (info.button != mouse_button_left || info.action != mouse_press) return false;
    const int row = row_at(info.local);
    if (row < 0) return false;
    select_row(row);
    send_selection_event(event_kind::selection_changed);
    return true;
}

void row_list::on_row_event(const list_item& row, event& e) {
    if (e.type != type_id::list_item) return;
    // Only these three kinds are passed on; other row events end here.
    if (e.event_type != event_kind::text_changed && e.event_type != event_kind::action &&
        e.event_type != event_kind::drop)
        return;
    // A copy is readdressed, so the row's own event stays as it was; listeners find the row in
    // i_value and its custom id in caller_id.
    event from_list = e;
    from_list.type = type_id::list;
    from_list.id = id_;
    from_list.string_id = str_id_;
    from_list.i_value = row.get_row_index();
    from_list.caller_id = row.get_custom_id();
    send_event(std::move(from_list));
}

}  // namespace kelm::velg
