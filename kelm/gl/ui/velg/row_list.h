#pragma once
// row_list: a list of single-part rows (each row is its list_item) with the selection the combo's
// drop-down and the tab widget's tab row need: append, clear, select one row, report the
// selection, and a plain click that selects the row under the pointer.

#include "kelm/gl/ui/velg/list.h"

namespace kelm::velg {

class row_list : public list {
public:
    row_list(const std::string& label, int id, bool visible, bool title_bar_visible, bool fixed, vec2i position);

    // Takes ownership; the row's index is its position and rows share the width of the widest.
    // Its side-area, label and drop events come from the list with i = the row.
    void append_row(list_item* row);
    // Copied to every row: its label can be edited in place.
    void set_rows_editable(bool editable);
    // Every row gets the menu, rows appended later too.
    void set_rows_contextual_menu(std::shared_ptr<contextual_menu> menu);
    // Deletes every row; no row is current or selected.
    void clear_rows();
    // Only this row selected and current; an index that is not a row leaves none (mode 0: nothing).
    void select_row(int index);
    // The first row with the custom id selected, or none.
    void select_custom_id(int custom_id);
    list_item* get_row(int index) const;
    int get_row_count() const { return get_item_count(); }
    // From the list: the current row's label, custom id and index, and every selected row.
    void send_selection_event(int kind);

    // A left press on a row selects it and reports kind 13.
    bool mouse_event(const mouse_info& info) override;

protected:
    // The index of the row under the list-local point, -1 when none.
    int row_at(vec2i local);

private:
    // Auto size mode: a narrower row takes the shared width, a wider one gives it to every row.
    void share_row_width(list_item& row);
    void on_row_event(const list_item& row, event& e);
};

}  // namespace kelm::velg
