#pragma once
// list: a container whose children are rows, one per list item, with a selection and the
// options for editing, dragging and dropping rows. A row is a plain widget holding the fold
// arrow, the list item and the labels of its extra texts.

#include <memory>
#include <vector>

#include "kelm/gl/ui/velg/container.h"

namespace kelm::velg {

// Selection modes.
inline constexpr int selection_none = 0;
inline constexpr int selection_single = 1;
inline constexpr int selection_multiple = 2;

class list_item;

class list : public container {
public:
    list(const std::string& label, int id, bool visible, bool title_bar_visible, bool fixed, vec2i position);

    int get_type() const override { return type_id::list; }
    std::ostream& save(std::ostream& stream) const override;
    void load(std::istream& stream) override;

    int get_current_index() const { return current_index_; }
    int get_anchor_index() const { return anchor_index_; }
    const std::vector<int>& get_selected_indexes() const { return selected_indexes_; }
    int get_selection_mode() const { return selection_mode_; }
    void set_selection_mode(int mode) { selection_mode_ = mode; }
    bool is_editable() const { return editable_; }
    bool are_items_draggable() const { return items_draggable_; }
    void set_items_draggable(bool draggable) { items_draggable_ = draggable; }
    void set_allow_internal_drops(bool allow) { allow_internal_drops_ = allow; }
    void set_drop_on_items(bool on_items) { drop_on_items_ = on_items; }
    bool get_auto_size_mode() const { return auto_size_mode_; }
    vec2i get_items_size() const { return items_size_; }
    int get_indent() const { return indent_; }
    int get_extra_texts_x() const { return extra_texts_x_; }
    int get_extra_text_width() const { return extra_text_width_; }

    // Drops from elsewhere follow the item rule, and a drop onto a row tells the application
    // which row took it; the row under the pointer is highlighted while the drag is over it.
    // Rows dragged inside their own list (internal drops) are refused.
    bool accept_drop(const drag_data& drag, vec2i point) override;
    void drag_enter(const drag_data& drag, vec2i point) override;
    void drag_leave() override;
    void drop(const drag_data& drag, vec2i point) override;

protected:
    // The list items of the rows, in row order.
    std::vector<list_item*> get_row_items() const;
    // The list item of a row under the list-local point; null between or below the rows.
    list_item* get_row_item_at(vec2i point);
    // A drag that started in this list and may drop inside it.
    bool is_internal(const drag_data& drag) const { return drag.source == this && allow_internal_drops_; }
    // What the state text's selection and row size fields do to the rows a list has.
    void add_loaded_selection(int index);
    void select_loaded_index(int index);
    void apply_loaded_items_size();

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
