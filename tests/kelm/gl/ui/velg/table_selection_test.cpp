// A table's selection: the selection record itself, the action table that maps the pointer
// events of cells and headers to selection changes, the keys, the selection event, the drag of
// the selection and the moves of selected rows.

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "kelm/gl/ui/velg/slider.h"
#include "kelm/platform/window_messages.h"
#include "tests/kelm/gl/ui/velg/table_fixture.h"

namespace kelm::velg::test {
namespace {

using cells = std::vector<cell_position>;

// Checks how pointer and key events turn into a table's selection, and how that selection is
// reported, dragged and moved. Most tests shape a table in one selection mode, feed cell events
// straight to on_cell_mouse_event through press, release and click, and compare the selected cells
// or rows; others go through the cells' own mouse_event to cover the path from cell to table.
// Reports are queued, so process_events must run before the caught events are read. The last cell
// of the selection is shared by much of this: it is the anchor of a shift range and the cell that
// events name.
class table_selection_test : public table_fixture {
protected:
    // A cell event as the cell sends it, with the modifiers held.
    event cell_event(int kind, int button = mouse_button_left, key_modifier_state keys = {}) {
        // The button travels in i_value, which is where the table looks for it in a pointer event.
        event e;
        e.event_type = kind;
        e.i_value = button;
        e.key_modifiers_state = keys;
        return e;
    }
    // Returns the table's answer, which tells what it did with the press; a press on a selected
    // cell is answered with the press kind itself.
    int press(cell_position cell, key_modifier_state keys = {}, int button = mouse_button_left,
              table::event_origin origin = table::event_origin::cell) {
        event e = cell_event(event_kind::press, button, keys);
        return subject_->on_cell_mouse_event(cell, origin, e);
    }
    // Goes with an earlier press on the same cell, since the table decides about a release by what
    // it found at the press.
    void release(cell_position cell, key_modifier_state keys = {}) {
        event e = cell_event(event_kind::release, mouse_button_left, keys);
        subject_->on_cell_mouse_event(cell, table::event_origin::cell, e);
    }
    // Both halves name the same cell and origin. No events are processed here, so a caller that
    // reads reports has to do that first.
    void click(cell_position cell, key_modifier_state keys = {}, table::event_origin origin = table::event_origin::cell) {
        press(cell, keys, mouse_button_left, origin);
        event e = cell_event(event_kind::release, mouse_button_left, keys);
        subject_->on_cell_mouse_event(cell, origin, e);
    }
    cells selected() const { return subject_->get_table_selection().get_selected_cells(); }
    std::vector<int> selected_rows() const { return subject_->get_table_selection().get_selected_rows(); }
    // Delivers what is queued, counts the selection reports and then drops the caught events of
    // every kind, so each call counts from the one before.
    size_t selection_events() {
        ui().process_events();
        const size_t count = caught(event_kind::selection_changed).size();
        events_.clear();
        return count;
    }
    // The table reads the modifiers from the metrics object, not from the key event. They are set
    // for this one call and taken back, or they would leak into later clicks and keys.
    int key(int virtual_key, key_modifier_state keys = {}) {
        metrics_->set_modifier_keys(keys);
        int state = key_state_pressed;
        const bool handled = subject_->key_event(virtual_key, state);
        metrics_->set_modifier_keys({});
        return handled;
    }

    static constexpr key_modifier_state ctrl{.control = true};
    static constexpr key_modifier_state shift{.shift = true};
    static constexpr key_modifier_state ctrl_shift{.control = true, .shift = true};
};

// Uses the record alone, without a table, so rows such as 9 need not exist. The mode decides
// whether a stored cell stands for its row, its column or itself.
TEST_F(table_selection_test, the_record_keeps_rows_columns_or_cells_by_its_mode) {
    table_selection rows;
    rows.set_mode(2);
    rows.add_cells({{1, 0}, {1, 1}, {3, 0}});
    // Cell (1, 7) was never added, but row 1 was touched by two cells and counts as a whole.
    EXPECT_TRUE(rows.is_selected({1, 7}));
    EXPECT_EQ(rows.get_selected_rows(), (std::vector<int>{1, 3}));
    EXPECT_EQ(rows.get_selected_columns(), (std::vector<int>{0, 1}));
    // Any cell of the row will do: (1, 5) is not stored, yet (1, 0) and (1, 1) both go.
    rows.remove_cell({1, 5});
    EXPECT_EQ(rows.get_selected_cells(), (cells{{3, 0}}));
    // Column 1 was held by row 1 only, so its entry must disappear and not stay behind as an empty
    // one.
    EXPECT_EQ(rows.get_rows_by_column().count(1), 0u);
    // A removal moves the anchor too, here to a cell that is not selected any more.
    EXPECT_EQ(rows.get_last_cell(), (cell_position{1, 5}));

    table_selection columns;
    columns.set_mode(4);
    columns.add_cells({{0, 2}, {5, 2}, {0, 3}});
    EXPECT_TRUE(columns.is_selected({9, 2}));
    // Takes (5, 2) along with (0, 2), the same rule as for rows turned by a quarter.
    columns.remove_cell({0, 2});
    EXPECT_EQ(columns.get_selected_cells(), (cells{{0, 3}}));

    table_selection cell_mode;
    cell_mode.set_mode(6);
    cell_mode.add_cells({{0, 0}, {0, 1}});
    // In cell mode a neighbour in the same row does not count.
    EXPECT_FALSE(cell_mode.is_selected({0, 2}));
    cell_mode.remove_cell({0, 0});
    EXPECT_EQ(cell_mode.get_selected_cells(), (cells{{0, 1}}));
    // Adding cells has set the flag, so it is lowered first to show that set_cells raises it by
    // itself.
    cell_mode.set_modified(false);
    cell_mode.set_cells({{2, 2}});
    EXPECT_TRUE(cell_mode.is_modified());
    EXPECT_EQ(cell_mode.get_last_cell(), (cell_position{2, 2}));
    cell_mode.clear();
    EXPECT_TRUE(cell_mode.is_empty());
    // An empty record answers (0, 0), which is also a real cell; ask is_empty before trusting the
    // anchor.
    EXPECT_EQ(cell_mode.get_last_cell(), (cell_position{0, 0}));

    // Modes 0 and 7 select nothing: the cell is stored and contains_cell finds it, but is_selected
    // denies it.
    for (int nothing : {0, 7}) {
        table_selection none;
        none.set_mode(nothing);
        none.add_cell({1, 1});
        EXPECT_FALSE(none.is_selected({1, 1})) << nothing;
        EXPECT_TRUE(none.contains_cell({1, 1}));
    }
}

// Every key of the action table, and one outside it, in the multiple-cell mode on a 3 x 3
// table. "Not empty" starts from (2, 2) and the anchor (1, 1) selected; "selected" adds the
// clicked cell (0, 0) to them. The range from the anchor (1, 1) to (0, 0) is a 2 x 2 block.
TEST_F(table_selection_test, every_key_of_the_action_table_runs_its_action) {
    // Rows 0 to 1 by columns 0 to 1, listed row by row, the order in which the table returns its
    // selected cells.
    const cells block{{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    // With ctrl and shift the range is added, so (2, 2) outside it survives; with shift alone it
    // is dropped.
    const cells block_and_corner{{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 2}};
    struct action_case {
        const char* name;
        // 1 is a press and 2 a release, the values of event_kind.
        int kind;
        key_modifier_state keys;
        // Whether the clicked cell (0, 0) is part of the selection before the event.
        bool selected;
        // Whether the selection starts with nothing in it, in which case no anchor exists and even
        // shift selects just the clicked cell.
        bool empty;
        // 0 is the left button, 1 the middle one and 2 the right one.
        int button;
        cells expected;  // after the event
        // Selection reports expected from the event, after those of the set-up have been ruled
        // out.
        size_t events;
    };
    const action_case cases[] = {
        {"press", 1, {}, false, true, 0, {{0, 0}}, 1},
        {"ctrl press", 1, ctrl, false, true, 0, {{0, 0}}, 1},
        {"shift press", 1, shift, false, true, 0, {{0, 0}}, 1},
        {"ctrl shift press", 1, ctrl_shift, false, true, 0, {{0, 0}}, 1},
        {"press beside", 1, {}, false, false, 0, {{0, 0}}, 1},
        {"ctrl press beside", 1, ctrl, false, false, 0, {{0, 0}, {1, 1}, {2, 2}}, 1},
        {"shift press beside", 1, shift, false, false, 0, block, 1},
        {"ctrl shift press beside", 1, ctrl_shift, false, false, 0, block_and_corner, 1},
        {"shift press on", 1, shift, true, false, 0, block, 1},
        {"ctrl shift press on", 1, ctrl_shift, true, false, 0, block_and_corner, 1},
        {"release on", 2, {}, true, false, 0, {{0, 0}}, 1},
        {"ctrl release on", 2, ctrl, true, false, 0, {{1, 1}, {2, 2}}, 1},
        {"right press", 1, {}, false, true, 2, {{0, 0}}, 1},
        {"right press beside", 1, {}, false, false, 2, {{0, 0}}, 1},
        // Outside the table: a middle press changes nothing and says nothing.
        {"middle press beside", 1, {}, false, false, 1, {{1, 1}, {2, 2}}, 0},
    };
    shape(3, 3, 6);
    for (const action_case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The handle lives only inside this block and is gone before the event is sent.
            auto selection = subject_->get_selection();
            selection->clear();
            // The order matters: the cell given last becomes the anchor, so (1, 1) has to follow
            // (2, 2).
            if (!c.empty) selection->add_cells({{2, 2}, {1, 1}});
            // Replaces the cells with all three and again puts (1, 1) last, so that the anchor is
            // not the clicked cell.
            if (c.selected) selection->set_cells({{2, 2}, {0, 0}, {1, 1}});
        }
        if (c.kind == event_kind::release) {
            // The release is judged by the state at its press, which does nothing here.
            EXPECT_EQ(press({0, 0}, c.keys), event_kind::press);
            // Neither the set-up nor the press may report a change; otherwise the count after the
            // release would be wrong.
            EXPECT_EQ(selection_events(), 0u);
            release({0, 0}, c.keys);
        } else {
            press({0, 0}, c.keys, c.button);
        }
        EXPECT_EQ(selected(), c.expected);
        EXPECT_EQ(selection_events(), c.events);
    }
}

// The anchor is the last clicked cell, not the first one of the range. After 3 to 7 it is row 7,
// so a shift click on 9 gives 7 to 9 and lets 3 to 6 go.
TEST_F(table_selection_test, a_shift_click_selects_rows_from_the_anchor_and_moves_it) {
    shape(10, 2, 2);
    click({3, 0});
    click({7, 1}, shift);
    EXPECT_EQ(selected_rows(), (std::vector<int>{3, 4, 5, 6, 7}));
    EXPECT_EQ(subject_->get_table_selection().get_last_cell(), (cell_position{7, 1}));
    click({9, 0}, shift);
    EXPECT_EQ(selected_rows(), (std::vector<int>{7, 8, 9}));
}

TEST_F(table_selection_test, single_cell_mode_replaces_even_on_ctrl_and_says_so_once) {
    shape(3, 3, 5);
    press({0, 0});
    EXPECT_EQ(selection_events(), 1u);
    // In a mode for several cells ctrl would add (2, 1) to (0, 0); mode 5 holds one cell at most,
    // so the old one is replaced and a single change is reported.
    press({2, 1}, ctrl);
    EXPECT_EQ(selected(), (cells{{2, 1}}));
    EXPECT_EQ(selection_events(), 1u);
}

TEST_F(table_selection_test, a_press_on_a_selected_cell_waits_for_the_release_and_a_right_press_keeps_it) {
    shape(3, 3, 6);
    subject_->get_selection()->add_cells({{0, 0}, {1, 1}});
    // A right press on a selected cell leaves all of them selected, so a command can apply to the
    // whole selection.
    press({1, 1}, {}, mouse_button_right);
    EXPECT_EQ(selected(), (cells{{0, 0}, {1, 1}}));
    // The left press changes nothing yet; only the release reduces the selection to the clicked
    // cell.
    press({1, 1});
    EXPECT_EQ(selected(), (cells{{0, 0}, {1, 1}}));
    release({1, 1});
    EXPECT_EQ(selected(), (cells{{1, 1}}));
    // Beside the selection a right press acts like a plain left one and replaces it.
    press({2, 2}, {}, mouse_button_right);
    EXPECT_EQ(selected(), (cells{{2, 2}}));
}

TEST_F(table_selection_test, a_double_click_tells_the_application_only_without_modifiers) {
    shape(2, 2, 2);
    for (const auto& [keys, sent] : {std::pair{key_modifier_state{}, 1u}, std::pair{shift, 0u}}) {
        event e = cell_event(event_kind::double_click, mouse_button_left, keys);
        // The table's answer is 0 in both cases; only the report to the application depends on the
        // modifiers.
        EXPECT_EQ(subject_->on_cell_mouse_event({1, 0}, table::event_origin::row, e), 0);
        ui().process_events();
        EXPECT_EQ(caught(event_kind::double_click).size(), sent);
        events_.clear();
    }
}

TEST_F(table_selection_test, headers_select_their_row_or_column_only_in_the_modes_that_use_them) {
    shape(3, 3, 2);
    widget* column_headers = subject_->get_column_headers();
    widget* row_headers = subject_->get_row_headers();
    mouse_info left;
    left.action = mouse_press;
    // Mode 2 selects rows, so a press on a column header is ignored, while the same press on a row
    // header selects row 2.
    static_cast<table_header*>(column_headers->get_item_at_index(1))->mouse_event(left);
    ui().process_events();
    EXPECT_TRUE(selected().empty());
    static_cast<table_header*>(row_headers->get_item_at_index(2))->mouse_event(left);
    ui().process_events();
    EXPECT_EQ(selected_rows(), std::vector<int>{2});

    subject_->get_selection()->set_mode(6);
    subject_->get_selection()->clear();
    // Cell mode uses both kinds of header: column 1 of the 3 x 3 table becomes its three cells.
    static_cast<table_header*>(column_headers->get_item_at_index(1))->mouse_event(left);
    ui().process_events();
    EXPECT_EQ(selected(), (cells{{0, 1}, {1, 1}, {2, 1}}));
    // The whole column counts as selected: a ctrl release on its header removes it.
    subject_->get_selection()->add_cell({0, 0});
    // A column header has no row, so the position carries -1 there and the origin tells the table
    // which half to use.
    event pressed = cell_event(event_kind::press, mouse_button_left, ctrl);
    subject_->on_cell_mouse_event({-1, 1}, table::event_origin::column, pressed);
    event released = cell_event(event_kind::release, mouse_button_left, ctrl);
    // Removes the three cells of column 1 and keeps (0, 0), which was added so that something
    // remains to compare.
    subject_->on_cell_mouse_event({-1, 1}, table::event_origin::column, released);
    EXPECT_EQ(selected(), (cells{{0, 0}}));
}

TEST_F(table_selection_test, cells_send_their_pointer_events_and_a_drag_start_past_two_pixels) {
    shape(2, 2, 2);
    subject_->set_cells_draggable(true);
    // Draggable is set on the table, and the rebuild comes before the cell is fetched and given
    // its callback, because rebuilding gives the cells the table's own callback.
    subject_->rebuild_cells();
    table_cell_base* cell = subject_->get_cell(0, 1).get();
    std::vector<event> heard;
    cell->set_callback([&](event& e) { heard.push_back(e); });
    mouse_info info;
    info.action = mouse_press;
    info.button = mouse_button_right;
    EXPECT_TRUE(cell->mouse_event(info));
    info.action = mouse_drag_move;
    // Two pixels on both axes are still within the limit, so the move is reported but no drag
    // starts.
    info.position = {2, 2};
    EXPECT_TRUE(cell->mouse_event(info));
    // The third pixel on one axis crosses the limit: this move sends kind 4 and then 34.
    info.position = {3, 0};
    EXPECT_TRUE(cell->mouse_event(info));
    info.action = mouse_wheel_forward;
    // The cell does not take the wheel, so its parents can use it to scroll; no event is queued
    // for it.
    EXPECT_FALSE(cell->mouse_event(info));
    ui().process_events();
    std::vector<int> kinds;
    for (const event& e : heard) kinds.push_back(e.event_type);
    EXPECT_EQ(kinds, (std::vector<int>{1, 4, 4, 34}));
    EXPECT_EQ(heard[0].i_value, mouse_button_right);
}

TEST_F(table_selection_test, a_cell_reports_its_pointer_to_the_table_from_where_it_stands_now) {
    // Sized before shape so that the cell exists and can be given a callback; shape asks for the
    // same size and then rebuilds, after which that callback must be gone.
    subject_->set_dimensions(3, 2);
    subject_->get_cell(2, 1)->set_callback([](event&) { FAIL() << "the cell kept its own callback"; });
    shape(3, 2, table_selection_rows);
    table_cell_base* cell = subject_->get_cell(2, 1).get();
    // Goes through the cell's own mouse_event, so the position reported is the one the table has
    // given the cell, not one named by the test.
    const auto click_cell = [&] {
        mouse_info info;
        info.button = mouse_button_left;
        for (const int action : {mouse_press, mouse_release}) {
            info.action = action;
            cell->mouse_event(info);
        }
        ui().process_events();
    };
    click_cell();
    EXPECT_EQ(selected_rows(), std::vector<int>{2});
    // The row moves with its cells: the same cell now answers for row 0.
    subject_->move_selected_rows(0);
    subject_->rebuild_cells();
    // The same object has moved from row 2 to row 0, so a position remembered from its creation
    // would be wrong now.
    ASSERT_EQ(subject_->get_cell(0, 1).get(), cell);
    // A move takes the selection along, so row 0 is selected already; without the clearing the
    // last check would pass even if the click did nothing.
    subject_->get_selection()->clear();
    click_cell();
    EXPECT_EQ(selected_rows(), std::vector<int>{0});
}

TEST_F(table_selection_test, the_selection_event_names_the_rows_columns_or_cells) {
    shape(3, 2, 1);
    // A click from the row header selects row 1, and shape gave that row the id 100 + 1 and the
    // name "row1", which the event must carry.
    click({1, 0}, {}, table::event_origin::row);
    ui().process_events();
    std::vector<event> changed = caught(event_kind::selection_changed);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].type, type_id::table);
    EXPECT_EQ(changed[0].id, 5);
    EXPECT_EQ(changed[0].l_value, std::vector<int>{1});
    EXPECT_EQ(changed[0].l_value_ids, std::vector<int>{101});
    EXPECT_EQ(changed[0].s_data, "row1");
    EXPECT_EQ(changed[0].s_value, "row1");
    EXPECT_EQ(changed[0].caller_id, 101);
    EXPECT_EQ(changed[0].i_value, 1);
    EXPECT_EQ(changed[0].a_data, 1);
    // Two columns, so the last cell of row 1 is in column 1, although the click named column 0.
    EXPECT_EQ(changed[0].b_data, 1);  // the row's last cell

    subject_->get_selection()->set_mode(6);
    subject_->get_selection()->set_cells({{0, 1}, {2, 0}});
    // Builds the event without sending it, so the fields can be checked with no queue in between.
    const event cells_event = subject_->make_selection_event(event_kind::selection_changed);
    // Cells are written as pairs of row and column: (0, 1) and (2, 0) become 0, 1, 2, 0.
    EXPECT_EQ(cells_event.l_value, (std::vector<int>{0, 1, 2, 0}));
    EXPECT_EQ(cells_event.s_data, "r0c1|r2c0");
    // The lists name every cell, while the single fields name the last one only.
    EXPECT_EQ(cells_event.s_value, "r2c0");
    EXPECT_EQ(cells_event.event_name, "r2c0");
    // A single index cannot name a cell, so i_value is -1; with rows or columns it is the index.
    EXPECT_EQ(cells_event.i_value, -1);

    subject_->get_selection()->set_mode(4);
    subject_->get_column_header(1)->set_label("Size");
    subject_->get_selection()->set_cells({{0, 1}});
    const event columns_event = subject_->make_selection_event(event_kind::selection_changed);
    EXPECT_EQ(columns_event.l_value, std::vector<int>{1});
    // Columns are named by the label of their header, rows by the string id of theirs.
    EXPECT_EQ(columns_event.s_value, "Size");
    EXPECT_EQ(columns_event.i_value, 1);
}

TEST_F(table_selection_test, a_cell_text_edit_becomes_a_table_event_naming_the_last_cell) {
    shape(2, 2, 6);
    // The table event takes its position from the selection's last cell, not from the label, so
    // the edited cell has to be that one.
    subject_->get_selection()->add_cell({1, 0});
    label* text = static_cast<table_cell*>(subject_->get_cell(1, 0).get())->get_cell_label();
    event edited(type_id::label, invalid_id);
    edited.event_type = event_kind::text_changed;
    edited.s_value = "new";
    edited.s_data = "r1c0";
    // Sent by the label inside the cell; the table passes the text fields on under its own id.
    text->send_event(edited);
    event other(type_id::label, invalid_id);
    other.event_type = event_kind::value_changed;
    text->send_event(other);
    ui().process_events();
    // One event in all: the value change that follows the edit is not passed on.
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_EQ(events_[0].event_type, event_kind::text_changed);
    EXPECT_EQ(events_[0].id, 5);
    EXPECT_EQ(events_[0].a_data, 1);
    EXPECT_EQ(events_[0].b_data, 0);
    EXPECT_EQ(events_[0].s_value, "new");
    EXPECT_EQ(events_[0].s_data, "r1c0");
}

TEST_F(table_selection_test, up_and_down_walk_a_row_selection_and_ctrl_a_selects_all_of_the_mode) {
    shape(5, 3, 2);
    click({2, 0}, {}, table::event_origin::row);
    // Drops the report of the click, so that the count below covers the three keys alone.
    selection_events();
    EXPECT_TRUE(key(platform::vk_down));
    EXPECT_EQ(selected_rows(), std::vector<int>{3});
    // With shift the next row joins row 3; without it the selection moves.
    EXPECT_TRUE(key(platform::vk_down, shift));
    EXPECT_EQ(selected_rows(), (std::vector<int>{3, 4}));
    // There is no row 5, so the step ends at row 4, but the selection still shrinks from two rows
    // to one and is reported.
    EXPECT_TRUE(key(platform::vk_down));  // the last row stays
    EXPECT_EQ(selected_rows(), std::vector<int>{4});
    EXPECT_EQ(selection_events(), 3u);
    EXPECT_TRUE(key('A', ctrl));
    // In row mode one cell in column 0 stands for each row, five cells for a table of fifteen.
    EXPECT_EQ(selected(), (cells{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}));
    EXPECT_FALSE(key('A', ctrl_shift));

    subject_->get_selection()->set_mode(4);
    // Up and down are for rows only; in column mode the key is left to others.
    EXPECT_FALSE(key(platform::vk_up));
    EXPECT_TRUE(key('A', ctrl));
    EXPECT_EQ(selected(), (cells{{0, 0}, {0, 1}, {0, 2}}));
    subject_->get_selection()->set_mode(6);
    EXPECT_TRUE(key('A', ctrl));
    EXPECT_EQ(selected().size(), 15u);
    subject_->get_selection()->set_mode(5);
    // A mode for one cell cannot hold them all, so the key is not handled.
    EXPECT_FALSE(key('A', ctrl));

    subject_->set_dimensions(0, 3);
    subject_->get_selection()->set_mode(2);
    // No rows means nothing to select, and the table must say so instead of taking the key.
    EXPECT_FALSE(key('A', ctrl));
}

TEST_F(table_selection_test, down_keeps_the_selected_row_in_view) {
    shape(30, 1, 2);
    subject_->set_size(200, 100);
    // The new size only counts after the rebuild: 30 rows of 16 need 480 pixels in a table 100
    // high, so the body scrolls.
    subject_->rebuild_cells();
    ASSERT_TRUE(subject_->get_body()->is_v_scrolling());
    click({0, 0}, {}, table::event_origin::row);
    for (int n = 0; n < 10; ++n) key(platform::vk_down);
    // Row 10 begins at 160, below the visible part; a negative offset means that the content has
    // moved up.
    EXPECT_LT(subject_->get_body()->get_vertical_scroll_offset(), 0);
}

TEST_F(table_selection_test, moving_rows_one_and_two_of_five_before_row_four) {
    shape(5, 2, 2);
    subject_->get_selection()->set_cells({{1, 0}, {2, 0}});
    // Copies of the pointers, so the comparison shows that the same row objects were moved, not
    // made again.
    const std::vector<item*> before = subject_->get_body()->get_items();
    const std::vector<item*> headers = subject_->get_row_headers()->get_items();
    // The target is counted in the old order. Rows 1 and 2 leave, 0 and 3 stay before old row 4,
    // so the moved rows land at 2 and 3.
    subject_->move_selected_rows(4);
    const std::vector<item*> expected{before[0], before[3], before[1], before[2], before[4]};
    EXPECT_EQ(subject_->get_body()->get_items(), expected);
    EXPECT_EQ(subject_->get_row_headers()->get_items(),
              (std::vector<item*>{headers[0], headers[3], headers[1], headers[2], headers[4]}));
    EXPECT_EQ(selected_rows(), (std::vector<int>{2, 3}));
    for (int n = 0; n < 5; ++n)
        EXPECT_EQ(static_cast<table::table_row*>(subject_->get_body()->get_item_at_index(n))->get_row_index(), n);
    // The move only marks the cells; rebuild_cells has to run before they are used again.
    EXPECT_TRUE(subject_->are_cells_dirty());
    ui().process_events();
    ASSERT_EQ(events_.size(), 2u);
    EXPECT_EQ(events_[0].event_type, event_kind::rows_moved);
    // a_data keeps the target as it was given, 4, while l_value lists the rows at their new
    // places.
    EXPECT_EQ(events_[0].a_data, 4);
    EXPECT_EQ(events_[0].l_value, (std::vector<int>{2, 3}));
    // The move is reported before the selection, since the new indexes make sense only once the
    // rows have moved.
    EXPECT_EQ(events_[1].event_type, event_kind::selection_changed);
    // Moved rows answer clicks at their new places.
    subject_->rebuild_cells();
    events_.clear();
    mouse_info left;
    left.action = mouse_press;
    // Row 1 now holds what was row 3, so the click selects index 1 while the text is still "r3c0".
    subject_->get_cell(1, 0)->mouse_event(left);
    ui().process_events();
    EXPECT_EQ(selected_rows(), std::vector<int>{1});
    EXPECT_EQ(static_cast<table_cell*>(subject_->get_cell(1, 0).get())->get_text(), "r3c0");
}

TEST_F(table_selection_test, dropping_its_own_rows_moves_them_and_other_drops_follow_the_item_rule) {
    shape(3, 1, 2);
    subject_->set_rows_movable(true);
    subject_->get_selection()->set_cells({{0, 0}});
    drag_data own;
    // The source is what marks the payload as the table's own; nothing else in it is filled in.
    own.source = subject_;
    // Five pixels below the third row of 16: past the last row, which gives drop row 3, the place
    // after the end.
    const int below_all = subject_->get_body_offset().y + 3 * 16 + 5;
    // Accepting also sets the drop row, so it can be read before the drop itself.
    ASSERT_TRUE(subject_->accept_drop(own, {40, below_all}));
    EXPECT_EQ(subject_->get_drop_row(), 3);
    subject_->drag_enter(own, {40, below_all});
    subject_->drop(own, {40, below_all});
    EXPECT_EQ(subject_->get_drop_row(), -1);
    // Row 0 dropped before place 3 ends at 2, because taking it out moves the others up by one.
    EXPECT_EQ(selected_rows(), std::vector<int>{2});
    EXPECT_EQ(static_cast<table_cell*>(subject_->get_cell(2, 0).get())->get_text(), "r0c0");

    // Not movable: the same payload is refused as any other.
    subject_->set_rows_movable(false);
    EXPECT_FALSE(subject_->accept_drop(own, {40, below_all}));
}

TEST_F(table_selection_test, the_selection_is_dragged_with_its_names_ids_and_icon) {
    shape(3, 2, 2);
    subject_->get_selection()->set_cells({{0, 0}, {2, 0}});
    subject_->begin_selection_drag();
    ASSERT_TRUE(ui().is_drag_active());
    const drag_data& drag = ui().get_drag_data();
    EXPECT_EQ(drag.source, subject_);
    EXPECT_EQ(drag.type_id, 5);
    // Each name is followed by a bar, the last one too, unlike the names in the selection event.
    EXPECT_EQ(drag.name, "row0|row2|");
    EXPECT_EQ(drag.indexes, (std::vector<int>{0, 2}));
    EXPECT_EQ(drag.ids, (std::vector<int>{100, 102}));
    // The single id is that of the last selected row, 100 + 2.
    EXPECT_EQ(drag.id, 102);
    EXPECT_EQ(drag.icon_skin_type, 66);
}

TEST_F(table_selection_test, without_rows_an_auto_scroll_step_goes_straight_to_the_end) {
    shape(30, 1, 2);
    subject_->set_size(200, 100);
    subject_->rebuild_cells();
    slider* bar = subject_->get_body()->get_vertical_scroll_slider();
    ASSERT_NE(bar, nullptr);
    // The pointer rests in the band at the bottom of the body.
    const vec2i body = subject_->get_body()->get_absolute_position();
    // The pointer's resting place is kept by the interface, and both scroll steps below use it;
    // two pixels above the body's lower edge is inside the band.
    ui().on_mouse_hover(body.x + 5, body.y + subject_->get_body()->get_height() - 2);
    subject_->auto_scroll_on_drag();
    // A step is 0.1 divided by the number of rows, so long tables move by a smaller share of the
    // bar at a time.
    EXPECT_NEAR(bar->get_value(), 0.1 / 30, 1e-9);
    subject_->set_dimensions(0, 1);
    subject_->auto_scroll_on_drag();
    // Zero rows leave nothing to divide by; the bar must end at its largest value and not at one
    // that is no number.
    EXPECT_EQ(bar->get_value(), bar->get_max_value());
}

}  // namespace
}  // namespace kelm::velg::test
