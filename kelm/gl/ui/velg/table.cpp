/*
 * Builds the table's tree of child widgets and keeps it in step with its row and column counts,
 * header sizes and flags. The header cells are the record of those counts: set_dimensions adds or
 * deletes them first, then matches the body rows and their cells to them. Headers and grid lines
 * carry callbacks bound to their index, which bring clicks and drags back here to sort, resize or
 * select. Sorting and resizing then go out as events of the table. The size and flag setters here
 * lay nothing out themselves but raise cells_dirty_, while auto_fit rebuilds at once.
 */
#include "kelm/gl/ui/velg/table.h"

#include <algorithm>

#include "kelm/config_singleton.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/line.h"
#include "kelm/gl/ui/velg/part_cast.h"
#include "kelm/gl/ui/velg/table_header.h"
#include "kelm/gl/ui/velg/vertex_fill.h"

namespace kelm::velg {
namespace {

constexpr rgba grid_grey{0.2, 0.2, 0.2, 1.0};
// The feature switch that gives new cells the table's id.
constexpr int table_id_in_cells_setting = 48;

// An empty, untitled, fixed widget without margin or spacing.
widget* make_bare_widget() {
    auto* bare = new widget("", invalid_id, true, false, true, {0, 0});
    bare->lock_size();
    bare->set_margin(0);
    bare->set_spacing(0);
    bare->unlock_size(true);
    return bare;
}

// A strip of a header group: side by side, never scrolled.
widget* make_header_strip() {
    widget* strip = make_bare_widget();
    strip->lock_size();
    strip->set_layout_mode(layout_horizontal);
    strip->set_scroll_policy(scroll_never, scroll_never);
    strip->unlock_size(true);
    return strip;
}

// Deletes the last children of a container until `count` are left.
void trim_to(container& parent, int count) {
    while (parent.get_item_count() > count) parent.remove_item_at(parent.get_item_count() - 1, true);
}

// The stand-ins that handles give for what does not exist: made once, changed harmlessly.
table_cell& missing_cell() {
    // One object serves every table and lives until the program ends, so what one caller writes to
    // it is still there for the next.
    static table_cell stand_in(invalid_id);
    return stand_in;
}
// Its address also serves as a mark: sort_by_header compares against it to learn that a header
// does not exist.
table_header& missing_header() {
    static table_header stand_in(invalid_id);
    return stand_in;
}

}  // namespace

// All three parts must exist before any other call, because the row and column counts and the
// lookups by index read through the header and body pointers without a null check.
table::table(const std::string& label, int id)
    : container(label, id, true, false, true, {0, 0}) {
    set_margin(0);
    set_spacing(0);
    set_child_alignment(1, 0);
    set_scroll_policy(scroll_never, scroll_never);
    create_header_widgets(false);
    create_header_widgets(true);
    create_body_widget();
}

// The references name the member pointers of the chosen direction, so the assignments below fill
// in the table's own fields. The group is tested first, so a second call neither leaks nor
// replaces widgets.
void table::create_header_widgets(bool is_column) {
    widget*& group = is_column ? column_header_strip_w_ : row_header_strip_w_;
    if (group) return;
    widget*& headers = is_column ? column_headers_w_ : row_headers_w_;
    widget*& lines = is_column ? column_lines_w_ : row_lines_w_;
    group = make_bare_widget();
    headers = make_header_strip();
    headers->set_draw_frame(true);
    headers->set_colors(black, black);
    lines = make_header_strip();
    lines->set_accept_all_buttons(false);
    group->insert_item(headers);
    group->insert_item(lines);
    insert_item(group);
}

void table::create_body_widget() {
    if (body_w_) return;
    body_w_ = make_bare_widget();
    body_w_->set_child_alignment(1, 0);
    body_w_->set_draw_frame(true);
    body_w_->set_background_color({0, 0, 0, 0});
    insert_item(body_w_);
}

// Adds the body's scroll offset to its position: a body at (60, 24) with a scroll offset of (0,
// -100) gives (60, -76).
vec2i table::get_body_offset() const {
    if (!body_w_) return {};
    const vec2i at = body_w_->get_position();
    const vec2i scrolled = body_w_->get_scroll_offset();
    return {at.x + scrolled.x, at.y + scrolled.y};
}

// Going from 3 by 2 to 5 by 2 adds two row headers, two row lines and two empty rows, and
// sync_row_cells then fills only those rows. Parts come and go only at the end, so the index held
// in each header's and line's callbacks stays right for the parts that remain.
void table::set_dimensions(unsigned rows, unsigned columns) {
    // Capped before the cast, since an unsigned value above INT32_MAX would otherwise turn into a
    // negative count.
    const int row_count = static_cast<int>(std::min<unsigned>(rows, INT32_MAX));
    const int column_count = static_cast<int>(std::min<unsigned>(columns, INT32_MAX));
    if (row_count == get_row_count() && column_count == get_column_count()) return;
    container* const locked[] = {this, row_headers_w_, column_headers_w_, row_lines_w_, column_lines_w_, body_w_};
    // All six containers stay locked until headers, lines, rows and cells agree again; each lock
    // here has its unlock after sync_row_cells.
    for (container* part : locked) part->lock_size();
    for (const bool is_column : {false, true}) {
        widget& headers = is_column ? *column_headers_w_ : *row_headers_w_;
        widget& lines = is_column ? *column_lines_w_ : *row_lines_w_;
        const int wanted = is_column ? column_count : row_count;
        trim_to(headers, wanted);
        trim_to(lines, wanted);
        for (int index = headers.get_item_count(); index < wanted; ++index) {
            headers.insert_item(make_header_cell(index, is_column));
            lines.insert_item(make_grid_line(index, is_column));
        }
    }
    trim_to(*body_w_, row_count);
    for (int index = body_w_->get_item_count(); index < row_count; ++index) body_w_->insert_item(new table_row(index));
    // Must follow the header loop: it takes the number of columns from the column headers, which
    // hold the new count only now.
    sync_row_cells();
    for (container* part : locked) part->unlock_size(false);
    cells_dirty_ = true;
}

void table::sync_row_cells() {
    const int columns = get_column_count();
    // Read once for the whole pass. Cells that already exist keep the id they were made with.
    const bool table_id = config_singleton::instance().check_menu_id(table_id_in_cells_setting);
    const auto make_cell = [&](cell_position at) -> item* {
        // A factory takes precedence and sets up the cell itself, so the id switch affects only
        // the default cells.
        if (cell_factory_) return cell_factory_(at);
        return new table_cell(table_id ? id_ : invalid_id);
    };
    for (int row = 0; row < body_w_->get_item_count(); ++row) {
        // The plain cast relies on set_dimensions putting nothing but table_row widgets into the
        // body.
        auto* cells = static_cast<container*>(body_w_->get_item_at_index(row));
        // A row that already has the right number of cells is left alone, so growing the table
        // downwards does not call the factory again for old rows.
        if (cells->get_item_count() == columns) continue;
        cells->lock_size();
        trim_to(*cells, columns);
        for (int column = cells->get_item_count(); column < columns; ++column) cells->insert_item(make_cell({row, column}));
        cells->unlock_size(false);
    }
    cells_dirty_ = true;
}

// The callbacks keep a bare pointer to the table and a copy of the index, so a header must not
// outlive its table or move to another place in its strip.
table_header* table::make_header_cell(int index, bool is_column) {
    auto* header = new table_header(id_);
    header->set_draw_frame(true);
    header->set_needs_redraw(true);
    header->set_sort_callback([this, index, is_column] { sort_by_header(index, is_column); });
    header->set_callback([this, index, is_column](event& e) { on_header_event(index, is_column, e); });
    return header;
}

// Line number n belongs to header number n: dragging the line resizes that header, so both strips
// must keep the same length and order.
line* table::make_grid_line(int index, bool is_column) {
    auto* grid = new line(0, 0, 1.0f, is_column, invalid_id);
    grid->set_colors(grid_grey, grid_grey);
    grid->set_callback([this, index, is_column](event& e) { on_grid_line_event(index, is_column, e); });
    return grid;
}

table::table_row* table::row_at(int row) const {
    return part_cast<table_row>(body_w_->get_item_at_index(row));
}

table_cell_base* table::cell_at(int row, int column) const {
    const table_row* cells = row_at(row);
    return cells ? part_cast<table_cell_base, table_cell>(cells->get_item_at_index(column)) : nullptr;
}

table_header* table::header_at(int index, bool is_column) const {
    const widget* headers = is_column ? column_headers_w_ : row_headers_w_;
    return part_cast<table_header>(headers->get_item_at_index(index));
}

cell_handle<table_cell_base> table::get_cell(int row, int column) {
    table_cell_base* found = nullptr;
    if (row == -1 && column >= 0)
        found = header_at(column, true);
    else if (column == -1 && row >= 0)
        found = header_at(row, false);
    else
        found = cell_at(row, column);
    if (!found) return {&missing_cell(), nullptr};
    // The callback can only raise the flag. A cell that needs no redraw must not cancel a rebuild
    // that an earlier change asked for.
    return {found, [this](table_cell_base& cell) { cells_dirty_ = cells_dirty_ || cell.needs_redraw(); }};
}

cell_handle<table_header> table::get_header(int index, bool is_column) {
    table_header* found = header_at(index, is_column);
    if (!found) return {&missing_header(), nullptr};
    return {found, [this](table_header& header) { cells_dirty_ = cells_dirty_ || header.needs_redraw(); }};
}

cell_handle<table_header> table::get_column_header(int index) {
    return get_header(index, true);
}

cell_handle<table_header> table::get_row_header(int index) {
    return get_header(index, false);
}

cell_handle<table_selection> table::get_selection() {
    return {&selection_, [this](table_selection& selection) { cells_dirty_ = cells_dirty_ || selection.is_modified(); }};
}

void table::reset_sort() {
    for (const bool is_column : {false, true}) {
        const widget* headers = is_column ? column_headers_w_ : row_headers_w_;
        for (int index = 0; index < headers->get_item_count(); ++index) {
            table_header* header = header_at(index, is_column);
            if (!header) continue;
            header->set_sort_state(0);
            header->set_needs_redraw(true);
        }
    }
}

// Repeated clicks on one header alternate its state: 0 becomes 1, 1 becomes 2 and 2 becomes 1. Any
// other header drops back to 0, so at most one header is sorted across both directions.
void table::sort_by_header(int index, bool is_column) {
    int state = 0;
    std::string text;
    {
        // The handle lives in its own block so that its change has reached the table before the
        // event goes out and a listener runs.
        cell_handle<table_header> header = get_header(index, is_column);
        if (header.get() != &missing_header()) {
            // Taken before reset_sort, which sets this header to 0 as well; read afterwards, the
            // state would always come out as 1.
            const int before = header->get_sort_state();
            reset_sort();
            state = before == 1 ? 2 : 1;
            header->set_sort_state(state);
            header->set_needs_redraw(true);
            text = header->get_text();
        }
    }
    event sorted(type_id::table, id_);
    sorted.event_type = event_kind::table_sort;
    sorted.i_value = index;
    // True for state 1, false for state 2 and also when the header was not found.
    sorted.b_value = state == 1;
    sorted.s_value = text;
    send_event(std::move(sorted));
}

void table::on_grid_line_event(int index, bool is_column, event& e) {
    if (e.event_type == event_kind::double_click) {
        auto_fit(static_cast<unsigned>(index), is_column);
        return;
    }
    if (e.event_type != event_kind::line_dragged) return;
    int size = 0;
    std::string text;
    if (table_header* header = header_at(index, is_column)) {
        const double before = is_column ? header->get_width() : header->get_height();
        // Columns follow the horizontal offset and rows the vertical one. A width of 80 dragged by
        // 15 becomes 95, and dragged by -100 it stops at 0.
        size = std::max(0, static_cast<int>(before + (is_column ? e.a_data : e.b_data)));
        if (is_column)
            header->set_width(size);
        else
            header->set_height(size);
        header->set_needs_redraw(true);
        // Read back so that the event reports the size the header really has, not the one that was
        // asked for.
        size = is_column ? header->get_width() : header->get_height();
        text = header->get_text();
    }
    event resized(type_id::table, id_);
    resized.event_type = event_kind::resized;
    resized.i_value = index;
    resized.d_value = size;
    resized.b_value = is_column;
    resized.s_value = text;
    send_event(std::move(resized));
    cells_dirty_ = true;
}

// In a cell mode both kinds of header react; otherwise only those of the direction the mode
// selects. The header is passed on with -1 as its missing coordinate, the same form get_cell
// takes.
void table::on_header_event(int index, bool is_column, event& e) {
    const int mode = selection_.get_mode();
    const bool reacts = is_column ? selects_columns(mode) || selects_cells(mode) : selects_rows(mode) || selects_cells(mode);
    if (!reacts) return;
    if (is_column)
        on_cell_mouse_event({-1, index}, event_origin::column, e);
    else
        on_cell_mouse_event({index, -1}, event_origin::row, e);
}

void table::on_cell_event(event& e) {
    if (e.event_type != event_kind::text_changed) return;
    // A fresh event is filled in rather than the cell's passed on, so it carries the table's id
    // and only the fields copied here.
    event edited;
    edited.type = e.type;
    edited.event_type = e.event_type;
    edited.id = id_;
    edited.string_id = e.string_id;
    edited.a_data = selection_.get_last_cell().row;
    edited.b_data = selection_.get_last_cell().column;
    edited.s_value = e.s_value;
    edited.s_data = e.s_data;
    send_event(std::move(edited));
}

// Only grows. In a column 80 wide whose texts need 70, 95 and 120, the header becomes 120 wide; if
// no text needs more than 80, it keeps its width.
void table::auto_fit(unsigned index, bool column) {
    const int at = static_cast<int>(std::min<unsigned>(index, INT32_MAX));
    table_header* header = header_at(at, column);
    if (header) {
        int needed_most = 0;
        const int count = column ? get_row_count() : get_column_count();
        for (int other = 0; other < count; ++other) {
            // Cells from a factory that are not table_cell objects, and positions without a cell,
            // give null here and do not count.
            const auto* cell = dynamic_cast<const table_cell*>(column ? cell_at(other, at) : cell_at(at, other));
            if (!cell) continue;
            const label& text = *cell->get_cell_label();
            const backend& metrics = get_backend();
            // Text 70 wide in a container at x = 5 needs 70 + 8 + 5 = 83. For a row the height
            // comes from the font alone: 14 + 4 + 3 = 21 with the container at y = 3.
            const int needed = column ? metrics.text_width(text.get_label(), text.get_font()) + 2 * 4 +
                                            cell->get_item_container()->get_position().x
                                      : metrics.text_height(text.get_font()) + 2 * 2 +
                                            cell->get_item_container()->get_position().y;
            const int current = column ? cell->get_width() : cell->get_height();
            if (current < needed) needed_most = std::max(needed_most, needed);
        }
        // Still zero when every cell already fits its text.
        if (needed_most > 0) {
            if (column)
                header->set_width(needed_most);
            else
                header->set_height(needed_most);
            header->set_needs_redraw(true);
        }
    }
    rebuild_cells();
}

void table::set_row_header_width(int width) {
    row_header_width_ = std::max(0, width);
    cells_dirty_ = true;
}

void table::set_column_header_height(int height) {
    column_header_height_ = std::max(0, height);
    cells_dirty_ = true;
}

// Raising cells_dirty_ alone would not be enough: the headers are marked too, so that existing
// cells are gone through again and take up the new flag.
void table::set_cells_draggable(bool draggable) {
    cells_draggable_ = draggable;
    mark_headers_for_rebuild();
}

// A header to lay out again takes its row's or column's cells with it.
void table::mark_headers_for_rebuild() {
    for (const bool is_column : {false, true})
        for (int index = 0; index < (is_column ? get_column_count() : get_row_count()); ++index)
            if (table_header* header = header_at(index, is_column)) header->set_needs_redraw(true);
    cells_dirty_ = true;
}

void table::set_resizable_headers(bool resizable) {
    resizable_headers_ = resizable;
    mark_headers_for_rebuild();
}

void table::set_sortable_headers(bool sortable) {
    sortable_headers_ = sortable;
    mark_headers_for_rebuild();
}

// The body gets what the headers leave: a table of 400 by 300 with a row header width of 60 and a
// column header height of 24 leaves 340 by 276. A table smaller than its headers leaves 0, never a
// negative size.
void table::layout_children() {
    if (body_w_) {
        body_w_->lock_size();
        const vec2i headers{row_header_width_, column_header_height_};
        const auto less_headers = [&](vec2i size) {
            return vec2i{std::max(0, size.x - headers.x), std::max(0, size.y - headers.y)};
        };
        if (auto_size_) {
            // With automatic size only the minimum width follows the table; the body keeps its own
            // minimum height.
            body_w_->set_min_size(less_headers(min_size_).x, body_w_->get_min_size().y);
            body_w_->set_max_size_from_vector(less_headers(max_size_));
        } else {
            // Equal minimum and maximum pin the body to exactly the space that is left.
            body_w_->set_min_size_from_vector(less_headers(size_));
            body_w_->set_max_size_from_vector(less_headers(size_));
        }
        body_w_->unlock_size(true);
    }
    // Runs last so that the container's layout finds the body's new limits already set.
    container::layout_children();
}

}  // namespace kelm::velg
