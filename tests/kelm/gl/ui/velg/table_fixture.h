#pragma once
// A table in a window with its events caught: the fixture of the table tests.

#include <string>
#include <vector>

#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/table.h"
#include "kelm/gl/ui/velg/table_header.h"
#include "tests/kelm/gl/ui/velg/velg_fixture.h"

namespace kelm::velg::test {

class table_fixture : public velg_test {
protected:
    void SetUp() override {
        velg_test::SetUp();
        window_ = new widget("window", 1, true, false, true, {0, 0});
        window_->set_size(800, 600);
        ui().add_top_container(window_);
        subject_ = new table("table", 5);
        window_->insert_item(subject_);
        ui().set_event_callback([this](event& e) { events_.push_back(e); });
    }

    // rows x columns, headers 30 wide and 20 high, columns 50 wide, rows 16 high, each cell
    // named "r<row>c<column>" and each row header "row<row>"; rebuilt.
    void shape(int rows, int columns, int mode) {
        subject_->set_dimensions(static_cast<unsigned>(rows), static_cast<unsigned>(columns));
        subject_->set_row_header_width(30);
        subject_->set_column_header_height(20);
        for (int column = 0; column < columns; ++column) subject_->get_column_header(column)->set_width(50);
        for (int row = 0; row < rows; ++row) {
            auto header = subject_->get_row_header(row);
            header->set_height(16);
            header->set_str_id("row" + std::to_string(row));
            header->set_cell_id(100 + row);
            for (int column = 0; column < columns; ++column)
                subject_->get_cell(row, column)->set_label("r" + std::to_string(row) + "c" + std::to_string(column));
        }
        subject_->get_selection()->set_mode(mode);
        subject_->rebuild_cells();
        ui().process_events();
        events_.clear();
    }

    // The events of one kind caught so far.
    std::vector<event> caught(int kind) const {
        std::vector<event> found;
        for (const event& e : events_)
            if (e.event_type == kind) found.push_back(e);
        return found;
    }

    widget* window_ = nullptr;
    table* subject_ = nullptr;
    std::vector<event> events_;
};

}  // namespace kelm::velg::test
