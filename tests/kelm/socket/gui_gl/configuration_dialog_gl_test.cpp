// The System Configuration dialog and the Command Line Arguments dialog drawn with the generated
// skin: each page and the arguments dialog are saved as screenshots for a look, and the page tabs
// show their captions whole.

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "kelm/gl/ui/velg/list.h"
#include "kelm/gl/ui/velg/list_item.h"
#include "kelm/gl/ui/velg/message_box.h"
#include "kelm/gl/ui/velg/tab_widget.h"
#include "kelm/gl/ui/velg/widget.h"
#include "kelm/socket/agent/kestrix.h"
#include "kelm/socket/gui/controller_gui.h"
#include "kelm/socket/gui/controller_gui_ids.h"
#include "tests/kelm/gl/ui/velg_gl/pointer_gl_fixture.h"
#include "tests/kelm/socket/gui/controller_gui_fixture.h"

namespace kelm::socket {
namespace {

using gui_test::base;

// Opens the configuration dialog in a real GL window and checks it both through its widgets and
// through the pixels drawn. SetUp builds a controller node, routes the toolkit's events to its GUI
// and fills the agent with a target, an available upgrade and arguments, so the pages have
// something to show. The tests then open the dialog with send(), find its tab widget through
// tabs() and let frames run before they look or take a screenshot.
class configuration_dialog_gl_test : public velg::test::sized_pointer_gl_test<1100, 700> {
protected:
    void SetUp() override {
        sized_pointer_gl_test::SetUp();
        // An ASSERT failing in the base SetUp returns only from that function, so this one must
        // stop by itself before it uses a window that may not exist.
        if (HasFatalFailure()) return;
        node_ = std::make_unique<gui_test::controller_gui_node>();
        // The callback reads node_ at each event, so the node has to be created first.
        ui().set_event_callback([this](velg::event& e) { node_->gui.on_gui_event(e); });
        auto* root = new velg::widget("", base, true, false, true, {0, 0});
        ui().add_top_container(root);
        node_->gui.create_gui(root);
        kestrix& agent = node_->agent;
        // Taken after the GUI is built and held while the agent is filled, so that its state
        // changes as a whole for other threads.
        std::lock_guard lock(agent.mutex_);
        agent.self_.target_pvi = product_version_info("player", version_number(3, 1, 3), 0, timing::date_time(), "");
        agent.self_.target_valid = true;
        agent.self_.target_runs_latest_installed = true;
        // The upgrade path is keyed by the installed version: 3.1.3 leads to 3.1.4, so an update
        // is known without asking a server.
        agent.self_.upgrade_path[agent.self_.target_pvi] =
            product_version_info("player", version_number(3, 1, 4), 0, timing::date_time(), "");
        agent.self_.startup_delay = 2500;
        agent.settings_.target_arguments = "-no_splash -subnet 10.1.0.0 -windowed";
        // Done after the fields above are set, so the entry in the system list carries the target
        // and the upgrade too.
        agent.get_or_add_system(agent.self_.name) = agent.self_;
        agent.settings_.selected_systems = {agent.self_.name};
    }
    // The controller closes its dialog before the agent goes, the toolkit last.
    void TearDown() override {
        node_.reset();
        sized_pointer_gl_test::TearDown();
    }

    // Hands the event straight to the controller, bypassing the pointer, then runs frames for 200
    // ms so that the dialog has been built and drawn when the caller goes on. The value travels
    // with the event; for configure the tests here pass 0.
    void send(int32_t offset, int32_t value) {
        velg::event e(velg::type_id::button, base + offset, value);
        e.event_type = velg::event_kind::action;
        node_->gui.on_gui_event(e);
        pump_for(std::chrono::milliseconds(200));
    }

    // Looked up anew on each call, so no pointer is kept from before the dialog was opened; the
    // callers assert that it is not null first.
    velg::tab_widget* tabs() {
        return static_cast<velg::tab_widget*>(
            ui().get_item(base + gui_offset::configuration_tabs, velg::type_id::tab_widget));
    }

    std::unique_ptr<gui_test::controller_gui_node> node_;
};

TEST_F(configuration_dialog_gl_test, every_page_and_the_arguments_dialog_are_drawn) {
    send(gui_offset::configure, 0);
    ASSERT_NE(tabs(), nullptr);
    // The order must follow the dialog's pages: entry k names the screenshot of page k, so a page
    // inserted in the middle needs its name at the same place.
    const char* names[] = {"product_selection", "network_configuration", "start_options", "software_update",
                           "edid", "mosaic"};
    for (int k = 0; k < static_cast<int>(std::size(names)); ++k) {
        tabs()->set_current_tab(k);
        pump_for(std::chrono::milliseconds(200));
        EXPECT_EQ(tabs()->get_current_page(), tabs()->get_pages()[static_cast<size_t>(k)]);
        shoot(std::string("configuration_") + names[k]);
    }
    // The loop leaves the last page, index 5, current; the arguments button is pressed with the
    // first page shown again.
    tabs()->set_current_tab(0);
    send(gui_offset::arguments_button, 0);
    const auto& boxes = ui().get_pop_ups();
    ASSERT_FALSE(boxes.empty());
    // The newest pop-up is at the back of the list, so this looks at the arguments dialog and not
    // at the configuration dialog opened before it.
    EXPECT_EQ(boxes.back()->get_title(), "Command Line Arguments");
    shoot("configuration_command_line_arguments");
}

TEST_F(configuration_dialog_gl_test, the_page_tabs_show_their_captions_whole) {
    send(gui_offset::configure, 0);
    ASSERT_NE(tabs(), nullptr);
    pump_for(std::chrono::milliseconds(400));  // faded in
    // A frame is drawn right before the pixels are read, so the buffer holds the tabs in their
    // final state.
    draw_frame();
    const std::vector<unsigned char> pixels = gl::test::read_back_buffer(width, height);
    shoot("configuration_tabs");
    // GL returns rows from the bottom up while window y counts from the top, so the row is
    // flipped; each pixel takes 4 bytes. In a 1100 by 700 window, point (10, 0) lies in row 699,
    // at byte (699 * 1100 + 10) * 4 = 3075640. The caller must keep x and y inside the window.
    const auto bright = [&](int x, int y) {
        const unsigned char* p = &pixels[(static_cast<size_t>(height - 1 - y) * width + static_cast<size_t>(x)) * 4];
        return p[0] > 180 && p[1] > 180 && p[2] > 180;
    };
    const std::vector<velg::list_item*> shown = tabs()->get_tab_list()->get_list_items();
    ASSERT_EQ(shown.size(), tabs()->get_pages().size());
    for (const velg::list_item* tab : shown) {
        // The label as displayed must equal the full one; the pixel test below then shows that it
        // was also drawn in full.
        EXPECT_EQ(tab->get_display_label(), tab->get_label());
        // The text's lit columns span the whole caption's width, not a shortened one's.
        const velg::vec2i at = ui().workspace_to_window(tab->get_absolute_position());
        // Together with the position this bounds the scan to one tab, so a neighbour's bright text
        // is not counted.
        const velg::vec2i size = tab->get_size();
        // Left of the tab's inline button, which may be as bright as the text.
        const int button = tab->has_skin_icon() ? velg::get_backend()
                                                          .skin_image_size(tab->get_skin_icon_element(), 1)
                                                          .value_or(velg::vec2i{})
                                                          .x + 4
                                                : 0;
        // With no bright pixel both stay -1 and the span below comes to 1, which fails for any
        // caption wider than 4 pixels.
        int first = -1, last = -1;
        // Columns are the outer loop, so the first hit is the leftmost lit column and the latest
        // hit the rightmost. The bounds are clamped to the window, which keeps bright() inside the
        // buffer for a tab that reaches over the edge.
        for (int x = std::max(at.x, 0); x < std::min(at.x + size.x - button, width); ++x)
            for (int y = std::max(at.y, 0); y < std::min(at.y + size.y, height); ++y)
                if (bright(x, y)) {
                    if (first < 0) first = x;
                    last = x;
                }
        const int caption = velg::get_backend().text_width(tab->get_label(), tab->get_font());
        // Three columns of slack allow for blank or dim edges of the outer letters. For a caption
        // 80 pixels wide, lit columns 12 to 88 span 77 and pass; 12 to 87 span 76 and fail.
        EXPECT_GE(last - first + 1, caption - 3) << tab->get_label();
    }
}

}  // namespace
}  // namespace kelm::socket
