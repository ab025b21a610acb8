// The file dialog with a real pointer and keyboard, over a temporary folder: XTest clicks rows of
// the file table and the folder tree and types keys that open folders, go back, select by the
// first letters and confirm; every step is drawn and some are saved as screenshots.

#include <GL/glew.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "kelm/gl/texture.h"
#include "kelm/gl/ui/velg/file_dialog.h"
#include "kelm/gl/ui/velg/icon.h"
#include "kelm/gl/ui/velg/list.h"
#include "kelm/gl/ui/velg/list_item.h"
#include "kelm/gl/ui/velg/table.h"
#include "kelm/gl/ui/velg/table_cell.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/system/file_structure.h"
#include "tests/kelm/gl/ui/velg_gl/pointer_gl_fixture.h"
#include "tests/support/test_files.h"

namespace kelm::velg::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int confirm_type = 77;

class file_dialog_gl_test : public sized_pointer_gl_test<900, 560> {
protected:
    void SetUp() override {
        sized_pointer_gl_test::SetUp();
        if (HasFatalFailure()) return;
        root_ = fs::temp_directory_path() / ("kestrix-file-dialog-gl-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        for (const char* folder : {"alpha", "beta"}) fs::create_directories(root_ / folder);
        for (const char* file : {"cue1.txt", "cue10.txt", "cue2.txt", "beta/inner.txt", "show.mov"})
            kelm::test::write_file((root_ / file).string(), "x");
        ui().set_event_callback([this](event& e) { events_.push_back(e); });
        file_dialog::set_remembered_geometry({-1, -1}, {735, 400});
        file_dialog::set_drive_source([this] { return std::vector<std::string>{root_.string()}; });
        dialog_ = new file_dialog("Open a cue list", invalid_id, true,
                                  message_box_button("Open", 1, event(confirm_type, 1), 13),
                                  message_box_button("Cancel", 0, event(), 27), message_box_button(), {}, mode_open_file,
                                  root_.string());
        ui().push_message_box(dialog_, true);
        pump_until([&] { return dialog_->get_folder_tree()->get_row_count() == 2; });
    }
    void TearDown() override {
        file_dialog::set_drive_source(nullptr);
        sized_pointer_gl_test::TearDown();
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    void settle() { pump_for(150ms); }
    bool click_at(vec2i at) {
        if (!point_at(at)) return false;
        input.click(1);
        settle();
        return true;
    }
    static vec2i middle_of(const item& target) {
        const vec2i at = target.get_absolute_position();
        return {at.x + std::min(target.get_width() / 2, 40), at.y + target.get_height() / 2};
    }
    int row_of(const std::string& name) const {
        for (int row = 0; row < dialog_->get_file_table()->get_row_count(); ++row)
            if (dialog_->get_row_name(row) == name) return row;
        return -1;
    }
    bool click_row(const std::string& name) {
        const int row = row_of(name);
        if (row < 0) return false;
        return click_at(middle_of(*dialog_->get_file_table()->get_cell(row, 0).get()));
    }
    void tap(KeySym key) {
        input.tap(key);
        settle();
    }
    std::string shown() const { return dialog_->get_current_folder()->get_full_path(); }
    std::string selected() const {
        const auto& chosen = dialog_->get_selection();
        return chosen.size() == 1 && chosen[0] ? chosen[0]->name : "";
    }
    // The GL texture the name cell of the row shows; 0 without an icon.
    uint32_t name_icon(const std::string& name) const {
        auto* cell = dynamic_cast<table_cell*>(dialog_->get_file_table()->get_cell(row_of(name), 0).get());
        if (!cell || !cell->get_icon()->is_visible() || !cell->get_icon()->get_texture()) return 0;
        return cell->get_icon()->get_texture()->get_gl_name();
    }
    // The frame as it stands after the step, saved.
    void take(const std::string& name) {
        settle();
        shoot(name);
    }

    std::vector<event> events_;
    fs::path root_;
    file_dialog* dialog_ = nullptr;
};

TEST_F(file_dialog_gl_test, clicks_and_keys_open_folders_go_back_select_by_letters_and_confirm) {
    ASSERT_EQ(row_of("alpha"), 0);
    EXPECT_EQ(row_of("cue2.txt"), 3);
    // Folders and files show the skin's two images; the tree's drive row the folder, its root none.
    const uint32_t folder = name_icon("alpha");
    EXPECT_NE(folder, 0u);
    EXPECT_EQ(name_icon("beta"), folder);
    EXPECT_NE(name_icon("cue1.txt"), 0u);
    EXPECT_NE(name_icon("cue1.txt"), folder);
    list* rows = dialog_->get_folder_tree();
    EXPECT_EQ(rows->get_list_item(0)->get_icon(), nullptr);
    ASSERT_NE(rows->get_list_item(1)->get_icon(), nullptr);
    EXPECT_EQ(rows->get_list_item(1)->get_icon()->get_gl_name(), folder);
    take("file_dialog_opened");

    ASSERT_TRUE(click_row("beta"));
    EXPECT_TRUE(pump_until([&] { return selected() == "beta"; }));
    tap(XK_Return);
    EXPECT_TRUE(pump_until([&] { return shown() == (root_ / "beta").string(); }));
    EXPECT_TRUE(pump_until([&] { return row_of("inner.txt") == 0; }));
    take("file_dialog_in_beta");

    tap(XK_BackSpace);
    EXPECT_TRUE(pump_until([&] { return shown() == root_.string() && selected() == "beta"; }));
    tap(XK_s);
    EXPECT_TRUE(pump_until([&] { return selected() == "show.mov"; }));
    // A pause ends the prefix "S"; C, C then steps from the first cue to the second.
    std::this_thread::sleep_for(600ms);
    tap(XK_c);
    tap(XK_c);
    EXPECT_TRUE(pump_until([&] { return selected() == "cue2.txt"; }));
    take("file_dialog_typed_c_twice");

    // The tree's drive row opens the drive; "Computer" lists the drives.
    list* tree = dialog_->get_folder_tree();
    ASSERT_TRUE(click_at(middle_of(*tree->get_list_item(0))));
    EXPECT_TRUE(pump_until([&] { return shown() == "Computer"; }));
    take("file_dialog_computer");
    ASSERT_TRUE(click_at(middle_of(*tree->get_list_item(1))));
    EXPECT_TRUE(pump_until([&] { return shown() == root_.string(); }));
    // A double click unfolds the drive: its folders below it, each with the folder image.
    ASSERT_TRUE(point_at(middle_of(*tree->get_list_item(1))));
    input.click(1);
    input.click(1);
    ASSERT_TRUE(pump_until([&] { return tree->get_row_count() == 4; }));
    EXPECT_EQ(tree->get_list_item(2)->get_label(), "alpha");
    ASSERT_NE(tree->get_list_item(2)->get_icon(), nullptr);
    EXPECT_EQ(tree->get_list_item(2)->get_icon()->get_gl_name(), folder);
    take("file_dialog_tree_unfolded");

    ASSERT_TRUE(click_row("cue10.txt"));
    EXPECT_TRUE(pump_until([&] { return selected() == "cue10.txt"; }));
    take("file_dialog_file_chosen");
    tap(XK_Return);
    EXPECT_TRUE(pump_until([&] {
        for (const event& e : events_)
            if (e.type == confirm_type) return true;
        return false;
    }));
    std::string result;
    for (const event& e : events_)
        if (e.type == confirm_type) result = e.s_value;
    EXPECT_EQ(result, (root_ / "cue10.txt").string());
}

}  // namespace
}  // namespace kelm::velg::test
