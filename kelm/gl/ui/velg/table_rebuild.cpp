// How a table lays itself out again after a change: the header strips and grid lines from the
// header sizes, then every cell from its column's width and its row's height, with the states
// the selection mode, the selection and the flags give them.

#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/line.h"
#include "kelm/gl/ui/velg/part_cast.h"
#include "kelm/gl/ui/velg/table.h"
#include "kelm/gl/ui/velg/table_header.h"

namespace kelm::velg {
namespace {

// The grid lines: a 5-pixel band to grab, centred on the edge between two headers.
constexpr int grid_grab = 5;

// Works on any boolean property of a cell through its getter and setter. An unchanged value
// returns early, so that only a real change marks the cell for redraw.
void set_flag(table_cell_base& cell, bool value, bool (table_cell_base::*get)() const,
              void (table_cell_base::*set)(bool)) {
    if ((cell.*get)() == value) return;
    (cell.*set)(value);
    cell.set_needs_redraw(true);
}

}  // namespace

// The order carries the result: headers are laid out before the body because the cells take their
// sizes from them, and the headers' redraw marks are cleared after the body because
// update_body_row reads them to find the cells to resize.
void table::rebuild_cells() {
    // Each part locked here is unlocked once at the end. The table itself is locked first and
    // unlocked last.
    container* const locked[] = {this,           column_header_strip_w_, column_headers_w_, column_lines_w_,
                                 row_header_strip_w_, row_headers_w_,    row_lines_w_,      body_w_};
    for (container* part : locked) part->lock_size();
    place_parts();
    lay_out_headers(false);
    lay_out_headers(true);
    // The smaller of the two counts bounds the loop, so a row without a body item yet, or an item
    // past the row count, is passed over.
    for (int row = 0; row < std::min(get_row_count(), body_w_->get_item_count()); ++row) update_body_row(row);
    for (const bool is_column : {false, true})
        for (int index = 0; index < (is_column ? get_column_count() : get_row_count()); ++index)
            if (table_header* header = header_at(index, is_column)) header->set_needs_redraw(false);
    cells_dirty_ = false;
    selection_.set_modified(false);
    container* const unlocked[] = {column_lines_w_, column_headers_w_, column_header_strip_w_, row_lines_w_,
                                   row_headers_w_,  row_header_strip_w_, body_w_,             this};
    for (container* part : unlocked) part->unlock_size(true);
}

// A header width or height of 0 hides that strip and also moves the body to the table's edge,
// since the same numbers give the body's position.
void table::place_parts() {
    body_w_->set_position(row_header_width_, column_header_height_);
    for (widget* strip : {column_headers_w_, column_lines_w_, row_headers_w_, row_lines_w_}) strip->set_position(0, 0);
    row_header_strip_w_->set_position(0, column_header_height_);
    row_header_strip_w_->set_visible(row_header_width_ != 0);
    column_header_strip_w_->set_position(row_header_width_, 0);
    column_header_strip_w_->set_visible(column_header_height_ != 0);
}

// Places the headers of one direction end to end, with along as the running edge. Widths 80, 50
// (hidden) and 60 give positions 0, 80 and 80 and a final edge of 140: a hidden header takes no
// room.
void table::lay_out_headers(bool is_column) {
    const int mode = selection_.get_mode();
    const bool active = is_column ? selects_columns(mode) || selects_cells(mode) : selects_rows(mode) || selects_cells(mode);
    const widget& lines = is_column ? *column_lines_w_ : *row_lines_w_;
    int along = 0;
    for (int index = 0; index < (is_column ? get_column_count() : get_row_count()); ++index) {
        table_header* header = header_at(index, is_column);
        auto* grid = part_cast<line>(lines.get_item_at_index(index));
        if (!header) continue;
        // Size, sort button and line settings are renewed only for a header marked for redraw.
        // Positions are set for every header, since a change in one moves those after it.
        if (header->needs_redraw()) {
            header->set_sortable(sortable_headers_);
            header->update_sort_button();
            if (is_column)
                header->update_cell_bounds(header->get_width(), column_header_height_);
            else
                header->update_cell_bounds(row_header_width_, header->get_height());
            if (grid) {
                grid->set_visible(header->is_visible());
                grid->set_manipulable(resizable_headers_);
                grid->set_cursor_id(!resizable_headers_ ? cursor_arrow : is_column ? cursor_size_we : cursor_size_ns);
            }
        }
        header->set_position(is_column ? along : 0, is_column ? 0 : along);
        // A change here marks the header for redraw, and update_body_row then lays out the cells
        // of that row or column in the same pass.
        set_flag(*header, active, &table_cell_base::is_active, &table_cell_base::set_active);
        if (header->is_visible()) along += is_column ? header->get_width() : header->get_height();
        if (!grid) continue;
        if (is_column) {
            grid->set_size(grid_grab, column_header_height_ - 2);
            // With the edge at 80 the band covers pixels 77 to 81, so its middle is 79, the last
            // pixel of the header before it. Starting at 1 with a length 2 short leaves one pixel
            // free at both ends.
            grid->set_position(along - 3, 1);
        } else {
            grid->set_size(row_header_width_ - 2, grid_grab);
            grid->set_position(1, along - 3);
        }
    }
}

void table::update_body_row(int row) {
    table_row* cells = row_at(row);
    const table_header* row_header = header_at(row, false);
    if (!cells || !row_header) return;
    const int mode = selection_.get_mode();
    const bool by_rows = selects_rows(mode);
    // Column modes count as by cells because a column has no body widget of its own: its selection
    // shows on the cells. In the row modes the row shows it, and the cells stay inactive and
    // unselected.
    const bool by_cells = selects_cells(mode) || selects_columns(mode);
    cells->set_highlight_on_hover(by_rows);
    // Column 0 is only a filler, as the row modes look at the row alone.
    cells->set_selected(by_rows && selection_.is_selected({row, 0}));
    cells->set_draw_frame(!by_cells);
    // The origin makes a press on a body cell act on the whole row or column in those modes,
    // because target_cells expands it just as for a header.
    const event_origin origin = by_rows ? event_origin::row : selects_columns(mode) ? event_origin::column : event_origin::cell;
    bool resized = false;
    for (int column = 0; column < std::min(cells->get_item_count(), get_column_count()); ++column) {
        auto* cell = part_cast<table_cell_base, table_cell>(cells->get_item_at_index(column));
        const table_header* column_header = header_at(column, true);
        if (!cell || !column_header || !cell->is_visible()) continue;
        // A cell depends on its own state, its column's width and its row's height, so a mark on
        // any of the three lays it out again.
        if (cell->needs_redraw() || column_header->needs_redraw() || row_header->needs_redraw()) {
            cell->update_cell_bounds(column_header->get_width(), row_header->get_height());
            resized = true;
            set_flag(*cell, cells_draggable_, &table_cell_base::is_draggable, &table_cell_base::set_draggable);
            set_flag(*cell, by_cells, &table_cell_base::is_active, &table_cell_base::set_active);
            // Cleared last, because set_flag above may have raised the mark again.
            cell->set_needs_redraw(false);
        }
        cell->set_draw_frame(by_cells);
        const bool selected = selects_cells(mode) ? selection_.contains_cell({row, column})
                              : selects_columns(mode) ? selection_.is_selected({row, column})
                                                      : false;
        if (selected != cell->is_selected()) {
            cell->set_selected(selected);
            cell->update_cell_colors();
        }
        // Done outside the redraw test, so that a new mode or position rewires a cell even when
        // its size did not change. An equal wiring is left as it is by wire_cell.
        wire_cell(*cell, {row, column}, origin);
    }
    // A cell that took its size does not lay its row out: the row does it once for all of them.
    if (resized) cells->update_size();
}

void table::wire_cell(table_cell_base& cell, cell_position at, event_origin origin) {
    const table_cell_base::wiring wired{at.row, at.column, static_cast<int>(origin)};
    if (cell.get_wiring() == wired) return;
    cell.wire_to(this, wired);
}

}  // namespace kelm::velg
