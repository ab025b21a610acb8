#pragma once
// A GL window on the X server, in the foreground with the pointer on it, whose input reaches a
// fresh toolkit with the generated skin: the ground of the tests that work widgets with XTest,
// with frames drawn while the window's messages are handled.

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kelm/gl/gl_window.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg_gl/gl_half.h"
#include "kelm/gl/ui/velg_gl/velg_toolkit_input.h"
#include "kelm/platform/window_messages.h"
#include "tests/kelm/gl/message_pump.h"
#include "tests/kelm/gl/screenshot.h"
#include "tests/support/test_paths.h"
#include "tests/support/x11_input.h"

namespace kelm::velg::test {

template <int window_width, int window_height>
class sized_pointer_gl_test : public ::testing::Test {
protected:
    static constexpr int window_x = 100;
    static constexpr int window_y = 100;
    static constexpr int width = window_width;
    static constexpr int height = window_height;

    void SetUp() override {
        ASSERT_TRUE(input.is_open()) << "an X display is needed (DISPLAY)";
        window = std::make_unique<gl::gl_window>("kestrix pointer test", window_x, window_y, width, height,
                                                 platform::ws_popup, true);
        ASSERT_TRUE(window->is_valid());
        window->create_context(true, 0, true);
        velg_interface::destroy_instance();
        install_gl_half();
        ui().init_skin(kelm::test::skin_dir());
        ui().set_workspace_size(width, height);
        gl::set_toolkit_input(&toolkit);
        input.move_pointer(window_x + 5, window_y + 5);
        window->bring_to_foreground();
        ASSERT_TRUE(gl::test::pump_until([&] { return window->is_foreground(); }));
    }
    void TearDown() override {
        gl::set_toolkit_input(nullptr);
        uninstall_gl_half();
        velg_interface::destroy_instance();
        window.reset();
    }

    static velg_interface& ui() { return velg_interface::instance(); }

    // Dispatches the window's messages and draws frames until the condition holds (2 s at most).
    bool pump_until(const std::function<bool()>& condition) {
        using namespace std::chrono_literals;
        const auto deadline = std::chrono::steady_clock::now() + 2s;
        while (!condition() && std::chrono::steady_clock::now() < deadline) pump_once();
        return condition();
    }
    void pump_for(std::chrono::milliseconds span) {
        const auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end) pump_once();
    }
    void pump_once() {
        platform::window_message message;
        while (platform::peek_message(message)) {
            platform::translate_message(message);
            platform::dispatch_message(message);
        }
        draw_frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Moves the pointer to a window point and waits until the toolkit has it.
    bool point_at(vec2i at) {
        input.move_pointer(window_x + at.x, window_y + at.y);
        return pump_until([&] { return ui().get_mouse_info().position == at; });
    }

    // The frame pass draws over what is there: the application clears first.
    static void draw_frame() {
        glViewport(0, 0, width, height);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ui().draw();
    }
    // One frame, saved in the tests' screenshot folder.
    static void shoot(const std::string& name) {
        draw_frame();
        const std::vector<unsigned char> pixels = gl::test::read_back_buffer(width, height);
        EXPECT_TRUE(gl::test::save_png(gl::test::screenshot_folder("kelm_gl_ui_velg_gl") / (name + ".png"), width,
                                       height, pixels));
    }

    kelm::test::x11_input input;
    velg_toolkit_input toolkit;
    std::unique_ptr<gl::gl_window> window;
};

using pointer_gl_test = sized_pointer_gl_test<480, 320>;

}  // namespace kelm::velg::test
