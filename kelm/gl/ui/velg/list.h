#pragma once
// list: a container whose children are rows, one per list item, with a selection and the
// options for editing, dragging and dropping rows. A row is a plain widget holding the fold
// arrow, the list item and the labels of its extra texts. Rows form a tree by their items'
// depths: a row's descendants are the rows after it that are deeper. Operations take row
// indexes; an index that names no row is ignored (no change, null or -1).

#include <memory>
#include <vector>

#include "kelm/gl/ui/velg/container.h"

namespace kelm::velg {

// Selection modes.
inline constexpr int selection_none = 0;
inline constexpr int selection_single = 1;
inline constexpr int selection_multiple = 2;

class list_item;
class sub_list_button;

// Where dropped rows land: before row `row`, or after it (its children or its following
// siblings, as the move says). Row -1: nowhere.
struct drop_position {
    int row = -1;
    bool after = false;
    bool operator==(const drop_position&) const = default;
};

class list : public container {
public:
    list(const std::string& label, int id, bool visible, bool title_bar_visible, bool fixed, vec2i position);

    int get_type() const override { return type_id::list; }
    std::ostream& save(std::ostream& stream) const override;
    void load(std::istream& stream) override;
    // The list's text holds its row widgets: each row's list item comes back as a row at the end,
    // at depth 0; anything else is dropped.
    std::unique_ptr<item> make_loaded_child(const std::string& tag) const override;
    void adopt_loaded_child(std::unique_ptr<item> child) override;

    int get_current_index() const { return current_index_; }
    int get_anchor_index() const { return anchor_index_; }
    const std::vector<int>& get_selected_indexes() const { return selected_indexes_; }
    int get_selection_mode() const { return selection_mode_; }
    // Mode 0 empties the selection and the current row; mode 1 keeps the current row alone.
    void set_selection_mode(int mode);
    bool is_editable() const { return editable_; }
    // Copied to every list item.
    void set_editable(bool editable);
    bool are_items_draggable() const { return items_draggable_; }
    void set_items_draggable(bool draggable) { items_draggable_ = draggable; }
    void set_allow_internal_drops(bool allow) { allow_internal_drops_ = allow; }
    void set_drop_on_items(bool on_items) { drop_on_items_ = on_items; }
    bool get_auto_size_mode() const { return auto_size_mode_; }
    vec2i get_items_size() const { return items_size_; }
    // Turns the automatic row size off: every row takes this size.
    void set_items_size(int width, int height);
    int get_indent() const { return indent_; }
    int get_max_depth() const { return max_depth_; }
    int get_extra_texts_x() const { return extra_texts_x_; }
    int get_extra_text_width() const { return extra_text_width_; }
    void set_arrow_keys_enabled(bool enabled) { arrow_keys_enabled_ = enabled; }
    // The menu every row's list item gets, now and when inserted later.
    void set_rows_contextual_menu(std::shared_ptr<contextual_menu> menu);
    // The list and every row's list item.
    void set_accept_all_buttons(bool accept) override;

    // Rows. The list takes ownership of the item it is given; null or a negative index does
    // nothing, an index past the end appends.
    void insert_list_item(list_item* entry, int row, int depth);
    void append_list_item(list_item* entry);
    // Deletes the item's row with the rows of its whole subtree.
    void remove_list_item(list_item* entry);
    void remove_list_items(const std::vector<list_item*>& entries);
    // Deletes every row and empties the selection.
    void clear(bool update) override;
    void clear() { clear(true); }
    int get_row_count() const { return static_cast<int>(items_.size()); }
    list_item* get_list_item(int row) const;
    std::vector<list_item*> get_list_items() const;
    list_item* get_list_item_by_custom_id(int custom_id) const;
    int get_row_by_custom_id(int custom_id) const;
    // The rows after the item that are deeper, up to the first that is not.
    std::vector<list_item*> get_sub_items(const list_item* entry) const;
    // Those exactly one level deeper.
    std::vector<list_item*> get_direct_sub_items(const list_item* entry) const;
    bool is_ancestor(const list_item* ancestor, const list_item* entry) const;
    bool does_item_have_children(const list_item* entry) const;
    // Unfolds or folds a row (recursive: its whole subtree too) and tells the application;
    // folding deselects what it hides. Nothing for a row already in that state.
    void expand_item(int row, bool recursive);
    void collapse_item(int row, bool recursive);

    // Selection; none of these sends an event.
    void add_selection(int row);
    void remove_selection(int row);
    void clear_selection();
    bool is_selected(int row) const;
    void select_index(int row);
    // The first row whose item has the custom id, or none.
    void select_custom_id(int custom_id) { select_index(get_row_by_custom_id(custom_id)); }
    void select_item(const list_item* entry);
    // Mode 2: the item (or the row after it) and the item's visible descendants.
    void select_after_item(const list_item* entry, bool include_item);
    void select_all_visible();
    // Mode 2: exactly these rows, each once, in the given order; `current` becomes the current
    // row and anchor when it is among them.
    void set_selected_rows(const std::vector<int>& rows, int current);
    list_item* get_current_item() const;
    std::vector<list_item*> get_selected_items() const;

    // The list's event of that kind with the current row and the selected rows.
    void send_selection_event(int kind);
    // Replays the list's own selection (13), move (14) and edit (7) events.
    void process_event(const event& e) override;
    // A row's fold arrow unfolds or folds its row.
    void on_fold_event(event& e);

    // Drops. Rows dragged from this list move inside it when internal drops are allowed (never
    // into their own subtree); payloads from elsewhere follow the item rule and land on the row
    // under the pointer.
    bool accept_drop(const drag_data& drag, vec2i point) override;
    void drag_enter(const drag_data& drag, vec2i point) override;
    void drag_leave() override;
    void drop(const drag_data& drag, vec2i point) override;
    drop_position get_drop_index(vec2i point) const;
    // The row whose list item is the deepest item under the list-local point; -1 when none.
    int get_row_at(vec2i point);
    // Top left of the insertion bar for the last drag point, (0, 0) without a drop row.
    vec2i get_drop_marker_position() const;
    // The row has a list item and is neither selected nor inside a selected row's subtree.
    bool is_free_of_selection(int row) const;
    bool has_no_selected_ancestor(int row) const;
    // Moves the selected rows with their subtrees before or after the target row; `inside`
    // makes them the target's first children.
    void move_items(int target, bool after, bool inside);
    // Kind 14, sent before the move: the selection as it was and the target.
    void send_drop_event(int target, bool after, bool inside);
    // Near the top or bottom edge of the scrolling list (or ancestor), one step that way.
    void auto_scroll_on_drag();

    // Presses select by the modifiers and the selection mode, a double click reports the
    // selection, a move with the button held on a draggable row drags the selection.
    bool mouse_event(const mouse_info& info) override;
    // Up and Down walk the visible rows, Ctrl+A selects every visible row in mode 2.
    bool key_event(int virtual_key, int& key_state) override;
    // Row widths, indentation, fold arrows and hidden subtrees, then the container's layout.
    void layout_children() override;
    // The rows, then during an internal drag the target row or the insertion bar.
    void container_draw_children(vec2i position, float alpha) override;

protected:
    // The row's fold arrow; null for an index that names no row.
    sub_list_button* get_fold_button(int row) const;
    // A drag that started in this list and may drop inside it.
    bool is_internal(const drag_data& drag) const { return drag.source == this && allow_internal_drops_; }
    // Ctrl drops land onto the row under the pointer.
    bool drops_onto_rows() const;
    void renumber_rows();
    void update_max_depth();
    // Index of the first row after the row's subtree.
    int subtree_end(int row) const;
    // Rows from a to b (either order) selected, every other row not; `row` becomes current.
    void select_range(int a, int b, int row);
    // Ctrl click: the row becomes current and anchor and flips its selection.
    void toggle_selection(int row);
    // The row of the list item that has the focus, null when it is not one of this list's.
    list_item* get_focused_row() const;
    void press_row(const mouse_info& info, list_item& row);
    void release_row(const mouse_info& info, list_item& row);
    void start_drag();
    void drop_inside(vec2i point);
    void drop_from_elsewhere(const drag_data& drag, vec2i point);
    void step_current_row(int step);
    void fit_row_widths();
    void place_row_parts();
    // A row's label edit (7), side-area press (0) and drop (10) go on as the list's
    // event with i = the row and the item's custom id.
    void relay_item_event(const list_item& entry, event& e);
    // Kind 20 (unfolded) or 19 (folded) with the row's label and ids.
    void send_fold_event(const list_item& entry, int kind);
    // The event of the list with the current row's texts and the selected rows.
    event make_selection_event(int kind) const;
    // Along the list's axis: y for a vertical list, x otherwise.
    int along(vec2i v) const { return layout_mode_ == layout_vertical ? v.y : v.x; }

    int extra_texts_x_ = 256;
    int extra_text_width_ = 48;
    int current_index_ = -1;
    int anchor_index_ = -1;
    std::vector<int> selected_indexes_;
    int selection_mode_ = selection_single;
    bool editable_ = false;
    bool items_draggable_ = false;
    bool allow_internal_drops_ = false;
    bool drop_on_items_ = false;
    bool internal_drag_ = false;
    std::shared_ptr<contextual_menu> rows_contextual_menu_;
    bool auto_size_mode_ = true;
    vec2i items_size_{default_item_width, default_item_height};
    int row_width_ = 0;
    int max_depth_ = 0;
    int indent_ = 20;
    bool arrow_keys_enabled_ = true;
    bool show_drop_marker_ = true;
};

}  // namespace kelm::velg
