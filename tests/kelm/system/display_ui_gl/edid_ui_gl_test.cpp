// The EDID window drawn with the generated skin under a real pointer: XTest clicks a display of
// the list, whose EDID fills the resolution boxes, then a box and the "Show Enabled Only"
// toggle; and, where the desktop has no file chooser, the read button, which opens the
// toolkit's own file dialog. The window is saved as a screenshot at each step for a look.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "kelm/gl/ui/velg/button.h"
#include "kelm/gl/ui/velg/check_box.h"
#include "kelm/gl/ui/velg/combo.h"
#include "kelm/gl/ui/velg/file_dialog.h"
#include "kelm/gl/ui/velg/list.h"
#include "kelm/gl/ui/velg/list_item.h"
#include "kelm/gl/ui/velg/toggle.h"
#include "kelm/invalid_id.h"
#include "kelm/system/display/mosaic_control.h"
#include "kelm/system/display_ui/edid_ui.h"
#include "tests/kelm/gl/ui/velg_gl/pointer_gl_fixture.h"
#include "tests/kelm/system/display/edid_samples.h"
#include "tests/kelm/system/display_ui/reported_display.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_support.h"

namespace kelm::system {
namespace {

using velg::vec2i;

// Works an edid_ui window with real pointer clicks and waits for its items to show the result. The
// fixture has two systems report the same two displays with one sample EDID, and routes the
// toolkit's events to the window. One test goes from a clicked display to its resolution boxes and
// their filter, the other reads the same EDID from a file through the toolkit's dialog. Input
// arrives asynchronously, so results are awaited with pump_until() rather than checked right after
// a click.
constexpr int window_id = 1000 + 3059;

using test::reported_display;

class edid_ui_gl_test : public velg::test::sized_pointer_gl_test<1000, 700> {
protected:
    void SetUp() override {
        sized_pointer_gl_test::SetUp();
        // A fatal failure in the base SetUp() only returns from that function, so it has to be
        // tested here before the toolkit is used.
        if (HasFatalFailure()) return;
        control_.set_local_system_callback([] { return "render-01"; });
        control_.set_systems_callback([] { return std::vector<std::string>{"render-01", "render-02"}; });
        const edid_info& edid = edid_;
        // The lambda captures a copy of the EDID itself, although edid is a reference, so the
        // callback does not depend on the fixture's member.
        control_.set_remote_displays_callback([edid](const std::string&) {
            return std::vector<basic_display_data>{reported_display(0, edid), reported_display(1, edid)};
        });
        window_ = new edid_ui(&control_, "EDID", window_id);
        ui().add_top_container(window_);
        window_->set_position(7, 10);
        ui().set_event_callback([this](velg::event& e) {
            // Events of items outside the window's id range, such as those of a dialog, are not
            // handed to it.
            if (window_->owns_event_id(e.id)) window_->handle_event(e);
        });
    }

    // Takes the item's offset from the window id; the type has to match as well.
    velg::item* child(int offset, int type) { return window_->get_item(window_id + offset, type); }
    // The middle of an item, in window coordinates.
    static vec2i middle(const velg::item& target) {
        // The position is absolute because the pointer works in window coordinates: an item at
        // (100, 40) of size 80 x 20 gives (140, 50).
        const vec2i at = target.get_absolute_position();
        return {at.x + target.get_width() / 2, at.y + target.get_height() / 2};
    }
    bool click(vec2i at) {
        // A false result means the pointer could not be placed, and no button is pressed then. The
        // short pump afterwards lets the press and release reach the toolkit.
        if (!point_at(at)) return false;
        input.click(1);
        pump_for(std::chrono::milliseconds(150));
        return true;
    }
    // All resolution boxes share one id, so counting the items with that id counts the boxes.
    size_t box_count() { return window_->get_items_by_id(window_id + edid_ui::resolution_box, velg::type_id::check_box).size(); }

    // The video block lists eight modes, which is where the 8 boxes awaited in both tests come
    // from.
    const edid_info edid_ =
        test::sample_edid({test::sample_cta_block({test::video_data_block({16, 76, 31, 4, 2, 17, 19, 34})})});
    test::machine_fixture machine_{"one_gpu_two_displays"};
    mosaic_control control_;
    edid_ui* window_ = nullptr;
};

TEST_F(edid_ui_gl_test, a_clicked_display_shows_its_edid_and_a_box_click_hides_under_show_enabled_only) {
    pump_for(std::chrono::milliseconds(100));
    shoot("edid_window_opened");
    auto* displays = static_cast<velg::list*>(child(edid_ui::displays_list, velg::type_id::list));
    ASSERT_NE(displays, nullptr);
    ASSERT_EQ(displays->get_row_count(), 2);
    // Row 1 is clicked rather than row 0. Both displays carry the same EDID, so the boxes alone
    // would not show which was picked; the displays list checked below does.
    ASSERT_TRUE(click(middle(*displays->get_list_item(1))));
    ASSERT_TRUE(pump_until([&] { return box_count() == 8; })) << box_count();
    EXPECT_EQ(window_->get_edid().displays, std::vector<uint32_t>{1});
    shoot("edid_window_display_picked");

    // One of the boxes, whichever the lookup finds.
    auto* box = static_cast<velg::check_box*>(child(edid_ui::resolution_box, velg::type_id::check_box));
    ASSERT_TRUE(click(middle(*box)));
    // The boxes start checked, so one click clears this one. That makes it the box the filter must
    // hide.
    EXPECT_TRUE(pump_until([&] { return !box->is_checked(); }));
    auto* enabled_only = static_cast<velg::toggle*>(child(edid_ui::show_enabled_only_toggle, velg::type_id::toggle));
    ASSERT_TRUE(click(middle(*enabled_only)));
    // The filter hides the box rather than deleting it, which is why the pointer taken earlier can
    // still be asked.
    EXPECT_TRUE(pump_until([&] { return !box->is_visible(); }));
    shoot("edid_window_enabled_only");
}

TEST_F(edid_ui_gl_test, without_a_desktop_file_chooser_the_read_button_opens_the_toolkits_file_dialog) {
    const test::temp_dir folder;
    // With PATH naming only the temporary folder, no file chooser program can be found through it.
    // The variable is replaced before the click and only for the length of this test.
    const test::scoped_environment_variable no_chooser("PATH", folder.path());
    ASSERT_TRUE(edid_.save_file(folder.file("wall.bin")));
    pump_for(std::chrono::milliseconds(100));
    auto* read = child(edid_ui::read_file_button, velg::type_id::button);
    ASSERT_NE(read, nullptr);
    ASSERT_TRUE(click(middle(*read)));
    velg::file_dialog* dialog = nullptr;
    ASSERT_TRUE(pump_until([&] {
        const auto& boxes = ui().get_pop_ups();
        // The dialog is expected as the newest pop-up. The cast gives null for any other kind of
        // box, so the wait goes on until a file dialog is there.
        return !boxes.empty() && (dialog = dynamic_cast<velg::file_dialog*>(boxes.back())) != nullptr;
    }));
    EXPECT_EQ(dialog->get_title(), "Read an EDID from file");
    dialog->open_folder(folder.path(), true);
    dialog->get_file_name_field()->set_label("wall.bin");
    pump_for(std::chrono::milliseconds(300));
    shoot("edid_read_in_the_toolkits_file_dialog");

    // The name committed, as Enter in its field does: the file's EDID fills the window.
    velg::event typed(velg::type_id::combo, invalid_id);
    typed.event_type = velg::event_kind::text_changed;
    typed.s_value = "wall.bin";
    // The event is handed straight to the dialog, so it needs no real item id. Both the field and
    // the event carry the name.
    dialog->on_file_name_event(typed);
    ASSERT_TRUE(pump_until([&] { return box_count() == 8; })) << box_count();
    // The EDID must come back equal to the one saved, so writing the file and reading it through
    // the dialog lose nothing.
    EXPECT_EQ(window_->get_edid().edid, edid_);
    shoot("edid_read_from_the_chosen_file");
}

}  // namespace
}  // namespace kelm::system
