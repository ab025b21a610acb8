// The table family: the widgets a table is assembled from, its rows, its selection record and
// the handles through which changes reach the table.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "kelm/gl/ui/velg/cell_handle.h"
#include "kelm/gl/ui/velg/icon.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/vertex_fill.h"
#include "kelm/gl/ui/velg/table.h"
#include "kelm/gl/ui/velg/table_header.h"
#include "kelm/gl/ui/velg/line.h"
#include "kelm/gl/ui/velg/slider.h"
#include "tests/kelm/gl/ui/velg/table_fixture.h"
#include "tests/kelm/gl/ui/velg/velg_fixture.h"

namespace kelm::velg::test {
namespace {

// Checks a table from its parts upward: tables, rows, cells, headers, selections and handles built
// on their own first, then whole tables that are reshaped, rebuilt, sorted, resized and scrolled.
// Two ideas run through the checks. Cells make their icon, text container and label late, so the
// order of lookups and accessor calls matters, and changes made through handles mark the table
// dirty until rebuild_cells lays it out again. Events are queued, so checks on them come after
// process_events.
class table_test : public velg_test {};

// Shared check for the plain containers a table is built from. They carry no id, so a lookup by
// the table's id cannot stop at one of them, and with no margin or spacing their contents sit
// flush.
void expect_bare(const widget& w) {
    EXPECT_EQ(w.get_margin(), 0);
    EXPECT_EQ(w.get_spacing(), 0);
    EXPECT_EQ(w.get_id(), invalid_id);
    EXPECT_FALSE(w.is_title_bar_visible());
}

// Adds to expect_bare what holds for the header and line strips. They never scroll by themselves;
// the table moves them along with its body. Row strips report horizontal layout too, although a
// rebuild stacks row headers downwards.
void expect_strip(const widget& strip) {
    expect_bare(strip);
    EXPECT_EQ(strip.get_layout_mode(), layout_horizontal);
    EXPECT_EQ(strip.get_h_scroll_policy(), scroll_never);
    EXPECT_EQ(strip.get_v_scroll_policy(), scroll_never);
}

TEST_F(table_test, a_new_table_holds_both_header_groups_and_the_body_and_no_cells) {
    table subject("systems", 7);
    EXPECT_EQ(subject.get_type(), type_id::table);
    EXPECT_EQ(subject.get_margin(), 0);
    EXPECT_EQ(subject.get_spacing(), 0);
    EXPECT_EQ(subject.get_child_alignment(), (vec2i{1, 0}));
    EXPECT_EQ(subject.get_v_scroll_policy(), scroll_never);
    EXPECT_FALSE(subject.is_title_bar_visible());
    EXPECT_TRUE(subject.is_fixed());
    // A table starts out dirty even with no cells; a later rebuild_cells clears the flag.
    EXPECT_TRUE(subject.are_cells_dirty());
    EXPECT_FALSE(subject.are_rows_movable());
    // -1 means no drop row, since 0 is a real row index.
    EXPECT_EQ(subject.get_drop_row(), -1);
    // The body lies below both header groups.
    const widget* column_strip = subject.get_column_header_strip();
    EXPECT_EQ(subject.get_body_offset().y, subject.get_body()->get_position().y);
    EXPECT_GE(subject.get_body_offset().y, column_strip->get_position().y + column_strip->get_height());
    EXPECT_EQ(subject.get_table_selection().get_mode(), 0);
    // The last cell reads {0, 0} before anything is selected, so that value alone does not show
    // that a cell was picked.
    EXPECT_EQ(subject.get_table_selection().get_last_cell(), (cell_position{0, 0}));

    // Row headers first, then column headers, then the body.
    EXPECT_EQ(subject.get_items(), (std::vector<item*>{subject.get_row_header_strip(),
                                                       subject.get_column_header_strip(), subject.get_body()}));
    // Both header groups share one structure, headers first and lines second, so the same checks
    // run on each and the trace names the half that failed.
    for (bool column : {false, true}) {
        SCOPED_TRACE(column ? "columns" : "rows");
        widget* group = column ? subject.get_column_header_strip() : subject.get_row_header_strip();
        widget* headers = column ? subject.get_column_headers() : subject.get_row_headers();
        widget* lines = column ? subject.get_column_lines() : subject.get_row_lines();
        expect_bare(*group);
        EXPECT_EQ(group->get_items(), (std::vector<item*>{headers, lines}));
        expect_strip(*headers);
        EXPECT_TRUE(headers->is_frame_drawn());
        EXPECT_EQ(headers->get_color(), (rgba{0, 0, 0, 1}));
        EXPECT_EQ(headers->get_second_color(), (rgba{0, 0, 0, 1}));
        EXPECT_FALSE(headers->has_automatic_colors());
        EXPECT_EQ(headers->get_item_count(), 0);
        expect_strip(*lines);
        EXPECT_FALSE(lines->get_accept_all_buttons());
    }
    widget* body = subject.get_body();
    expect_bare(*body);
    EXPECT_TRUE(body->is_frame_drawn());
    EXPECT_EQ(body->get_background_color(), (rgba{0, 0, 0, 0}));
    EXPECT_EQ(body->get_item_count(), 0);
}

// Covers the references the ui keeps outside the widget tree: the drop target, the focus, the
// hovered item, the id entries and a queued event. Each must be gone once the window is removed.
TEST_F(table_test, a_table_in_a_window_dies_with_it_and_leaves_nothing_behind) {
    auto* window = new widget("window", 1, true, true, false, {0, 0});
    ui().add_top_container(window);
    auto* subject = new table("table", 2);
    // Insertion hands the new widget to its parent, so nothing below the window is deleted by hand
    // here.
    window->insert_item(subject);
    auto* row = new table::table_row(0);
    subject->get_body()->insert_item(row);
    auto* cell = new table_cell(4);
    row->insert_item(cell);
    auto* header = new table_header(5);
    subject->get_column_headers()->insert_item(header);
    subject->update_size();
    // Asking for the label makes the cell's parts, so the window's teardown also covers a cell
    // with real contents.
    ui().set_drop_target(cell->get_cell_label());
    EXPECT_EQ(window->get_item(4, type_id::label), cell->get_cell_label());
    ui().give_focus_directly(row);
    ui().set_hovered_item(subject->get_column_headers());
    // The event sent next waits in the queue and is processed only after the window is gone. If it
    // still reached this callback, the test would fail.
    row->set_callback([](event&) { FAIL() << "a dead row's event was delivered"; });
    row->send_event(event(type_id::widget, 3));
    EXPECT_EQ(window->get_item(2, type_id::table), subject);
    // From here on the raw pointers to the widgets are dead, so the remaining checks ask only the
    // ui.
    ui().remove_top_container(window, true);
    ui().process_events();
    EXPECT_EQ(ui().get_focused_item(), nullptr);
    EXPECT_EQ(ui().get_hovered_item(), nullptr);
    EXPECT_EQ(ui().get_drop_target(), nullptr);
    // Type 0 matches an item of any type. Id 2 was the table's, 4 belonged to the cell's icon and
    // label, and 5 to the header's.
    for (int id : {2, 4, 5}) EXPECT_EQ(ui().get_item(id, 0), nullptr);
}

TEST_F(table_test, rows_are_striped_by_index_ten_times_brighter) {
    for (int index : {0, 1, 2, 7}) {
        table::table_row row(index);
        const rgba& stripe = index % 2 != 0 ? row_grey_odd : row_grey_even;
        // Only the three colour channels are scaled by ten; alpha is set to 1.0 whatever the
        // stripe holds.
        const rgba expected{stripe[0] * 10.0, stripe[1] * 10.0, stripe[2] * 10.0, 1.0};
        EXPECT_EQ(row.get_row_color(), expected) << "row " << index;
        EXPECT_EQ(row.get_color(), expected);
        EXPECT_EQ(row.get_second_color(), expected);
        EXPECT_FALSE(row.has_automatic_colors());
        EXPECT_EQ(row.get_row_index(), index);
        EXPECT_EQ(row.get_type(), type_id::widget);
        EXPECT_EQ(row.get_min_size(), (vec2i{0, 0}));
        EXPECT_EQ(row.get_layout_mode(), layout_horizontal);
        EXPECT_TRUE(row.is_frame_drawn());
        EXPECT_FALSE(row.is_selected());
        EXPECT_FALSE(row.highlights_on_hover());
    }
}

TEST_F(table_test, a_cell_holds_its_icon_and_then_its_text_container_and_keeps_no_id_itself) {
    table_cell cell(9);
    EXPECT_EQ(cell.get_type(), type_id::table_cell);
    // The id given to the constructor goes to the icon and the label. Looking up id 9 therefore
    // leads to a part, never to the cell.
    EXPECT_EQ(cell.get_id(), invalid_id);
    EXPECT_EQ(cell.get_layout_mode(), layout_horizontal);
    EXPECT_EQ(cell.get_margin(), 0);
    EXPECT_EQ(cell.get_spacing(), 0);
    EXPECT_EQ(cell.get_min_size(), (vec2i{0, 0}));
    EXPECT_EQ(cell.get_v_scroll_policy(), scroll_never);
    EXPECT_EQ(cell.get_child_alignment(), (vec2i{0, 0}));
    EXPECT_TRUE(cell.get_forward_mouse_events());
    EXPECT_FALSE(cell.is_selected());
    EXPECT_FALSE(cell.is_icon_forced());
    EXPECT_EQ(cell.get_color(), (rgba{0, 0, 0, 1}));
    EXPECT_FALSE(cell.has_automatic_colors());
    EXPECT_EQ(cell.get_items(), (std::vector<item*>{cell.get_icon(), cell.get_item_container()}));

    icon* image = cell.get_icon();
    EXPECT_EQ(image->get_id(), 9);
    EXPECT_EQ(image->get_size(), (vec2i{0, 0}));
    EXPECT_FALSE(image->get_accept_all_buttons());
    EXPECT_TRUE(image->get_keep_aspect_ratio());
    EXPECT_TRUE(image->get_texture_option());

    table_cell::cell_item_container* holder = cell.get_item_container();
    EXPECT_EQ(holder->get_type(), type_id::widget);
    EXPECT_EQ(holder->get_layout_mode(), layout_horizontal);
    EXPECT_TRUE(holder->get_forward_mouse_events());
    EXPECT_EQ(holder->get_items(), std::vector<item*>{cell.get_cell_label()});
    label* text = cell.get_cell_label();
    EXPECT_EQ(text->get_id(), 9);
    EXPECT_FALSE(text->get_accept_all_buttons());

    // Text and alignment set on the cell pass through to its label. The cell's own get_label stays
    // empty, so the text has to be read from get_cell_label.
    cell.set_label("Size");
    cell.set_alignment(1, 0);
    EXPECT_EQ(text->get_label(), "Size");
    EXPECT_EQ(text->get_alignment(), (vec2i{1, 0}));
    EXPECT_EQ(cell.get_label(), "");
    EXPECT_EQ(cell.get_item(9, type_id::label), text);
}

// A cell makes its parts late, yet every lookup that would have found them finds them.
TEST_F(table_test, a_lone_cell_makes_its_parts_for_a_lookup_of_their_id_or_a_recursive_string_id) {
    // Each entry runs on a cell of its own, because the first lookup that makes the parts would
    // hide whether a later one does.
    const std::vector<std::pair<const char*, std::function<void(table_cell&)>>> lookups = {
        {"own id", [](table_cell& cell) { EXPECT_EQ(cell.get_item(9, type_id::label), cell.get_cell_label()); }},
        {"any type", [](table_cell& cell) { EXPECT_NE(cell.get_item(9, 0), nullptr); }},
        {"string id", [](table_cell& cell) {
             // The second argument passes the string id on to the parts and the third lets it
             // overwrite an earlier one. The accessors below make the parts, which must then
             // already carry it.
             cell.set_str_id("size", true, true);
             EXPECT_EQ(cell.get_cell_label()->get_str_id(), "size");
             EXPECT_EQ(cell.get_icon()->get_str_id(), "size");
         }},
    };
    for (const auto& [name, look_up] : lookups) {
        table_cell cell(9);
        // Setting the text makes no parts. The cell keeps it and hands it to the label once that
        // is made, as the last check in the loop shows.
        cell.set_label("Size");
        // Without this check, has_content being true after the lookup would prove nothing.
        ASSERT_FALSE(cell.has_content()) << name;
        look_up(cell);
        EXPECT_TRUE(cell.has_content()) << name;
        EXPECT_EQ(cell.get_cell_label()->get_label(), "Size") << name;
    }
    // A lookup its parts cannot answer leaves them unmade.
    table_cell cell(9);
    EXPECT_EQ(cell.get_item(9, type_id::button), nullptr);
    EXPECT_TRUE(cell.get_items_by_id(9, type_id::table).empty());
    EXPECT_FALSE(cell.has_content());
}

TEST_F(table_test, a_recursive_string_id_waits_for_unmade_parts_and_they_take_it_when_made) {
    // The set rules as for made parts: overwrite replaces, a set without it keeps the first.
    table_cell cell(invalid_id);
    cell.set_str_id("first", true, true);
    // With overwrite off this set must lose to "first", even though no part exists yet to compare
    // with. The cell therefore has to settle the two sets itself.
    cell.set_str_id("second", true, false);
    EXPECT_FALSE(cell.has_content());
    EXPECT_EQ(cell.get_str_id(), "first");
    // Building this list is what makes the parts, after both sets. They take the settled "first",
    // not the last string asked for.
    for (const item* part : std::vector<const item*>{cell.get_icon(), cell.get_cell_label(), cell.get_item_container()})
        EXPECT_EQ(part->get_str_id(), "first");
    // The parts exist now, so this set reaches them directly and replaces their string id.
    cell.set_str_id("third", true, true);
    EXPECT_EQ(cell.get_cell_label()->get_str_id(), "third");

    // A lookup by that string id alone finds the parts of an unmade cell, as it found them when
    // the set made them.
    widget holder("holder", 3, true, false, true, {0, 0});
    // The cell has no id, which leaves the string id as the only way for a lookup to find its
    // parts.
    auto* unmade = new table_cell(invalid_id);
    holder.insert_item(unmade);
    // The set goes through the holder and must reach the unmade cell without making its parts.
    holder.set_str_id("browser", true, true);
    ASSERT_FALSE(unmade->has_content());
    // An invalid id makes the search go by string id and type alone.
    item* found = holder.get_item_by_str_id(invalid_id, "browser", type_id::label);
    EXPECT_TRUE(unmade->has_content());
    EXPECT_EQ(found, unmade->get_cell_label());
    // Another string id makes nothing.
    auto* other = new table_cell(invalid_id);
    holder.insert_item(other);
    // This cell overwrites nothing in its neighbour; it holds a string id that the search below
    // does not match, so the search has no reason to make its parts.
    other->set_str_id("elsewhere", true, true);
    EXPECT_EQ(holder.get_item_by_str_id(invalid_id, "browser", type_id::icon), unmade->get_icon());
    EXPECT_FALSE(other->has_content());
}

// Counting, listing by type and finding the text container by string id answer as they would
// with the parts made.
TEST_F(table_test, an_unmade_cell_answers_counts_types_and_its_text_containers_string_id_as_if_made) {
    table_cell counted(9);
    // The 2 stands for the icon and the text container. The label lies inside the container and is
    // not counted here.
    EXPECT_EQ(counted.get_item_count(), 2);
    EXPECT_FALSE(counted.has_content());  // counting makes nothing

    // Pairs each type a cell's parts can have with the accessor for that part. The accessor makes
    // the parts as well, so it may run only after the search has been checked.
    const std::vector<std::pair<int, std::function<item*(table_cell&)>>> by_type = {
        {type_id::label, [](table_cell& cell) { return cell.get_cell_label(); }},
        {type_id::icon, [](table_cell& cell) { return cell.get_icon(); }},
        {type_id::widget, [](table_cell& cell) { return cell.get_item_container(); }},
    };
    for (const auto& [type, part] : by_type) {
        SCOPED_TRACE(type);
        widget holder("holder", 3, true, false, true, {0, 0});
        auto* cell = new table_cell(9);
        holder.insert_item(cell);
        const std::vector<item*> found = holder.get_items_by_type(type);
        // This must come before part(*cell) is called, or the accessor and not the search could
        // have made the parts.
        ASSERT_TRUE(cell->has_content());
        // Looks for membership rather than equality, so other items of the same type in the list
        // do no harm.
        EXPECT_NE(std::find(found.begin(), found.end(), part(*cell)), found.end());
    }
    widget holder("holder", 3, true, false, true, {0, 0});
    auto* untouched = new table_cell(9);
    holder.insert_item(untouched);
    // No part of a cell is a button, so this search has nothing to gain from making them.
    EXPECT_EQ(holder.get_items_by_type(type_id::button), std::vector<item*>{});
    EXPECT_FALSE(untouched->has_content());

    // The text container carries the string id and no id.
    auto* named = new table_cell(invalid_id);
    holder.insert_item(named);
    // The string id is set on this cell and not on the holder, so the untouched cell beside it
    // stays without one. The last check can then show that a search by string id passes over it.
    named->set_str_id("browser", true, true);
    ASSERT_FALSE(named->has_content());
    EXPECT_EQ(holder.get_item_by_str_id(invalid_id, "browser", type_id::widget), named->get_item_container());
    EXPECT_FALSE(untouched->has_content());
}

// Guards the saving that late parts bring: 200 rows of 3 are 600 cells, and with an icon, a
// container and a label each, naming them eagerly would create 1800 widgets.
TEST_F(table_test, naming_a_large_table_leaves_its_cells_unmade) {
    table named("named", 4);
    named.set_dimensions(200, 3);
    named.set_str_id("File browser", true, true);
    // The cast holds because no cell factory is set, so each body cell is a table_cell. The
    // pointer stays good after the temporary handle goes, since the table keeps the cell.
    const auto text_cell = [&named](int row, int column) {
        return static_cast<table_cell*>(named.get_cell(row, column).get());
    };
    // The first and last rows stand for the rest. They are checked before any accessor below makes
    // parts.
    for (const int row : {0, 199})
        for (int column = 0; column < 3; ++column) EXPECT_FALSE(text_cell(row, column)->has_content()) << row;
    EXPECT_FALSE(named.get_row_header(100)->has_content());
    // These accessors make the parts, which pick up the name given to the whole table earlier.
    EXPECT_EQ(text_cell(199, 2)->get_cell_label()->get_str_id(), "File browser");
    EXPECT_EQ(named.get_row_header(100)->get_icon()->get_str_id(), "File browser");
}

TEST_F(table_test, a_header_puts_its_hidden_sort_indicator_before_its_text) {
    // The image is 20 by 20, yet the indicator below measures 14 by 14, so its size is not simply
    // the image's own.
    metrics_->set_skin_image_size(skin_sort_indicator, 1, {20, 20});
    table_header header(3);
    // A header reports the type of an ordinary cell, so a search by type cannot tell the two
    // apart.
    EXPECT_EQ(header.get_type(), type_id::table_cell);
    EXPECT_EQ(header.get_layout_mode(), layout_vertical);
    EXPECT_FALSE(header.is_sortable());
    EXPECT_EQ(header.get_sort_state(), 0);
    EXPECT_FALSE(header.has_sort_callback());
    table_header::sort_button* indicator = header.get_sort_button();
    ASSERT_NE(indicator, nullptr);
    EXPECT_EQ(header.get_item_container()->get_items(), (std::vector<item*>{indicator, header.get_cell_label()}));
    EXPECT_EQ(header.get_items(), (std::vector<item*>{header.get_icon(), header.get_item_container()}));
    EXPECT_EQ(indicator->get_type(), type_id::button);
    EXPECT_EQ(indicator->get_label(), "default button");
    EXPECT_EQ(indicator->get_id(), invalid_id);
    EXPECT_FALSE(indicator->is_visible());
    EXPECT_FALSE(indicator->is_plain());
    EXPECT_EQ(indicator->get_skin_type(), skin_sort_indicator);
    EXPECT_EQ(indicator->get_size(), (vec2i{14, 14}));
    EXPECT_TRUE(indicator->get_forward_mouse_events());
}

// The selection keeps two mirrored maps, columns by row and rows by column, and each add must
// update both. Modes 1, 3 and 5 hold a single cell; 2, 4, 6 and 7 collect them.
TEST_F(table_test, adding_a_cell_replaces_the_selection_only_in_the_single_entry_modes) {
    struct mode_case {
        int mode;
        // Number of entries expected in each map after the second add.
        size_t kept;
    };
    for (const mode_case c : {mode_case{1, 1}, {2, 2}, {3, 1}, {4, 2}, {5, 1}, {6, 2}, {7, 2}}) {
        table_selection selection;
        selection.set_mode(c.mode);
        selection.add_cell({1, 2});
        // Clears the flag so that the check below sees what the second add did, not the first.
        selection.set_modified(false);
        // {3, 4} shares neither row nor column with {1, 2}, so each map gains a separate key. In
        // mode 1 the first cell is dropped and both maps end with one entry; in mode 2 both maps
        // end with two.
        selection.add_cell({3, 4});
        EXPECT_TRUE(selection.is_modified()) << "mode " << c.mode;
        EXPECT_EQ(selection.get_last_cell(), (cell_position{3, 4}));
        EXPECT_EQ(selection.get_columns_by_row().size(), c.kept) << "mode " << c.mode;
        EXPECT_EQ(selection.get_rows_by_column().size(), c.kept);
        EXPECT_EQ(selection.get_columns_by_row().at(3), std::set<int>{4});
        EXPECT_EQ(selection.get_rows_by_column().at(4), std::set<int>{3});
    }
}

// A handle is move-only in effect: moving passes on both the pointer and the duty to run the
// release, so the release must not run again when the emptied handle is destroyed.
TEST_F(table_test, a_handle_runs_its_release_once_when_it_goes) {
    table_selection selection;
    int releases = 0;
    {
        cell_handle<table_selection> handle(&selection, [&](table_selection& released) {
            EXPECT_EQ(&released, &selection);
            ++releases;
        });
        handle->set_mode(2);
        cell_handle<table_selection> moved(std::move(handle));
        EXPECT_EQ(moved.get(), &selection);
        // Reading the moved-from handle is deliberate: it has to be null, which is how its
        // destructor knows there is nothing to release.
        EXPECT_EQ(handle.get(), nullptr);
    }
    // Both handles are gone by now. The moved one went first and ran the release; the emptied one
    // followed without a second call.
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(selection.get_mode(), 2);
}

// Tests here share the fixture's subject_ table, which sits in window_ under id 5. The shape
// helper takes rows, columns and a selection mode and leaves the table rebuilt and not dirty.
// Unless a test changes them, columns are 50 wide, rows 16 high, row headers 30 wide and column
// headers 20 high.
class table_shape_test : public table_fixture {};

// The row headers carry the table's id and make their parts only when drawn or looked up: the
// id lookups answer as if every header had made them at once, and headers deleted unmade leave
// no entry behind.
TEST_F(table_shape_test, unmade_header_parts_are_found_by_id_and_leave_with_their_header) {
    shape(6, 2, table_selection_rows);
    // Returns the bare header so that several checks can use it. It is valid only while that row
    // exists, because the table owns its headers.
    const auto header = [this](int row) { return static_cast<const table_header*>(subject_->get_row_header(row).get()); };
    ASSERT_FALSE(header(0)->has_content());
    // Neither an icon nor a label can be a table: that lookup makes nothing.
    EXPECT_EQ(window_->get_item(5, type_id::table), subject_);
    EXPECT_FALSE(header(0)->has_content());

    // Drops two of the six row headers while their parts are still unmade. Any entry they left
    // behind would show up in the counts below.
    subject_->set_dimensions(4, 2);
    const item* first = ui().get_item_by_str_id(5, "", type_id::label);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->get_type(), type_id::label);
    std::vector<item*> labels = window_->get_items_by_id(5, type_id::label);
    std::vector<item*> expected;
    // The accessor makes parts too, so the expected list is built after the search. Otherwise the
    // search could find labels that this loop had made.
    for (int row = 0; row < 4; ++row) expected.push_back(header(row)->get_cell_label());
    for (int column = 0; column < 2; ++column)
        expected.push_back(static_cast<const table_header*>(subject_->get_column_header(column).get())->get_cell_label());
    // The order of the search result is not part of the contract, so both lists are sorted by
    // address before they are compared.
    std::ranges::sort(labels);
    std::ranges::sort(expected);
    EXPECT_EQ(labels, expected);
    // Four row headers and two column headers give six icons; with the two deleted rows it would
    // be eight.
    EXPECT_EQ(ui().get_items(5, type_id::icon).size(), 6U);
}

TEST_F(table_shape_test, set_dimensions_adds_and_deletes_headers_lines_rows_and_cells_at_the_end) {
    subject_->set_dimensions(3, 2);
    EXPECT_EQ(subject_->get_row_count(), 3);
    EXPECT_EQ(subject_->get_column_count(), 2);
    EXPECT_EQ(subject_->get_row_lines()->get_item_count(), 3);
    EXPECT_EQ(subject_->get_column_lines()->get_item_count(), 2);
    // Row 0 has to survive the shrink from three rows to one as the same object, which shows that
    // rows are removed from the end.
    item* kept_row = subject_->get_body()->get_item_at_index(0);
    // Clears the dirty flag, so that the check after the next set_dimensions can only see what
    // that call did.
    subject_->rebuild_cells();

    subject_->set_dimensions(1, 4);
    EXPECT_TRUE(subject_->are_cells_dirty());
    EXPECT_EQ(subject_->get_row_count(), 1);
    EXPECT_EQ(subject_->get_column_count(), 4);
    EXPECT_EQ(subject_->get_row_lines()->get_item_count(), 1);
    EXPECT_EQ(subject_->get_column_lines()->get_item_count(), 4);
    ASSERT_EQ(subject_->get_body()->get_items(), std::vector<item*>{kept_row});
    auto* row = static_cast<table::table_row*>(kept_row);
    EXPECT_EQ(row->get_item_count(), 4);
    for (item* cell : row->get_items()) EXPECT_EQ(cell->get_type(), type_id::table_cell);
    // Index 3 is the last of the four column lines, one of the two just added.
    auto* grid = static_cast<line*>(subject_->get_column_lines()->get_item_at_index(3));
    EXPECT_TRUE(grid->is_vertical());
    EXPECT_EQ(grid->get_color(), (rgba{0.2, 0.2, 0.2, 1.0}));
    EXPECT_FALSE(static_cast<line*>(subject_->get_row_lines()->get_item_at_index(0))->is_vertical());

    // The same shape again changes nothing.
    subject_->rebuild_cells();
    subject_->set_dimensions(1, 4);
    EXPECT_FALSE(subject_->are_cells_dirty());
}

// The factory is called once for each new body cell, row by row and left to right. Headers do not
// go through it: a 2 by 2 table gives exactly four calls. The table takes over the cell it
// returns.
TEST_F(table_shape_test, a_cell_factory_makes_the_cells_of_new_rows_and_columns) {
    std::vector<cell_position> made;
    subject_->set_cell_factory([&](cell_position at) {
        made.push_back(at);
        auto* cell = new table_cell(invalid_id);
        // The cell id is separate from the item id, which stays invalid here. Row 1, column 0
        // gives 1 * 10 + 0 = 10, checked below.
        cell->set_cell_id(at.row * 10 + at.column);
        return cell;
    });
    subject_->set_dimensions(2, 2);
    EXPECT_EQ(made, (std::vector<cell_position>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
    EXPECT_EQ(subject_->get_cell(1, 0)->get_cell_id(), 10);
}

TEST_F(table_shape_test, handles_mark_the_table_dirty_only_for_changes_to_cells_that_exist) {
    shape(2, 2, 0);
    ASSERT_FALSE(subject_->are_cells_dirty());
    // Positions outside the table still give a usable handle. The text set through it reaches no
    // visible cell and does not mark the table dirty.
    subject_->get_cell(-1, -1)->set_label("lost");
    subject_->get_cell(5, 0)->set_label("lost");
    subject_->get_column_header(9)->set_label("lost");
    EXPECT_FALSE(subject_->are_cells_dirty());
    // All positions out of range lead to one shared cell, so nothing written there can be relied
    // on afterwards.
    EXPECT_EQ(subject_->get_cell(-1, -1).get(), subject_->get_cell(0, 7).get());

    { auto unchanged = subject_->get_cell(1, 1); }
    // Taking a handle and letting it go is not a change in itself; the table becomes dirty only if
    // the cell was altered meanwhile.
    EXPECT_FALSE(subject_->are_cells_dirty());
    // A header reached through get_cell is the header itself.
    EXPECT_EQ(subject_->get_cell(-1, 1).get(), subject_->get_column_header(1).get());
    EXPECT_EQ(subject_->get_cell(0, -1).get(), subject_->get_row_header(0).get());
    // The temporary handle is released at the end of this statement, so the flag is already set
    // when the next line reads it.
    subject_->get_cell(1, 1)->set_label("changed");
    EXPECT_TRUE(subject_->are_cells_dirty());
    subject_->rebuild_cells();
    // The selection's handle marks the table dirty as well. The rebuild just before makes sure the
    // flag comes from this change.
    subject_->get_selection()->add_cell({0, 0});
    EXPECT_TRUE(subject_->are_cells_dirty());
}

TEST_F(table_shape_test, a_rebuild_lays_headers_lines_and_cells_out_from_the_header_sizes) {
    shape(3, 2, 0);
    // The two changed sizes differ from the defaults, so mixing up a column or row with its
    // neighbour would show in the positions below.
    subject_->get_column_header(1)->set_width(70);
    subject_->get_row_header(1)->set_height(24);
    subject_->set_resizable_headers(true);
    subject_->rebuild_cells();
    EXPECT_FALSE(subject_->are_cells_dirty());
    // The body starts where the headers end: 30 for the width of the row headers, 20 for the
    // height of the column headers.
    EXPECT_EQ(subject_->get_body()->get_position(), (vec2i{30, 20}));
    EXPECT_EQ(subject_->get_row_header_strip()->get_position(), (vec2i{0, 20}));
    EXPECT_EQ(subject_->get_column_header_strip()->get_position(), (vec2i{30, 0}));

    widget* headers = subject_->get_column_headers();
    EXPECT_EQ(headers->get_item_at_index(1)->get_position(), (vec2i{50, 0}));
    EXPECT_EQ(headers->get_item_at_index(1)->get_size(), (vec2i{70, 20}));
    // Row 2 starts below a default row of 16 and the enlarged row of 24, so at 40.
    EXPECT_EQ(subject_->get_row_headers()->get_item_at_index(2)->get_position(), (vec2i{0, 40}));
    // Grid lines: a 5-pixel grab band across each edge, with the sizing cursor while resizable.
    auto* column_line = static_cast<line*>(subject_->get_column_lines()->get_item_at_index(0));
    // The edge of column 0 is at x = 50 and the band covers 47 to 51. It is one pixel short at the
    // top and bottom of the 20-pixel header, which leaves 18.
    EXPECT_EQ(column_line->get_position(), (vec2i{47, 1}));
    EXPECT_EQ(column_line->get_size(), (vec2i{5, 18}));
    EXPECT_TRUE(column_line->is_manipulable());
    auto* row_line = static_cast<line*>(subject_->get_row_lines()->get_item_at_index(1));
    // Row 1 ends at 16 + 24 = 40, so the band starts at 37; its length is the header width of 30
    // less one pixel at each end.
    EXPECT_EQ(row_line->get_position(), (vec2i{1, 37}));
    EXPECT_EQ(row_line->get_size(), (vec2i{28, 5}));

    // Each cell takes its column's width and its row's height; rows follow one another.
    table_cell_base* cell = subject_->get_cell(1, 1).get();
    EXPECT_EQ(cell->get_size(), (vec2i{70, 24}));
    // A cell's position is relative to its row, so y is 0 although the row itself stands at 16.
    EXPECT_EQ(cell->get_position(), (vec2i{50, 0}));
    EXPECT_EQ(subject_->get_body()->get_item_at_index(2)->get_position().y, 40);
    // The text container stands centred in its cell.
    const auto* text = static_cast<table_cell*>(cell);
    const vec2i box = text->get_item_container()->get_size();
    // The container is centred by whole-number halves, so an odd remainder rounds towards zero.
    EXPECT_EQ(text->get_item_container()->get_position(), (vec2i{(70 - box.x) / 2, (24 - box.y) / 2}));
    EXPECT_FALSE(text->get_icon()->is_visible());
}

TEST_F(table_shape_test, header_strips_of_size_zero_hide_but_still_count) {
    shape(2, 3, 0);
    subject_->set_column_header_height(0);
    subject_->rebuild_cells();
    EXPECT_FALSE(subject_->get_column_header_strip()->is_visible());
    EXPECT_TRUE(subject_->get_row_header_strip()->is_visible());
    // The count does not depend on the strip being visible: hiding the headers must not lose
    // columns.
    EXPECT_EQ(subject_->get_column_count(), 3);
    // With no column headers the body moves up to y = 0, while the row headers still hold it at x
    // = 30.
    EXPECT_EQ(subject_->get_body()->get_position(), (vec2i{30, 0}));
}

TEST_F(table_shape_test, a_header_is_never_narrower_than_its_indicator_and_text) {
    shape(1, 1, 0);
    auto header = subject_->get_column_header(0);
    header->set_label("Name");
    header->set_width(10);
    // A width of 10 is raised to the least the header needs: 14 for the indicator, four characters
    // of "Name" and 8 more. The later 200 is above that and is taken as it is.
    EXPECT_EQ(header->get_width(), 14 + 4 * char_width + 8);
    header->set_width(200);
    EXPECT_EQ(header->get_width(), 200);
}

TEST_F(table_shape_test, selected_rows_turn_red_and_the_stripes_alternate_from_the_first_row) {
    shape(3, 1, 2);
    subject_->get_selection()->add_cell({1, 0});
    // The selection only marks the table dirty; the rows get their new colours in the rebuild.
    subject_->rebuild_cells();
    const auto row = [&](int n) { return static_cast<table::table_row*>(subject_->get_body()->get_item_at_index(n)); };
    EXPECT_EQ(row(0)->get_color()[0], row_grey_even[0] * 10.0);
    EXPECT_EQ(row(1)->get_color()[0], selected_row_red[0] * 10.0);
    // Row 2 is even grey again because stripes follow the row index, and a selected row in between
    // does not shift them.
    EXPECT_EQ(row(2)->get_color()[0], row_grey_even[0] * 10.0);
    EXPECT_TRUE(row(1)->highlights_on_hover());
    row(0)->mouse_in({1, 1});
    // Hovering adds 2.0 to the stripe's value, and leaving must bring back the exact stripe, not a
    // remainder of the highlight.
    EXPECT_EQ(row(0)->get_color()[1], row_grey_even[1] * 10.0 + 2.0);
    row(0)->mouse_out();
    EXPECT_EQ(row(0)->get_color()[1], row_grey_even[1] * 10.0);
    // Out of the row modes no row stays red.
    subject_->get_selection()->set_mode(6);
    subject_->rebuild_cells();
    EXPECT_FALSE(row(1)->is_selected());
    // Row 1 returns to the odd stripe that its index gives it.
    EXPECT_EQ(row(1)->get_color()[0], row_grey_odd[0] * 10.0);
}

TEST_F(table_shape_test, cells_in_the_cell_modes_brighten_when_selected_and_again_when_hovered) {
    shape(2, 2, 6);
    subject_->get_selection()->add_cell({0, 1});
    subject_->rebuild_cells();
    table_cell_base* selected = subject_->get_cell(0, 1).get();
    table_cell_base* other = subject_->get_cell(0, 0).get();
    EXPECT_TRUE(selected->is_active());
    EXPECT_TRUE(selected->is_frame_drawn());
    // In the cell modes the cells draw the frames and the row does not, so a row's colour cannot
    // cover or mix with that of its cells.
    EXPECT_FALSE(static_cast<container*>(subject_->get_body()->get_item_at_index(0))->is_frame_drawn());
    EXPECT_EQ(selected->get_color(), (rgba{2, 2, 2, 1}));
    EXPECT_EQ(other->get_color(), (rgba{0, 0, 0, 1}));
    selected->mouse_in({1, 1});
    // The two effects add up: 2 for the selection and 1 for the pointer give 3.
    EXPECT_EQ(selected->get_color(), (rgba{3, 3, 3, 1}));
    selected->mouse_out();
    // A header lightens under the pointer when it selects, never for the selection.
    table_header* header = subject_->get_column_header(0).get();
    header->mouse_in({1, 1});
    EXPECT_EQ(header->get_color(), (rgba{1, 1, 1, 1}));
}

TEST_F(table_shape_test, a_sortable_header_sorts_on_a_left_press_one_way_then_the_other) {
    shape(2, 2, 0);
    subject_->get_column_header(0)->set_label("Name");
    subject_->set_sortable_headers(true);
    subject_->rebuild_cells();
    table_header* name = subject_->get_column_header(0).get();
    table_header* other = subject_->get_column_header(1).get();
    // Only the action is set; the remaining fields keep their defaults, which the header takes as
    // a left press.
    mouse_info press;
    press.action = mouse_press;
    // Sorts by the other column first, so that the loop can show a press on one header resetting
    // the state of another.
    EXPECT_TRUE(other->mouse_event(press));
    EXPECT_EQ(other->get_sort_state(), 1);
    ui().process_events();
    // Drops the sort event of that first press, or the loop's first count would be two.
    events_.clear();
    // State 1 is ascending and state 2 descending, and a third press goes back to 1 instead of
    // switching sorting off.
    for (const auto& [state, ascending] : {std::pair{1, true}, std::pair{2, false}, std::pair{1, true}}) {
        EXPECT_TRUE(name->mouse_event(press));
        EXPECT_EQ(name->get_sort_state(), state);
        EXPECT_EQ(other->get_sort_state(), 0);
        ui().process_events();
        const std::vector<event> sorted = caught(event_kind::table_sort);
        ASSERT_EQ(sorted.size(), 1u);
        EXPECT_EQ(sorted[0].type, type_id::table);
        // i_value is the index of the pressed header, b_value is true for ascending, and s_value
        // is the header's text.
        EXPECT_EQ(sorted[0].i_value, 0);
        EXPECT_EQ(sorted[0].b_value, ascending);
        EXPECT_EQ(sorted[0].s_value, "Name");
        events_.clear();
    }
    EXPECT_TRUE(subject_->are_cells_dirty());
    // The press changes the state at once, but the indicator is shown or hidden by the rebuild.
    subject_->rebuild_cells();
    EXPECT_TRUE(name->get_sort_button()->is_visible());
    EXPECT_EQ(name->get_sort_button()->get_skin_type(), skin_sort_indicator);
    EXPECT_FALSE(other->get_sort_button()->is_visible());
    // Not sortable: the indicator hides and a press is an ordinary cell press.
    subject_->set_sortable_headers(false);
    subject_->rebuild_cells();
    EXPECT_FALSE(name->get_sort_button()->is_visible());
    name->mouse_event(press);
    // The state is still 1 from the loop's last press. Turning sorting off keeps it, and this
    // press must not move it on.
    EXPECT_EQ(name->get_sort_state(), 1);

    // A row header sorts by its own title.
    subject_->set_sortable_headers(true);
    subject_->rebuild_cells();
    subject_->get_row_header(1)->set_label("Second");
    events_.clear();
    subject_->get_row_header(1)->mouse_event(press);
    ui().process_events();
    ASSERT_EQ(caught(event_kind::table_sort).size(), 1u);
    EXPECT_EQ(caught(event_kind::table_sort)[0].s_value, "Second");
    // One header in the whole table is sorted at a time, so a press on a row header also resets
    // the column header.
    EXPECT_EQ(name->get_sort_state(), 0);
}

TEST_F(table_shape_test, dragging_a_grid_line_resizes_its_header_and_says_so) {
    shape(2, 2, 0);
    subject_->set_resizable_headers(true);
    subject_->rebuild_cells();
    auto* column_line = static_cast<line*>(subject_->get_column_lines()->get_item_at_index(0));
    auto* row_line = static_cast<line*>(subject_->get_row_lines()->get_item_at_index(1));
    EXPECT_EQ(column_line->get_cursor_id(), cursor_size_we);
    EXPECT_EQ(row_line->get_cursor_id(), cursor_size_ns);
    mouse_info drag;
    drag.action = mouse_press;
    // The press sets the point from which the drag is measured, so it has to come before any move.
    column_line->mouse_event(drag);
    drag.action = mouse_drag_move;
    drag.position = {30, 0};
    column_line->mouse_event(drag);
    ui().process_events();
    // The column was 50 wide and the pointer moved 30 to the right, which gives 80.
    EXPECT_EQ(subject_->get_column_header(0)->get_width(), 80);
    std::vector<event> resized = caught(event_kind::resized);
    ASSERT_EQ(resized.size(), 1u);
    EXPECT_EQ(resized[0].i_value, 0);
    EXPECT_EQ(resized[0].d_value, 80);
    // b_value is true for a column and false for a row; d_value carries the new size, already
    // limited.
    EXPECT_TRUE(resized[0].b_value);
    EXPECT_TRUE(subject_->are_cells_dirty());
    subject_->rebuild_cells();
    // The header takes the new width during the drag, while the cells follow only after the
    // rebuild.
    EXPECT_EQ(subject_->get_cell(1, 0)->get_width(), 80);

    // Far past the top edge a row is 0 high, not less.
    events_.clear();
    drag.action = mouse_press;
    // The record still holds {30, 0} from the first drag, so the starting point has to be set back
    // before this press.
    drag.position = {0, 0};
    row_line->mouse_event(drag);
    drag.action = mouse_drag_move;
    drag.position = {0, -30};
    row_line->mouse_event(drag);
    ui().process_events();
    // The row is 16 high and the pointer moves up 30, so the height would be -14; it stops at 0.
    EXPECT_EQ(subject_->get_row_header(1)->get_height(), 0);
    resized = caught(event_kind::resized);
    ASSERT_EQ(resized.size(), 1u);
    EXPECT_FALSE(resized[0].b_value);
    EXPECT_EQ(resized[0].d_value, 0);
}

TEST_F(table_shape_test, auto_fit_widens_a_column_to_its_widest_text_and_always_rebuilds) {
    shape(2, 2, 0);
    subject_->get_cell(1, 0)->set_label("a much longer text");
    subject_->rebuild_cells();
    // The offset is read before fitting, because auto_fit lays the cells out again and can move
    // the container.
    const int x = static_cast<table_cell*>(subject_->get_cell(1, 0).get())->get_item_container()->get_position().x;
    subject_->auto_fit(0, true);
    // The text has 18 characters. The width is their extent, 8 more, and the container's offset
    // inside the cell.
    EXPECT_EQ(subject_->get_column_header(0)->get_width(), 18 * char_width + 8 + x);
    // The other row's cell is as wide although its text is short, since the width belongs to the
    // column.
    EXPECT_EQ(subject_->get_cell(0, 0)->get_width(), 18 * char_width + 8 + x);
    EXPECT_FALSE(subject_->are_cells_dirty());

    // Everything fits: nothing changes, and the rebuild still runs.
    subject_->get_column_header(1)->set_width(300);
    // At 300 the column is wider than its text, and auto_fit does not shrink it.
    subject_->auto_fit(1, true);
    EXPECT_EQ(subject_->get_column_header(1)->get_width(), 300);
    EXPECT_FALSE(subject_->are_cells_dirty());
}

TEST_F(table_shape_test, the_headers_scroll_with_the_body) {
    shape(40, 3, 0);
    // The columns now add up to 50 + 50 + 400 = 500 against 270 left for the body, and 40 rows of
    // 16 need 640 against 180. The body therefore has to scroll both ways.
    subject_->get_column_header(2)->set_width(400);
    subject_->set_size(300, 200);
    subject_->rebuild_cells();
    widget* body = subject_->get_body();
    ASSERT_TRUE(body->is_v_scrolling());
    ASSERT_TRUE(body->is_h_scrolling());
    body->get_horizontal_scroll_slider()->set_value(0.5);
    body->get_vertical_scroll_slider()->set_value(1.0);
    // The header strips are read after a draw, so that they have followed the sliders.
    subject_->draw({0, 0}, 1.0f);
    const vec2i content = body->get_content_size();
    const vec2i size = body->get_size();
    // A slider at 0.5 shifts the strip left by half of what does not fit. The cast cuts off any
    // fraction towards zero, so a half pixel is dropped here too.
    EXPECT_EQ(subject_->get_column_headers()->get_position(), (vec2i{static_cast<int>((content.x - size.x) * -0.5), 0}));
    EXPECT_EQ(subject_->get_column_lines()->get_position().x, subject_->get_column_headers()->get_position().x);
    // At 1.0 the whole overflow is scrolled, so the strip moves up by content height less visible
    // height.
    EXPECT_EQ(subject_->get_row_headers()->get_position(), (vec2i{0, size.y - content.y}));
    // The body fills the table beside and below the headers.
    EXPECT_EQ(size, (vec2i{300 - 30, 200 - 20}));
}

// Between set_dimensions and the rebuild the body is laid out as soon as it is asked to be:
// what a caller reads of its layout is current, not the layout of the shape before.
TEST_F(table_shape_test, a_table_reshaped_and_resized_before_its_rebuild_lays_its_body_out_at_once) {
    shape(40, 3, 0);
    subject_->set_size(300, 200);
    subject_->rebuild_cells();
    widget* body = subject_->get_body();
    ASSERT_TRUE(body->is_v_scrolling());

    subject_->set_dimensions(2, 3);
    // One pixel more than before makes this a real change of size while the rebuild is still
    // pending.
    subject_->set_size(300, 201);
    EXPECT_TRUE(subject_->are_cells_dirty());
    // Two rows of 16 need 32 pixels, far less than the body has. A body still using the layout of
    // 40 rows would go on scrolling.
    EXPECT_FALSE(body->is_v_scrolling());
    EXPECT_EQ(body->get_content_size().y, 2 * 16);

    // New rows, still without cells laid out, stand below the two kept ones.
    subject_->set_dimensions(5, 3);
    subject_->set_size(300, 200);
    // The two kept rows end at 32. Rows 2 to 4 have no height before the rebuild, so they all
    // stand at that same y.
    EXPECT_EQ(body->get_item_at_index(2)->get_position().y, 2 * 16);
    EXPECT_EQ(body->get_item_at_index(4)->get_position().y, 2 * 16);
}

TEST_F(table_shape_test, a_cell_text_that_sizes_its_row_before_the_first_rebuild_moves_the_rows_below) {
    subject_->set_dimensions(3, 2);
    auto* cell = static_cast<table_cell*>(subject_->get_cell(1, 1).get());
    // Asking for the label makes the cell's parts before the text is set, so the text sizes a real
    // label and with it the row.
    ASSERT_NE(cell->get_cell_label(), nullptr);
    subject_->get_cell(1, 1)->set_label("a text that sizes the row");
    widget* body = subject_->get_body();
    const item* sized = body->get_item_at_index(1);
    // A height of zero would let the position check below pass without any row having moved.
    ASSERT_GT(sized->get_height(), 0);
    // Row 0 is still 0 high, so row 2 starts exactly one height of row 1 from the top.
    EXPECT_EQ(body->get_item_at_index(2)->get_position().y, sized->get_height());
    // The other rows add nothing to the content, so its size is that of the one row with text.
    EXPECT_EQ(body->get_content_size(), sized->get_size());
    EXPECT_TRUE(subject_->are_cells_dirty());
}

}  // namespace
}  // namespace kelm::velg::test
