#pragma once
// table: cells in rows and columns under a strip of column headers, beside a strip of row
// headers, with grid lines between them and a selection of rows, columns or cells. Everything it
// shows is a child: the two header groups (each holding its header cells and its grid lines) and
// the body, which holds one row widget per row with that row's cells. The application shapes it
// through set_dimensions, the handles to its cells, headers and selection, and a few flags; the
// table rebuilds its geometry and its cells' states once, at its next drawing, after any of them
// changed. Selection, keys and dragging live in their own files (table_mouse, table_keys,
// table_drop).

#include <functional>
#include <map>
#include <tuple>

#include "kelm/gl/ui/velg/cell_handle.h"
#include "kelm/gl/ui/velg/slab_pool.h"
#include "kelm/gl/ui/velg/table_selection.h"
#include "kelm/gl/ui/velg/widget.h"

namespace kelm::velg {

class line;
class table_cell_base;
class table_header;

class table : public container {
public:
    // One body row: a widget holding the row's cells side by side, striped by its index, red
    // while selected and lighter under the pointer while the table selects rows.
    class table_row : public widget, public slab_allocated {
    public:
        explicit table_row(int row_index);

        int get_row_index() const { return row_index_; }
        // A row that moved takes its new index and the stripe that goes with it.
        void set_row_index(int row_index);
        const rgba& get_row_color() const { return row_color_; }
        bool is_selected() const { return selected_; }
        void set_selected(bool selected);
        bool highlights_on_hover() const { return highlight_on_hover_; }
        void set_highlight_on_hover(bool highlight) { highlight_on_hover_ = highlight; }
        // The body lays its rows out again only when this row's size changed: a new text in one
        // of ten thousand rows costs one row.
        void update_size() override { update_size_if_resized(); }

        void mouse_in(vec2i point) override;
        void mouse_out() override;

    private:
        // Red while selected, else the stripe of the index, ten times brighter.
        void update_colors();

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

    // Adds or deletes rows (with their headers and grid lines) and columns at the end; every row
    // then has one cell per column. The selection is kept as it is.
    void set_dimensions(unsigned rows, unsigned columns);
    int get_row_count() const { return row_headers_w_->get_item_count(); }
    int get_column_count() const { return column_headers_w_->get_item_count(); }
    // The cell at (row, column); (-1, c) is column header c and (r, -1) row header r. A cell that
    // does not exist gives a shared stand-in whose changes are lost. A change made through the
    // handle reaches the table when the handle goes.
    cell_handle<table_cell_base> get_cell(int row, int column);
    cell_handle<table_header> get_column_header(int index);
    cell_handle<table_header> get_row_header(int index);
    cell_handle<table_header> get_header(int index, bool is_column);
    cell_handle<table_selection> get_selection();
    void set_cell_factory(cell_factory factory) { cell_factory_ = std::move(factory); }

    // Lays the headers, grid lines and cells out from the header sizes, and gives rows and cells
    // their selection, drag and hover states. The drawing runs it while the table is dirty.
    void rebuild_cells();
    // Widens a column (or heightens a row) to its widest (tallest) cell text, then rebuilds.
    void auto_fit(unsigned index, bool column);
    // Every header back to unsorted.
    void reset_sort();

    int get_row_header_width() const { return row_header_width_; }
    int get_column_header_height() const { return column_header_height_; }
    // 0 hides that header strip; its headers still count the rows or columns.
    void set_row_header_width(int width);
    void set_column_header_height(int height);
    bool are_cells_draggable() const { return cells_draggable_; }
    void set_cells_draggable(bool draggable);
    bool are_headers_resizable() const { return resizable_headers_; }
    void set_resizable_headers(bool resizable);
    bool are_headers_sortable() const { return sortable_headers_; }
    void set_sortable_headers(bool sortable);
    bool are_rows_movable() const { return rows_movable_; }
    void set_rows_movable(bool movable) { rows_movable_ = movable; }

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
    int get_drop_row() const { return drop_row_; }

    // A cell's or header's pointer event, mapped through the action table to a selection
    // change; a double-click without modifiers tells the application, a drag start drags the
    // selection. Answers 0 after those two, else the event kind.
    int on_cell_mouse_event(cell_position cell, event_origin origin, event& e);
    // The text edit of a cell (kind 7) as the table's own event, naming the last selected cell.
    virtual void on_cell_event(event& e);
    // The selection as an event of that kind from the table: what is selected, their ids and
    // names, and the last cell.
    event make_selection_event(int kind) const;
    void send_selection_event(int kind);
    // Drags the selected rows, columns or cells out of the table.
    void begin_selection_drag();
    // Moves the selected rows before row `target` (after the last row for the row count), then
    // selects them where they landed and tells the application (kinds 14 and 13).
    void move_selected_rows(int target);
    // While rows are dragged over it: near the body's top or bottom edge the body scrolls.
    void auto_scroll_on_drag();
    // Brings a row into view when the body scrolls.
    void scroll_to_row(int row);

    // Up and Down move (Shift: extend) a row selection; Ctrl+A selects every row, column or
    // cell of the mode.
    bool key_event(int virtual_key, int& key_state) override;
    // The body fills the table beside and below the header strips.
    void layout_children() override;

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
    // Rebuilds while dirty, and scrolls the headers with the body, before the container drawing.
    void on_draw(vec2i position, float alpha) override;
    // One header group: the outer widget holding the header cells and the grid lines. Nothing
    // when the group exists.
    void create_header_widgets(bool is_column);
    void create_body_widget();
    // A drag of this table's own selected rows, which it may move.
    bool is_row_move(const drag_data& drag) const;

    // The pieces set_dimensions adds, and what they do when used.
    table_header* make_header_cell(int index, bool is_column);
    line* make_grid_line(int index, bool is_column);
    void sync_row_cells();
    void sort_by_header(int index, bool is_column);
    void on_grid_line_event(int index, bool is_column, event& e);
    void on_header_event(int index, bool is_column, event& e);

    // The parts by index; null when there is none.
    table_row* row_at(int row) const;
    table_cell_base* cell_at(int row, int column) const;
    table_header* header_at(int index, bool is_column) const;

    table_selection selection_;
    cell_factory cell_factory_;
    widget* column_header_strip_w_ = nullptr;
    widget* column_headers_w_ = nullptr;
    widget* column_lines_w_ = nullptr;
    widget* row_header_strip_w_ = nullptr;
    widget* row_headers_w_ = nullptr;
    widget* row_lines_w_ = nullptr;
    widget* body_w_ = nullptr;
    int row_header_width_ = 0;
    int column_header_height_ = 0;
    bool cells_dirty_ = true;
    bool cells_draggable_ = false;
    bool resizable_headers_ = false;
    bool sortable_headers_ = false;
    bool rows_movable_ = false;
    bool press_selection_empty_ = false;
    bool press_cell_selected_ = false;
    int drop_row_ = -1;

private:
    // Every header, and so every cell, is laid out again at the next rebuild.
    void mark_headers_for_rebuild();
    // The steps of rebuild_cells.
    void place_parts();
    void lay_out_headers(bool is_column);
    void update_body_row(int row);
    void wire_cell(table_cell_base& cell, cell_position at, event_origin origin);

    // The action table: (event kind, modifier code, cell selected, selection empty, button).
    using action_key = std::tuple<int, int, bool, bool, int>;
    void build_cell_actions();
    // Whether the pressed cell, row or column counts as selected.
    bool is_pressed_target_selected(cell_position cell, event_origin origin) const;
    std::vector<cell_position> target_cells(cell_position cell, event_origin origin) const;
    void select_only(cell_position cell, event_origin origin);
    void add_to_selection(cell_position cell, event_origin origin);
    void select_range(cell_position cell, bool keeping);
    void remove_from_selection(cell_position cell, event_origin origin);

    std::map<action_key, cell_handler> cell_actions_;
};

}  // namespace kelm::velg
