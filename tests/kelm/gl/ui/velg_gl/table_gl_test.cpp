// A table with a real pointer and keyboard: XTest clicks a row, shift-clicks another to select
// the rows between, and drags the grid line of a column header to widen the column; the window
// procedure hands every step to the toolkit, which rebuilds and draws the table.

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelm/gl/ui/velg/table.h"
#include "kelm/gl/ui/velg/table_header.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg/widget.h"
#include "tests/kelm/gl/ui/velg_gl/pointer_gl_fixture.h"

namespace kelm::velg::test {
namespace {

// Where the table stands in the window, and its header sizes.
constexpr vec2i table_at{10, 10};
constexpr int row_header_width = 60;
constexpr int column_header_height = 22;
constexpr int column_width = 90;
constexpr int row_height = 20;

class table_gl_test : public pointer_gl_test {
protected:
    void SetUp() override {
        pointer_gl_test::SetUp();
        if (HasFatalFailure()) return;
        ui().set_event_callback([this](event& e) { events_.push_back(e); });
        build_table();
    }

    // Six rows of three columns, rows selected, headers resizable.
    void build_table() {
        auto* top = new widget("Systems", 1, true, false, true, {0, 0});
        top->set_size(width, height);
        ui().add_top_container(top);
        top->set_position(0, 0);
        table_ = new table("systems", 2);
        top->insert_item(table_);
        table_->set_position(table_at.x, table_at.y);
        table_->set_size(400, 200);
        table_->set_dimensions(6, 3);
        table_->set_row_header_width(row_header_width);
        table_->set_column_header_height(column_header_height);
        table_->set_resizable_headers(true);
        table_->get_selection()->set_mode(table_selection_rows);
        const char* titles[] = {"System", "Address", "Status"};
        for (int column = 0; column < 3; ++column) {
            auto header = table_->get_column_header(column);
            header->set_label(titles[column]);
            header->set_width(column_width);
        }
        for (int row = 0; row < 6; ++row) {
            auto header = table_->get_row_header(row);
            header->set_height(row_height);
            header->set_label(std::to_string(row + 1));
            header->set_str_id("node" + std::to_string(row));
            table_->get_cell(row, 0)->set_label("node-" + std::to_string(row));
            table_->get_cell(row, 1)->set_label("10.0.0." + std::to_string(row + 10));
            table_->get_cell(row, 2)->set_label(row % 2 ? "running" : "idle");
        }
    }

    // A window point in the middle of a body cell.
    static vec2i cell_point(int row, int column) {
        return {table_at.x + row_header_width + column * column_width + column_width / 2,
                table_at.y + column_header_height + row * row_height + row_height / 2};
    }

    bool click_at(vec2i at) {
        if (!point_at(at)) return false;
        const size_t before = events_.size();
        input.click(1);
        return pump_until([&] { return events_.size() > before && ui().get_mouse_info().action == mouse_release; });
    }
    std::vector<int> selected_rows() const { return table_->get_table_selection().get_selected_rows(); }

    std::vector<event> events_;
    table* table_ = nullptr;
};

TEST_F(table_gl_test, a_click_and_a_shift_click_select_rows_and_a_dragged_grid_line_widens_a_column) {
    ASSERT_TRUE(click_at(cell_point(1, 0)));
    EXPECT_TRUE(pump_until([&] { return selected_rows() == std::vector<int>{1}; }));
    input.key(XK_Shift_L, true);
    ASSERT_TRUE(click_at(cell_point(3, 2)));
    input.key(XK_Shift_L, false);
    EXPECT_TRUE(pump_until([&] { return selected_rows() == (std::vector<int>{1, 2, 3}); }));
    // The rows turn red at the next rebuild.
    EXPECT_TRUE(pump_until([&] {
        return static_cast<table::table_row*>(table_->get_body()->get_item_at_index(2))->is_selected();
    }));
    shoot("table_rows_1_to_3_selected");
    std::vector<event> changed;
    for (const event& e : events_)
        if (e.event_type == event_kind::selection_changed && e.id == 2) changed.push_back(e);
    ASSERT_FALSE(changed.empty());
    EXPECT_EQ(changed.back().l_value, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(changed.back().s_data, "node1|node2|node3");

    ASSERT_TRUE(pump_until([&] { return !table_->are_cells_dirty(); }));
    const vec2i edge{table_at.x + row_header_width + column_width, table_at.y + column_header_height / 2};
    ASSERT_TRUE(point_at(edge));
    input.button(1, true);
    for (int step = 1; step <= 4; ++step) ASSERT_TRUE(point_at({edge.x + step * 10, edge.y}));
    input.button(1, false);
    EXPECT_TRUE(pump_until([&] { return table_->get_column_header(0)->get_width() == column_width + 40; }));
    EXPECT_TRUE(pump_until([&] { return table_->get_cell(4, 0)->get_width() == column_width + 40; }));
    ASSERT_TRUE(point_at(cell_point(5, 2)));
    shoot("table_column_widened");
    int resized = 0;
    for (const event& e : events_)
        if (e.event_type == event_kind::resized && e.id == 2) {
            ++resized;
            EXPECT_EQ(e.i_value, 0);
            EXPECT_TRUE(e.b_value);
        }
    EXPECT_GE(resized, 1);
    // The next column starts where the wider one ends.
    EXPECT_EQ(table_->get_cell(0, 1)->get_position().x, column_width + 40);
}

}  // namespace
}  // namespace kelm::velg::test
