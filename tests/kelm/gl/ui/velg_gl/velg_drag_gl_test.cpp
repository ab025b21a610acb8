// Drag and drop with a real pointer: XTest presses on one panel, moves onto another that
// accepts the payload and releases there; the window procedure hands every step to the toolkit,
// which draws the payload's icon at the pointer and delivers the drop.

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "kelm/gl/gl_window.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg/widget.h"
#include "kelm/gl/ui/velg_gl/gl_half.h"
#include "kelm/gl/ui/velg_gl/velg_toolkit_input.h"
#include "kelm/platform/window_messages.h"
#include "tests/kelm/gl/screenshot.h"
#include "tests/support/x11_input.h"

namespace kelm::velg::test {
namespace {

using namespace std::chrono_literals;

constexpr int window_x = 120;
constexpr int window_y = 90;
constexpr int width = 360;
constexpr int height = 200;
constexpr int clip_type = 3;
// The icon a list shows for one dragged row.
constexpr int list_row_icon = 65;

// A framed panel in one colour, as a drag source or a drop target.
class panel : public widget {
public:
    panel(const std::string& label, int id, const rgba& colour) : widget(label, id, true, false, false, {0, 0}) {
        set_draw_frame(true);
        set_colors(colour, colour);
        set_size(90, 30);
    }
};

// A panel whose clip is dragged away once the pointer moves with the button held.
class clip_panel : public panel {
public:
    using panel::panel;
    bool mouse_event(const mouse_info& info) override {
        if (info.action != mouse_drag_move) return panel::mouse_event(info);
        drag_data clip;
        clip.icon_skin_type = list_row_icon;
        clip.type_id = clip_type;
        clip.id = get_id();
        clip.name = get_label();
        clip.source = this;
        velg_interface::instance().begin_drag(clip);
        return true;
    }
};

class velg_drag_gl_test : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(input_.is_open()) << "an X display is needed (DISPLAY)";
        window_ = std::make_unique<gl::gl_window>("kestrix velg_drag_gl_test", window_x, window_y, width, height,
                                                  platform::ws_popup, true);
        ASSERT_TRUE(window_->is_valid());
        window_->create_context(true, 0, true);
        velg_interface::destroy_instance();
        install_gl_half();
        ui().init_skin(KESTRIX_SKIN_DIR);
        ui().set_workspace_size(width, height);
        ui().set_event_callback([this](event& e) { dropped_.push_back(e); });
        gl::set_toolkit_input(&toolkit_);
        input_.move_pointer(window_x + 5, window_y + 5);
        window_->bring_to_foreground();
        run_until([&] { return window_->is_foreground(); });
    }
    void TearDown() override {
        gl::set_toolkit_input(nullptr);
        uninstall_gl_half();
        velg_interface::destroy_instance();
        window_.reset();
    }

    static velg_interface& ui() { return velg_interface::instance(); }

    // Frames with the window's messages between them until the condition holds (2 s at most).
    bool run_until(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + 2s;
        while (!condition() && std::chrono::steady_clock::now() < deadline) {
            platform::window_message message;
            while (platform::peek_message(message)) {
                platform::translate_message(message);
                platform::dispatch_message(message);
            }
            glViewport(0, 0, width, height);
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            ui().draw();
            std::this_thread::sleep_for(5ms);
        }
        return condition();
    }
    // Moves the pointer to a window point and waits until the toolkit has it.
    bool point_at(vec2i at) {
        input_.move_pointer(window_x + at.x, window_y + at.y);
        return run_until([&] { return ui().get_mouse_info().position == at; });
    }
    void shoot(const std::string& name) {
        const std::vector<unsigned char> pixels = gl::test::read_back_buffer(width, height);
        EXPECT_TRUE(gl::test::save_png(gl::test::screenshot_folder("kelm_gl_ui_velg_gl") / (name + ".png"), width,
                                       height, pixels));
    }

    kelm::test::x11_input input_;
    velg_toolkit_input toolkit_;
    std::unique_ptr<gl::gl_window> window_;
    std::vector<event> dropped_;
};

TEST_F(velg_drag_gl_test, a_panel_dragged_onto_one_that_accepts_it_is_dropped_there) {
    auto* top = new widget("Clips", 1, true, true, false, {0, 0});
    top->set_size(300, 140);
    ui().add_top_container(top);
    top->set_position(30, 30);
    auto* source = new clip_panel("Clip A", 10, {0.2, 0.4, 1, 1});
    top->insert_item(source);
    source->set_position(20, 50);
    auto* target = new panel("Deck", 20, {0.2, 1, 0.3, 1});
    top->insert_item(target);
    target->set_position(180, 50);
    target->set_accept_drop(true);
    target->set_accepted_drag_types({clip_type});

    ASSERT_TRUE(point_at({30 + 20 + 45, 30 + 50 + 15}));
    input_.button(1, true);
    ASSERT_TRUE(point_at({30 + 20 + 60, 30 + 50 + 15}));
    EXPECT_TRUE(ui().is_drag_active());
    for (int step = 1; step <= 8; ++step) ASSERT_TRUE(point_at({110 + step * 15, 95}));
    EXPECT_TRUE(run_until([&] { return ui().get_drop_target() == target; }));
    EXPECT_TRUE(ui().is_drop_accepted());
    EXPECT_TRUE(target->is_drag_over());
    shoot("drag_over_accepting_panel");

    input_.button(1, false);
    EXPECT_TRUE(run_until([&] { return !ui().is_drag_active() && !dropped_.empty(); }));
    shoot("dropped_on_accepting_panel");
    std::erase_if(dropped_, [](const event& e) { return e.event_type != event_kind::drop; });
    ASSERT_EQ(dropped_.size(), 1u);
    EXPECT_EQ(dropped_[0].id, 20);
    EXPECT_EQ(dropped_[0].caller_id, 10);
    EXPECT_EQ(dropped_[0].caller_string_id, "Clip A");
    // The pointer was released 15 pixels into the target, halfway down.
    EXPECT_EQ(dropped_[0].a_data, 230 - 210);
    EXPECT_EQ(dropped_[0].b_data, 15);
    EXPECT_FALSE(target->is_drag_over());
}

}  // namespace
}  // namespace kelm::velg::test
