// The Mosaic window drawn in a real GL window and worked with the X pointer and keyboard: a
// cell dragged onto another swaps their displays, and Ctrl+Alt+Shift+Backspace disables the
// Mosaic at once. Screenshots of the window before and after the drag for a look.

#include <X11/keysym.h>

#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/widget.h"
#include "kelm/log_manager.h"
#include "kelm/system/display/mosaic_control.h"
#include "kelm/system/display_ui/mosaic_ui.h"
#include "tests/kelm/gl/ui/velg_gl/pointer_gl_fixture.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/stderr_capture.h"

namespace kelm::system {
namespace {

using namespace std::chrono_literals;
using velg::vec2i;

// Works a mosaic_ui window with the X pointer and keyboard and checks the configured layout and
// the log. The fixture makes alpha the local system with the simulated machine's two displays, so
// the window opens with two cells in a row; beta is listed without displays. Input passes through
// the toolkit to the event callback and on to the window, so the tests pump until an effect shows
// before they judge it.
constexpr int window_id = 4160;

class mosaic_ui_gl_test : public velg::test::sized_pointer_gl_test<800, 420> {
protected:
    void SetUp() override {
        sized_pointer_gl_test::SetUp();
        // An ASSERT in the base SetUp() does not stop this one, so without the check the window
        // would be built on a toolkit that failed to start.
        if (HasFatalFailure()) return;
        control_.set_local_system_callback([] { return std::string("alpha"); });
        control_.set_systems_callback([] { return std::vector<std::string>{"alpha", "beta"}; });
        control_.set_remote_displays_callback([this](const std::string& name) {
            return name == "alpha" ? control_.get_display_data() : std::vector<basic_display_data>{};
        });
        control_.set_remote_mosaic_callback([this](const std::string&) { return control_.get_mosaic_data(); });
        window_ = new mosaic_ui(&control_, "Mosaic", window_id);
        ui().add_top_container(window_);
        window_->set_position(4, 4);
        ui().set_event_callback([this](velg::event& e) {
            if (window_ && window_->owns_event_id(e.id)) window_->handle_event(e);
        });
        // The tests take positions from both cells, and cell_point() dereferences what cell()
        // finds, so the grid has to exist before a test body runs.
        ASSERT_TRUE(pump_until([&] { return cell(1) != nullptr; }));
    }
    void TearDown() override {
        // The callback refers to this fixture and its window, so it is cleared before the base
        // class takes the toolkit down.
        ui().set_event_callback(nullptr);
        sized_pointer_gl_test::TearDown();
    }

    // Cells have consecutive ids counted from first_cell; the result is null while cell k does not
    // exist.
    velg::item* cell(int k) const {
        return window_->get_item(window_id + mosaic_offset::first_cell + k, velg::type_id::widget);
    }
    // A point on cell k's position label, clear of its display choice.
    vec2i cell_point(int k) const {
        const vec2i corner = cell(k)->get_absolute_position();
        return {corner.x + 30, corner.y + 8};
    }
    bool logged(const std::string& text) const {
        for (const log_message& message : log_manager::instance().get_history())
            if (message.text == text) return true;
        return false;
    }

    test::stderr_capture quiet_;
    test::machine_fixture machine_{"one_gpu_two_displays"};
    mosaic_control control_;
    mosaic_ui* window_ = nullptr;
};

TEST_F(mosaic_ui_gl_test, a_cell_dragged_onto_another_swaps_their_displays) {
    ASSERT_EQ(window_->get_configured_mosaic().display_order, (std::vector<uint32_t>{0, 1}));
    pump_for(300ms);
    shoot("mosaic_window");
    const vec2i from = cell_point(0);
    const vec2i to = cell_point(1);
    ASSERT_TRUE(point_at(from));
    input.button(1, true);
    // The button is held and the drag must have begun before the pointer moves on to the other
    // cell.
    ASSERT_TRUE(pump_until([&] { return ui().is_drag_active(); }));
    // Moves in eight steps, so the toolkit sees a path and not one jump. Multiplying before
    // dividing keeps the steps even: over 80 pixels step 3 adds 30, and step 8 lands exactly on
    // the target.
    for (int step = 1; step <= 8; ++step) ASSERT_TRUE(point_at({from.x + (to.x - from.x) * step / 8, to.y}));
    input.button(1, false);
    EXPECT_TRUE(pump_until([&] { return !ui().is_drag_active(); }));
    pump_for(300ms);
    EXPECT_EQ(window_->get_configured_mosaic().display_order, (std::vector<uint32_t>{1, 0}));
    shoot("mosaic_window_cells_swapped");

    // Released on the cell it started from: nothing changes.
    const vec2i again = cell_point(1);
    ASSERT_TRUE(point_at(again));
    input.button(1, true);
    // Moves a few pixels while staying inside the cell, so the release falls on the cell where the
    // press was.
    ASSERT_TRUE(point_at({again.x + 3, again.y + 3}));
    input.button(1, false);
    pump_for(300ms);
    // The order is still the swapped one, so a drop onto its own cell neither swaps again nor
    // resets.
    EXPECT_EQ(window_->get_configured_mosaic().display_order, (std::vector<uint32_t>{1, 0}));
}

TEST_F(mosaic_ui_gl_test, control_alt_shift_backspace_disables_the_mosaic_at_once) {
    ASSERT_TRUE(point_at(cell_point(0)));
    input.click(1);
    pump_for(200ms);
    // The three modifiers must be down when Backspace arrives. They are released afterwards so
    // that none stays pressed on the X server.
    input.key(XK_Control_L, true);
    input.key(XK_Alt_L, true);
    input.key(XK_Shift_L, true);
    input.tap(XK_BackSpace);
    input.key(XK_Shift_L, false);
    input.key(XK_Alt_L, false);
    input.key(XK_Control_L, false);
    // Only alpha is selected when the window opens, hence one machine. It is disabled in the
    // process, so this fixture needs no unset callback.
    EXPECT_TRUE(pump_until([&] { return logged("Disabling mosaic on 1 machines."); }));
    EXPECT_TRUE(logged("Disabling mosaic for local machine: alpha"));
    EXPECT_TRUE(ui().get_pop_ups().empty()) << "the forced disable shows no box";
}

}  // namespace
}  // namespace kelm::system
