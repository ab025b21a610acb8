// The table family: the widgets a table is assembled from, its rows, its selection record and
// the handles through which changes reach the table.

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "kelm/gl/ui/velg/cell_handle.h"
#include "kelm/gl/ui/velg/icon.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/vertex_fill.h"
#include "kelm/gl/ui/velg/table.h"
#include "kelm/gl/ui/velg/table_header.h"
#include "tests/kelm/gl/ui/velg/velg_fixture.h"

namespace kelm::velg::test {
namespace {

class table_test : public velg_test {};

void expect_bare(const widget& w) {
    EXPECT_EQ(w.get_margin(), 0);
    EXPECT_EQ(w.get_spacing(), 0);
    EXPECT_EQ(w.get_id(), invalid_id);
    EXPECT_FALSE(w.is_title_bar_visible());
}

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
    EXPECT_TRUE(subject.are_cells_dirty());
    EXPECT_FALSE(subject.are_rows_movable());
    EXPECT_EQ(subject.get_drop_row(), -1);
    // The body lies below both header groups.
    const widget* column_strip = subject.get_column_header_strip();
    EXPECT_EQ(subject.get_body_offset().y, subject.get_body()->get_position().y);
    EXPECT_GE(subject.get_body_offset().y, column_strip->get_position().y + column_strip->get_height());
    EXPECT_EQ(subject.get_table_selection().get_mode(), 0);
    EXPECT_EQ(subject.get_table_selection().get_last_cell(), (cell_position{0, 0}));

    // Row headers first, then column headers, then the body.
    EXPECT_EQ(subject.get_items(), (std::vector<item*>{subject.get_row_header_strip(),
                                                       subject.get_column_header_strip(), subject.get_body()}));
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

TEST_F(table_test, a_table_in_a_window_dies_with_it_and_leaves_nothing_behind) {
    auto* window = new widget("window", 1, true, true, false, {0, 0});
    ui().add_top_container(window);
    auto* subject = new table("table", 2);
    window->insert_item(subject);
    auto* row = new table::table_row(0);
    subject->get_body()->insert_item(row);
    auto* cell = new table_cell(4);
    row->insert_item(cell);
    auto* header = new table_header(5);
    subject->get_column_headers()->insert_item(header);
    subject->update_size();
    ui().set_drop_target(cell->get_cell_label());
    EXPECT_EQ(window->get_item(4, type_id::label), cell->get_cell_label());
    ui().give_focus_directly(row);
    ui().set_hovered_item(subject->get_column_headers());
    row->set_callback([](event&) { FAIL() << "a dead row's event was delivered"; });
    row->send_event(event(type_id::widget, 3));
    EXPECT_EQ(window->get_item(2, type_id::table), subject);
    ui().remove_top_container(window, true);
    ui().process_events();
    EXPECT_EQ(ui().get_focused_item(), nullptr);
    EXPECT_EQ(ui().get_hovered_item(), nullptr);
    EXPECT_EQ(ui().get_drop_target(), nullptr);
    for (int id : {2, 4, 5}) EXPECT_EQ(ui().get_item(id, 0), nullptr);
}

TEST_F(table_test, rows_are_striped_by_index_ten_times_brighter) {
    for (int index : {0, 1, 2, 7}) {
        table::table_row row(index);
        const rgba& stripe = index % 2 != 0 ? row_grey_odd : row_grey_even;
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

    cell.set_label("Size");
    cell.set_alignment(1, 0);
    EXPECT_EQ(text->get_label(), "Size");
    EXPECT_EQ(text->get_alignment(), (vec2i{1, 0}));
    EXPECT_EQ(cell.get_label(), "");
    EXPECT_EQ(cell.get_item(9, type_id::label), text);
}

TEST_F(table_test, a_header_puts_its_hidden_sort_indicator_before_its_text) {
    metrics_->set_skin_image_size(skin_sort_indicator, 1, {20, 20});
    table_header header(3);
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

TEST_F(table_test, adding_a_cell_replaces_the_selection_only_in_the_single_entry_modes) {
    struct mode_case {
        int mode;
        size_t kept;
    };
    for (const mode_case c : {mode_case{1, 1}, {2, 2}, {3, 1}, {4, 2}, {5, 1}, {6, 2}, {7, 2}}) {
        table_selection selection;
        selection.set_mode(c.mode);
        selection.add_cell({1, 2});
        selection.set_modified(false);
        selection.add_cell({3, 4});
        EXPECT_TRUE(selection.is_modified()) << "mode " << c.mode;
        EXPECT_EQ(selection.get_last_cell(), (cell_position{3, 4}));
        EXPECT_EQ(selection.get_columns_by_row().size(), c.kept) << "mode " << c.mode;
        EXPECT_EQ(selection.get_rows_by_column().size(), c.kept);
        EXPECT_EQ(selection.get_columns_by_row().at(3), std::set<int>{4});
        EXPECT_EQ(selection.get_rows_by_column().at(4), std::set<int>{3});
    }
}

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
        EXPECT_EQ(handle.get(), nullptr);
    }
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(selection.get_mode(), 2);
}

}  // namespace
}  // namespace kelm::velg::test
