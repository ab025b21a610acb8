#pragma once
// A file dialog over a temporary folder tree of its own, with the drives and network shares it
// sees given by the test, the toolkit's queued events caught, and the process-wide dialog values reset.

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "kelm/gl/ui/velg/combo.h"
#include "kelm/gl/ui/velg/file_dialog.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/list.h"
#include "kelm/gl/ui/velg/list_item.h"
#include "kelm/gl/ui/velg/table.h"
#include "kelm/gl/ui/velg/table_cell.h"
#include "kelm/gl/ui/velg/table_header.h"
#include "kelm/gl/ui/velg/table_selection.h"
#include "kelm/system/file_structure.h"
#include "tests/kelm/gl/ui/velg/velg_fixture.h"
#include "tests/support/test_files.h"

namespace kelm::velg::test {

namespace fs = std::filesystem;

inline constexpr int confirm_type = 77;

class file_dialog_fixture : public velg_test {
protected:
    void SetUp() override {
        velg_test::SetUp();
        ui().set_workspace_size(1280, 1024);
        ui().set_event_callback([this](event& e) { events_.push_back(e); });
        file_dialog::set_remembered_geometry({-1, -1}, {735, 400});
        file_dialog::set_sort_key(0);
        file_dialog::bookmarks().clear();
        root_ = fs::temp_directory_path() /
                ("kestrix-file-dialog-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_);
        file_dialog::set_drive_source([this] { return drives_; });
        file_dialog::set_network_source([this] { return shares_; });
    }
    void TearDown() override {
        delete dialog_;
        dialog_ = nullptr;
        file_dialog::set_drive_source(nullptr);
        file_dialog::set_network_source(nullptr);
        std::error_code ignored;
        fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(root_, ignored);
        velg_test::TearDown();
    }

    std::string path(const std::string& relative) const { return (root_ / relative).string(); }
    void make_file(const std::string& relative, const std::string& content = "x") const {
        fs::create_directories((root_ / relative).parent_path());
        kelm::test::write_file(path(relative), content);
    }
    void make_folder(const std::string& relative) const { fs::create_directories(root_ / relative); }

    // The confirm button answers with an event of its own type, whose text is the result.
    file_dialog* open(int mode, const std::string& folder, std::vector<file_type_filter> filters = {}) {
        event confirmed(confirm_type, 1);
        event extra(confirm_type, 3);
        dialog_ = new file_dialog("Open", invalid_id, true, message_box_button("Open", 1, confirmed, 13),
                                  message_box_button("Cancel", 0, event(), 27), message_box_button("Import", 2, extra, -1),
                                  filters, mode, folder);
        return dialog_;
    }

    std::vector<std::string> names() const {
        std::vector<std::string> shown;
        for (int row = 0; row < dialog_->get_file_table()->get_row_count(); ++row)
            shown.push_back(dialog_->get_row_name(row));
        return shown;
    }
    std::string cell_text(int row, int column) const {
        auto* cell = dynamic_cast<table_cell*>(dialog_->get_file_table()->get_cell(row, column).get());
        return cell ? cell->get_text() : "<none>";
    }
    int row_of(const std::string& name) const {
        const std::vector<std::string> shown = names();
        const auto found = std::find(shown.begin(), shown.end(), name);
        return found == shown.end() ? -1 : static_cast<int>(found - shown.begin());
    }
    // The row chosen as a click would, with the table's selection event handled.
    void click_row(const std::string& name) {
        const int row = row_of(name);
        ASSERT_GE(row, 0) << name;
        dialog_->get_file_table()->get_selection()->set_cell({row, 0});
        event changed(type_id::table, invalid_id);
        changed.event_type = event_kind::selection_changed;
        dialog_->on_file_table_event(changed);
    }
    std::string shown_folder() const { return dialog_->get_current_folder()->get_full_path(); }

    // The confirm results sent so far.
    std::vector<std::string> results() {
        ui().process_events();
        std::vector<std::string> found;
        for (const event& e : events_)
            if (e.type == confirm_type) found.push_back(e.s_value);
        return found;
    }
    // The text of the message box on top of the dialog; empty when none.
    message_box* top_box() const {
        const auto& boxes = ui().get_pop_ups();
        return boxes.empty() || boxes.back() == dialog_ ? nullptr : boxes.back();
    }
    std::string top_message() const { return top_box() ? top_box()->get_text() : ""; }
    // Presses a button of the box on top, lets its answer run, and draws a frame: the frame pass
    // takes the answered box off the stack.
    void answer(int button) {
        message_box* box = top_box();
        ASSERT_NE(box, nullptr);
        event pressed;
        if (button == 0) box->button_0_pressed(pressed);
        if (button == 1) box->button_1_pressed(pressed);
        if (button == 2) box->button_2_pressed(pressed);
        ui().process_events();
        ui().draw();
    }
    velg_interface& ui() const { return velg_interface::instance(); }

    fs::path root_;
    std::vector<std::string> drives_;
    std::vector<network_share> shares_;
    file_dialog* dialog_ = nullptr;
    std::vector<event> events_;
};

}  // namespace kelm::velg::test
