// How a table selects with the pointer: the events of its cells and headers go through a fixed
// action table to one of four selection actions (select only, add, select a range, remove), and
// every change is told to the application as the selection event. A press on a selected cell
// waits for the release, so that the press can start a drag of the selection instead.

#include "kelm/gl/ui/velg/table.h"
#include "kelm/gl/ui/velg/table_header.h"
#include "kelm/gl/ui/velg/velg_interface.h"

namespace kelm::velg {
namespace {

// Modifier codes of the action table.
constexpr int no_modifier = 0;
constexpr int ctrl = 1;
constexpr int shift = 2;
constexpr int ctrl_shift = 3;

// The skin images of a dragged selection: one cell, or more.
constexpr int skin_drag_one = 65;
constexpr int skin_drag_many = 66;

// The two codes add up without overlap: Ctrl gives 1, Shift 2, both 3, which is ctrl_shift. Other
// modifiers, such as Alt, do not change the code.
int modifier_code(const key_modifier_state& keys) {
    return (keys.control ? ctrl : 0) + (keys.shift ? shift : 0);
}

// Ids and names joined as an event or a drag carries them.
struct entry_list {
    // One id per entry, in the order added, while the names run together with a bar after each
    // one: "a" and "b" give "a|b|". A user that wants no closing bar has to take it off.
    std::vector<int> ids;
    std::string names;
    void add(int id, const std::string& name) {
        ids.push_back(id);
        names += name;
        names += '|';
    }
};

// A null cell, or one that is not a table_cell, gives the empty text. That text is static because
// the function returns a reference, which has to outlive the call.
const std::string& text_of(const table_cell_base* cell) {
    static const std::string none;
    const auto* text = dynamic_cast<const table_cell*>(cell);
    return text ? text->get_text() : none;
}

}  // namespace

// Fills the table that on_cell_mouse_event looks up. A key is the event kind, the modifier code,
// whether the pressed target was selected, whether the selection was empty, and the button. The
// handlers capture this, so they belong to this one table object.
void table::build_cell_actions() {
    const cell_handler only = [this](cell_position c, event_origin o, event&) { select_only(c, o); };
    const cell_handler add = [this](cell_position c, event_origin o, event&) { add_to_selection(c, o); };
    const cell_handler range = [this](cell_position c, event_origin, event&) { select_range(c, false); };
    const cell_handler range_keeping = [this](cell_position c, event_origin, event&) { select_range(c, true); };
    const cell_handler remove = [this](cell_position c, event_origin o, event&) { remove_from_selection(c, o); };
    const int press = event_kind::press;
    const int release = event_kind::release;
    const int left = mouse_button_left;
    // A combination without a row does nothing, and the gaps matter. A plain or Ctrl press on a
    // selected cell finds no row; its release does, and selects only that cell or removes it.
    // Shift presses act at once even on a selected cell, since they have a row for both states.
    cell_actions_ = {
        {{press, no_modifier, false, true, left}, only},
        {{press, ctrl, false, true, left}, only},
        {{press, shift, false, true, left}, range},
        {{press, ctrl_shift, false, true, left}, range},
        {{press, no_modifier, false, false, left}, only},
        {{press, ctrl, false, false, left}, add},
        {{press, shift, false, false, left}, range},
        {{press, ctrl_shift, false, false, left}, range_keeping},
        {{press, shift, true, false, left}, range},
        {{press, ctrl_shift, true, false, left}, range_keeping},
        {{release, no_modifier, true, false, left}, only},
        {{release, ctrl, true, false, left}, remove},
        {{press, no_modifier, false, true, mouse_button_right}, only},
        {{press, no_modifier, false, false, mouse_button_right}, only},
    };
}

// The action table is built on the first event. The return value is the event kind, or 0 for a
// double click and for the start of a drag.
int table::on_cell_mouse_event(cell_position cell, event_origin origin, event& e) {
    if (cell_actions_.empty()) build_cell_actions();
    const int modifiers = modifier_code(e.key_modifiers_state);
    const int kind = e.event_type;
    if (kind == event_kind::press) {
        // Both facts are taken at the press and kept for the release. Were they read again at the
        // release, a Ctrl press that has just added a cell would find it selected, and the release
        // would remove it at once.
        press_selection_empty_ = selection_.is_empty();
        press_cell_selected_ = is_pressed_target_selected(cell, origin);
    }
    // For a press or release, i_value is compared with the button of the key, so an event of
    // another button matches no row.
    const auto action = cell_actions_.find({kind, modifiers, press_cell_selected_, press_selection_empty_, e.i_value});
    if (action != cell_actions_.end()) action->second(cell, origin, e);
    if (kind == event_kind::double_click) {
        if (modifiers == no_modifier) send_selection_event(event_kind::double_click);
        return 0;
    }
    if (kind == event_kind::cell_drag_started) {
        begin_selection_drag();
        return 0;
    }
    return kind;
}

// Outside the cell modes the selection itself answers, by row or by column. In the cell modes a
// header is checked cell by cell, and one unselected cell is enough to make it count as
// unselected.
bool table::is_pressed_target_selected(cell_position cell, event_origin origin) const {
    if (!selects_cells(selection_.get_mode()) || origin == event_origin::cell) return selection_.is_selected(cell);
    // A header in the cell modes counts as selected when all its cells are.
    for (const cell_position target : target_cells(cell, origin))
        if (!selection_.contains_cell(target)) return false;
    return true;
}

// Turns what was hit into cells: a row origin gives all cells of the row, a column origin all
// cells of the column, a cell origin itself. With three columns, row 2 gives (2, 0), (2, 1), (2,
// 2). The order matters, because the last target added becomes the last cell.
std::vector<cell_position> table::target_cells(cell_position cell, event_origin origin) const {
    std::vector<cell_position> targets;
    if (origin == event_origin::row)
        for (int column = 0; column < get_column_count(); ++column) targets.push_back({cell.row, column});
    else if (origin == event_origin::column)
        for (int row = 0; row < get_row_count(); ++row) targets.push_back({row, cell.column});
    else
        targets.push_back(cell);
    return targets;
}

void table::select_only(cell_position cell, event_origin origin) {
    {
        cell_handle<table_selection> selection = get_selection();
        // Emptying first and adding afterwards replaces the old selection. In a single-entry mode
        // each added target drops the one before, so just the last target stays.
        selection->set_cells({});
        selection->add_cells(target_cells(cell, origin));
    }
    send_selection_event(event_kind::selection_changed);
}

void table::add_to_selection(cell_position cell, event_origin origin) {
    // The handle is a temporary that ends with this statement, before the event is built from the
    // selection.
    get_selection()->add_cells(target_cells(cell, origin));
    send_selection_event(event_kind::selection_changed);
}

// Selects the rectangle between the last cell and the clicked one, whichever corner each is. From
// anchor (1, 3) to a click on (3, 2) it takes rows 1 to 3 and columns 2 to 3, six cells. With
// keeping, the rectangle joins the earlier selection; otherwise it replaces it.
void table::select_range(cell_position cell, bool keeping) {
    {
        cell_handle<table_selection> selection = get_selection();
        // The anchor is copied before the selection changes, because adding cells moves the last
        // cell.
        const cell_position anchor = selection->get_last_cell();
        std::vector<cell_position> cells;
        for (int row = std::min(anchor.row, cell.row); row <= std::max(anchor.row, cell.row); ++row)
            for (int column = std::min(anchor.column, cell.column); column <= std::max(anchor.column, cell.column);
                 ++column)
                cells.push_back({row, column});
        if (keeping)
            selection->add_cells(cells);
        else
            selection->set_cells(cells);
        // The clicked cell is the anchor of the next range.
        selection->add_cell(cell);
    }
    send_selection_event(event_kind::selection_changed);
}

void table::remove_from_selection(cell_position cell, event_origin origin) {
    {
        cell_handle<table_selection> selection = get_selection();
        // In the row and column modes the first target already takes the whole row or column out,
        // and repeating it for the others changes nothing. The last cell ends as the last target
        // removed, so the event below reports a cell that is no longer selected.
        for (const cell_position target : target_cells(cell, origin)) selection->remove_cell(target);
    }
    send_selection_event(event_kind::selection_changed);
}

// Describes the selection as it is now: the lists hold everything selected, while the caller,
// a_data and b_data tell of the last cell. In the modes that select neither rows, columns nor
// cells, the lists stay empty.
event table::make_selection_event(int kind) const {
    event e;
    e.type = type_id::table;
    e.event_type = kind;
    e.id = id_;
    e.string_id = str_id_;
    const cell_position last = selection_.get_last_cell();
    const table_cell_base* last_cell = cell_at(last.row, last.column);
    e.event_name = text_of(last_cell);
    e.a_data = last.row;
    e.b_data = last.column;
    const int mode = selection_.get_mode();
    entry_list entries;
    if (selects_rows(mode) || selects_columns(mode)) {
        const bool rows = selects_rows(mode);
        e.l_value = rows ? selection_.get_selected_rows() : selection_.get_selected_columns();
        for (const int index : e.l_value) {
            // A missing header adds no id or name, though its index stays in l_value; the two
            // lists then differ in length.
            const table_header* header = header_at(index, !rows);
            if (header) entries.add(header->get_cell_id(), header->get_str_id());
        }
        const int last_index = rows ? last.row : last.column;
        if (const table_header* header = header_at(last_index, !rows)) {
            e.caller_id = header->get_cell_id();
            e.caller_string_id = header->get_str_id();
            // The string value differs by mode: a row gives its header's string id, a column its
            // header's text.
            e.s_value = rows ? header->get_str_id() : header->get_text();
        }
        e.i_value = last_index;
    } else if (selects_cells(mode)) {
        for (const cell_position cell : selection_.get_selected_cells()) {
            // Cells are flattened into pairs of row and column: (1, 2) and (1, 3) become 1, 2, 1,
            // 3, so l_value holds two numbers per cell.
            e.l_value.push_back(cell.row);
            e.l_value.push_back(cell.column);
            const table_cell_base* shown = cell_at(cell.row, cell.column);
            if (shown) entries.add(shown->get_cell_id(), text_of(shown));
        }
        if (last_cell) {
            e.caller_id = last_cell->get_cell_id();
            e.caller_string_id = last_cell->get_str_id();
        }
        // A cell has no single index, so -1 stands here; its row and column are in a_data and
        // b_data.
        e.i_value = -1;
        e.s_value = text_of(last_cell);
    }
    e.l_value_ids = std::move(entries.ids);
    e.s_data = std::move(entries.names);
    // Takes off the bar after the last name, "a|b|" becoming "a|b". The test is needed because
    // pop_back on an empty string is undefined.
    if (!e.s_data.empty()) e.s_data.pop_back();
    return e;
}

void table::send_selection_event(int kind) {
    send_event(make_selection_event(kind));
}

// Packs the selection for a drag much as make_selection_event does, with two differences: cells
// are named by their string ids instead of their texts, and the joined names keep their closing
// bar.
void table::begin_selection_drag() {
    drag_data drag;
    drag.type_id = id_;
    drag.type_name = str_id_;
    drag.source = this;
    const int mode = selection_.get_mode();
    const cell_position last = selection_.get_last_cell();
    entry_list entries;
    const auto add_header = [&](int index, bool is_column) {
        drag.indexes.push_back(index);
        if (const table_header* header = header_at(index, is_column))
            entries.add(header->get_cell_id(), header->get_str_id());
    };
    // Headers and cells share this base type, so one pointer serves all modes. It follows the last
    // cell, and when nothing is found there the drag carries invalid_id.
    const table_cell_base* named = nullptr;
    if (selects_cells(mode)) {
        for (const cell_position cell : selection_.get_selected_cells()) {
            drag.indexes.push_back(cell.row);
            drag.indexes.push_back(cell.column);
            if (const table_cell_base* shown = cell_at(cell.row, cell.column))
                entries.add(shown->get_cell_id(), shown->get_str_id());
        }
        named = cell_at(last.row, last.column);
    } else if (selects_columns(mode)) {
        for (const int column : selection_.get_selected_columns()) add_header(column, true);
        named = header_at(last.column, true);
    } else if (selects_rows(mode)) {
        for (const int row : selection_.get_selected_rows()) add_header(row, false);
        named = header_at(last.row, false);
    }
    drag.id = named ? named->get_cell_id() : invalid_id;
    drag.ids = std::move(entries.ids);
    drag.name = std::move(entries.names);
    // The count is of cells, not of rows or columns: one row recorded with three cells counts 3
    // and takes the image for many.
    drag.icon_skin_type = selection_.get_cell_count() < 2 ? skin_drag_one : skin_drag_many;
    velg_interface::instance().begin_drag(drag);
}

}  // namespace kelm::velg
