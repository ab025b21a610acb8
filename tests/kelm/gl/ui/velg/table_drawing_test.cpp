// A cell's content, vertex lists and draw ranges are made by its first draw, so that the many
// cells of a large table that are never shown cost nothing to draw: a cell whose text changed
// while it was off-screen, or after it was drawn, must draw exactly as one that had the text from
// the start, and lay its content out as a cell that made it at once.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kelm/gl/ui/velg/icon.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/table.h"
#include "kelm/gl/ui/velg/table_cell.h"
#include "kelm/gl/ui/velg/table_header.h"
#include "tests/kelm/gl/ui/velg/velg_fixture.h"

namespace kelm::velg::test {
namespace {

constexpr int rows = 40;
constexpr int changed_row = 37;
const std::string changed_text = "a text set later";

// How the last page's changed cell came to hold its text.
enum class history { text_from_start, changed_while_off_screen, changed_after_drawn };

class table_drawing_test : public velg_painter_test {
protected:
    // A fresh table of `rows` rows of two cells "r<row>c<column>", 120 x 16, in a 300 x 200
    // window; not rebuilt yet.
    table* show_table() {
        if (window_) ui().remove_top_container(window_, true);
        ui().set_workspace_size(800, 600);
        window_ = new widget("window", 1, true, false, true, {0, 0});
        window_->set_size(300, 200);
        ui().add_top_container(window_);
        auto* subject = new table("table", 5);
        subject->set_size(300, 200);
        window_->insert_item(subject);
        subject->set_dimensions(rows, 2);
        subject->set_row_header_width(30);
        subject->set_column_header_height(20);
        for (int column = 0; column < 2; ++column) subject->get_column_header(column)->set_width(120);
        for (int row = 0; row < rows; ++row) {
            subject->get_row_header(row)->set_height(16);
            for (int column = 0; column < 2; ++column)
                subject->get_cell(row, column)->set_label("r" + std::to_string(row) + "c" + std::to_string(column));
        }
        return subject;
    }

    // A fresh table of `rows` rows in a 300 x 200 window, its body scrolled to the end after the
    // history, and what the frame that shows the last page draws. Texts that an earlier frame
    // prepared are not prepared again, so the preparing is left out.
    std::vector<painter_call> last_page_after(history past) {
        table* subject = show_table();
        const auto change = [&] {
            auto cell = subject->get_cell(changed_row, 1);
            cell->set_label(changed_text);
            auto* with_icon = dynamic_cast<table_cell*>(cell.get());
            ASSERT_NE(with_icon, nullptr);
            with_icon->set_icon_forced(true);
        };
        if (past == history::text_from_start) change();
        subject->rebuild_cells();
        if (past == history::changed_after_drawn) subject->get_body()->set_scroll_position(1.0);
        ui().draw();
        if (past != history::text_from_start) {
            change();
            subject->rebuild_cells();
        }
        subject->get_body()->set_scroll_position(1.0);
        painter_->calls.clear();
        ui().draw();
        std::vector<painter_call> drawing = painter_->calls;
        std::erase_if(drawing, [](const painter_call& call) { return call.name.rfind("prepare_text", 0) == 0; });
        return drawing;
    }

    widget* window_ = nullptr;
};

TEST_F(table_drawing_test, a_cell_changed_off_screen_or_after_its_first_draw_draws_as_one_made_with_its_text) {
    const std::vector<painter_call> expected = last_page_after(history::text_from_start);
    const auto drawn_text = [](const std::vector<painter_call>& calls) {
        for (const painter_call& call : calls)
            if (call.name == "draw_text " + changed_text) return true;
        return false;
    };
    ASSERT_TRUE(drawn_text(expected)) << "the changed cell is on the last page";
    for (const history past : {history::changed_while_off_screen, history::changed_after_drawn}) {
        const std::vector<painter_call> drawn = last_page_after(past);
        ASSERT_EQ(drawn.size(), expected.size()) << static_cast<int>(past);
        for (size_t n = 0; n < drawn.size(); ++n) {
            EXPECT_EQ(drawn[n].name, expected[n].name) << static_cast<int>(past) << " call " << n;
            EXPECT_EQ(drawn[n].numbers, expected[n].numbers) << static_cast<int>(past) << " call " << n;
            EXPECT_EQ(drawn[n].vertices, expected[n].vertices) << static_cast<int>(past) << " call " << n;
        }
    }
}

TEST_F(table_drawing_test, unseen_cells_keep_their_text_alone_and_drawn_ones_lay_out_as_if_made_at_once) {
    table* subject = show_table();
    subject->get_cell(0, 1)->set_alignment(2, 1);
    {
        auto header = subject->get_row_header(0);
        header->set_sort_state(1);
        header->set_needs_redraw(true);
    }
    subject->rebuild_cells();
    const auto text_cell = [subject](int row, int column) {
        return static_cast<table_cell*>(subject->get_cell(row, column).get());
    };
    EXPECT_FALSE(text_cell(0, 1)->has_content());
    EXPECT_EQ(text_cell(0, 1)->get_text(), "r0c1");
    ui().draw();
    // The window shows some 11 rows of 16 pixels: the last rows stay bare.
    EXPECT_TRUE(text_cell(0, 1)->has_content());
    EXPECT_FALSE(text_cell(rows - 1, 1)->has_content());
    EXPECT_EQ(text_cell(rows - 1, 1)->get_text(), "r39c1");

    table_cell at_once(7);
    at_once.set_label("r0c1");
    at_once.set_alignment(2, 1);
    at_once.update_cell_bounds(120, 16);
    const table_cell& drawn = *text_cell(0, 1);
    EXPECT_EQ(drawn.get_cell_label()->get_label(), "r0c1");
    EXPECT_EQ(drawn.get_cell_label()->get_alignment(), (vec2i{2, 1}));
    EXPECT_EQ(drawn.get_cell_label()->get_size(), at_once.get_cell_label()->get_size());
    EXPECT_EQ(drawn.get_item_container()->get_position(), at_once.get_item_container()->get_position());
    EXPECT_EQ(drawn.get_item_container()->get_size(), at_once.get_item_container()->get_size());
    EXPECT_FALSE(drawn.get_icon()->is_visible());
    // A header's indicator comes with its first sorted state, before the text.
    const table_header& sorted = *subject->get_row_header(0);
    EXPECT_EQ(sorted.get_item_container()->get_items(),
              (std::vector<item*>{sorted.get_sort_button(), sorted.get_cell_label()}));
    EXPECT_EQ(sorted.get_sort_button()->get_skin_type(), skin_sort_indicator);
}

}  // namespace
}  // namespace kelm::velg::test
