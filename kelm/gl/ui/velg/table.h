#pragma once
// table: cells in rows and columns under a strip of column headers, beside a strip of row
// headers, with grid lines between them and a selection of rows, columns or cells. Everything it
// shows is a child: the two header groups (each holding its header cells and its grid lines) and
// the body, which holds one row widget per row with that row's cells.

#include <functional>
#include <map>

#include "kelm/gl/ui/velg/table_selection.h"
#include "kelm/gl/ui/velg/widget.h"

namespace kelm::velg {

class table_cell_base;

class table : public container {
public:
    // One body row: a widget holding the row's cells side by side, striped by its index.
    class table_row : public widget {
    public:
        explicit table_row(int row_index);

        int get_row_index() const { return row_index_; }
        const rgba& get_row_color() const { return row_color_; }
        bool is_selected() const { return selected_; }
        bool highlights_on_hover() const { return highlight_on_hover_; }

    private:
        int row_index_;
        rgba row_color_{};
        bool highlight_on_hover_ = false;
        bool selected_ = false;
    };

    // Where a cell event comes from.
    enum class event_origin { cell = 0, row = 1, column = 2 };
    using cell_handler = std::function<void(cell_position, event_origin, event&)>;
    // Makes the cell of a new row or column.
    using cell_factory = std::function<table_cell_base*(cell_position)>;

    // Visible, no title bar, fixed, at (0, 0); builds the row-header group, the column-header
    // group and the body.
    table(const std::string& label, int id);

    int get_type() const override { return type_id::table; }

    // Where the body lies in the table as laid out (below the column headers, scrolled with the
    // table): the rows' positions count from there.
    vec2i get_body_offset() const;
    const table_selection& get_table_selection() const { return selection_; }
    widget* get_column_header_strip() const { return column_header_strip_w_; }
    widget* get_column_headers() const { return column_headers_w_; }
    widget* get_column_lines() const { return column_lines_w_; }
    widget* get_row_header_strip() const { return row_header_strip_w_; }
    widget* get_row_headers() const { return row_headers_w_; }
    widget* get_row_lines() const { return row_lines_w_; }
    widget* get_body() const { return body_w_; }
    bool are_cells_dirty() const { return cells_dirty_; }
    bool are_rows_movable() const { return rows_movable_; }
    int get_drop_row() const { return drop_row_; }

    // Selected rows of this table dragged over it (rows movable, rows selected) land before
    // drop_row_, the first visible row whose middle is at or below the pointer; every other drag
    // follows the item rule.
    bool accept_drop(const drag_data& drag, vec2i point) override;
    void drag_enter(const drag_data& drag, vec2i point) override;
    void drag_leave() override;
    void drop(const drag_data& drag, vec2i point) override;

    // The children, then, while rows of this table are dragged over it, a white line where they
    // would land: below the top of row drop_row_, or above the bottom of the last row.
    void container_draw_children(vec2i position, float alpha) override;

protected:
    // One header group: the outer widget holding the header cells and the grid lines. Nothing
    // when the group exists.
    void create_header_widgets(bool is_column);
    void create_body_widget();
    // A drag of this table's own selected rows, which it may move.
    bool is_row_move(const drag_data& drag) const;
    int get_row_count() const { return body_w_ ? body_w_->get_item_count() : 0; }

    table_selection selection_;
    cell_factory cell_factory_;
    widget* column_header_strip_w_ = nullptr;
    widget* column_headers_w_ = nullptr;
    widget* column_lines_w_ = nullptr;
    widget* row_header_strip_w_ = nullptr;
    widget* row_headers_w_ = nullptr;
    widget* row_lines_w_ = nullptr;
    widget* body_w_ = nullptr;
    bool cells_dirty_ = true;
    bool rows_movable_ = false;
    bool press_selection_empty_ = false;
    bool press_cell_selected_ = false;
    int drop_row_ = -1;
    std::map<int, cell_handler> cell_actions_;
};

}  // namespace kelm::velg
