// A combo and a tab widget worked through a real X server: the pointer opens the combo, keys
// typed into its drop-down filter the entries and Down then Enter pick one; a click on a tab shows
// its page. Screenshots of the open drop-down and of both results.

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kelm/gl/gl_window.h"
#include "kelm/gl/ui/velg/combo.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/list_item.h"
#include "kelm/gl/ui/velg/row_list.h"
#include "kelm/gl/ui/velg/tab_widget.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg/widget.h"
#include "kelm/gl/ui/velg_gl/gl_half.h"
#include "kelm/gl/ui/velg_gl/velg_toolkit_input.h"
#include "tests/kelm/gl/message_pump.h"
#include "tests/kelm/gl/screenshot.h"
#include "tests/support/x11_input.h"

namespace kelm::velg::test {
namespace {

using gl::test::pump_until;

// Input takes the full way round: the fixture sends pointer moves and keys to the X server,
// pump_until handles the window messages they cause, and the installed toolkit input hands them to
// the interface. The tests then wait on the widgets' own state, and check the events that the
// callback has gathered in the fixture. Each test builds a fresh window, interface and top
// container, and inserts its own widget there.
constexpr int window_x = 100;
constexpr int window_y = 100;
constexpr int width = 480;
constexpr int height = 320;

class combo_tab_gl_test : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(input.is_open()) << "an X display is needed (DISPLAY)";
        window = std::make_unique<gl::gl_window>("kestrix combo_tab_gl_test", window_x, window_y, width, height,
                                                 platform::ws_popup, true);
        ASSERT_TRUE(window->is_valid());
        window->create_context(true, 0, true);
        // The interface is a singleton, so an instance left from before is dropped first. The GL
        // half and the skin come after create_context because they need a current context.
        velg_interface::destroy_instance();
        install_gl_half();
        ui().init_skin(KESTRIX_SKIN_DIR);
        ui().set_workspace_size(width, height);
        ui().set_event_callback([this](event& e) { events.push_back(e); });
        gl::set_toolkit_input(&toolkit);
        // Screen (105, 105) is inside the window but outside the container, which starts at (20,
        // 20) within it.
        input.move_pointer(window_x + 5, window_y + 5);
        window->bring_to_foreground();
        // Typed keys go to the window that has the focus, so no test may start before this holds.
        ASSERT_TRUE(pump_until([&] { return window->is_foreground(); }));
        top = new widget("Output", 1, true, true, false, {0, 0});
        top->set_size(400, 240);
        ui().add_top_container(top);
        top->set_position(20, 20);
    }
    // The toolkit's pointer to a fixture member is cleared first; the window goes last, so its
    // context still exists while the GL half and the interface are taken down.
    void TearDown() override {
        gl::set_toolkit_input(nullptr);
        uninstall_gl_half();
        velg_interface::destroy_instance();
        window.reset();
    }

    static velg_interface& ui() { return velg_interface::instance(); }

    // The pointer rests on the item (the window has seen it there) before the button goes down.
    void click(const item& shown) {
        const vec2i at = shown.get_absolute_position();
        input.move_pointer(window_x + at.x + shown.get_width() / 2, window_y + at.y + shown.get_height() / 2);
        // A failed wait leaves only this helper, without a click; the calling test runs on to its
        // own next check.
        ASSERT_TRUE(pump_until([&] { return shown.is_hovered(); }));
        input.click(1);
    }
    // Looks through everything gathered since SetUp; order and repeats don't matter.
    bool sent(int type, int kind) const {
        for (const event& e : events)
            if (e.type == type && e.event_type == kind) return true;
        return false;
    }
    // One frame of the interface on a cleared window, saved.
    void shoot(const std::string& name) {
        glViewport(0, 0, width, height);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ui().draw();
        // Read straight after drawing, before anything swaps the buffers.
        const std::vector<unsigned char> pixels = gl::test::read_back_buffer(width, height);
        EXPECT_TRUE(gl::test::save_png(gl::test::screenshot_folder("kelm_gl_ui_velg_gl") / (name + ".png"), width,
                                       height, pixels));
    }

    kelm::test::x11_input input;
    velg_toolkit_input toolkit;
    std::unique_ptr<gl::gl_window> window;
    // Handed to the interface in SetUp; the fixture never deletes it.
    widget* top = nullptr;
    std::vector<event> events;
};

TEST_F(combo_tab_gl_test, a_combo_is_picked_by_typing_into_its_drop_down) {
    auto* box = new combo("Display", 5);
    int id = 40;
    // The id is raised before use, so the entries get 41 to 45 and "Relay monitor", the fourth,
    // gets 44.
    for (const char* name : {"Main stage", "Display port 2", "Side screen", "Relay monitor", "Gallery wall"})
        box->insert_item({name, ++id});
    box->set_size(200, box->get_height());
    top->insert_item(box);
    box->set_position(20, 20);

    click(*box);
    ASSERT_TRUE(pump_until([&] { return box->get_drop_down() != nullptr; }));
    for (const KeySym symbol : {XK_r, XK_e, XK_l}) input.tap(symbol);
    ASSERT_TRUE(pump_until([&] { return box->get_search_text() == "rel"; })) << box->get_search_text();
    // Only "Relay monitor" contains the typed letters, and only when case is ignored.
    EXPECT_EQ(box->get_drop_down()->get_row_count(), 1);
    shoot("combo_typed_rel");

    // Down moves onto the one row left by the filter and Enter picks it, which closes the
    // drop-down.
    input.tap(XK_Down);
    input.tap(XK_Return);
    ASSERT_TRUE(pump_until([&] { return box->get_drop_down() == nullptr; }));
    EXPECT_EQ(box->get_label(), "Relay monitor");
    EXPECT_EQ(box->get_current_id(), 44);
    EXPECT_TRUE(sent(type_id::combo, event_kind::selection_changed));
    shoot("combo_picked_by_typing");
}

TEST_F(combo_tab_gl_test, a_click_on_a_tab_shows_its_page) {
    auto* tabs = new tab_widget("Settings", 7, true, false, true, {0, 0}, false);
    for (const char* name : {"Network", "Displays", "Target"}) {
        auto* page = new widget(name, invalid_id, true, true, false, {0, 0});
        page->insert_item(new label(std::string(name) + " settings", invalid_id));
        page->set_size(360, 120);
        tabs->insert_item(page);
    }
    top->insert_item(tabs);
    tabs->set_position(10, 10);
    // Starting on page 0 makes the click on row 2 a real change.
    ASSERT_EQ(tabs->get_current_tab_id(), 0);

    // Rows count from 0 in the order of insertion, so row 2 is "Target".
    click(*tabs->get_tab_list()->get_row(2));
    ASSERT_TRUE(pump_until([&] { return tabs->get_current_tab_id() == 2; }));
    EXPECT_TRUE(tabs->get_pages()[2]->is_visible());
    EXPECT_FALSE(tabs->get_pages()[0]->is_visible());
    EXPECT_TRUE(sent(type_id::tab_widget, event_kind::selection_changed));
    shoot("tab_switched_by_click");
}

}  // namespace
}  // namespace kelm::velg::test
