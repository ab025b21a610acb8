/*
 * Ties a GL window to the widget toolkit. Construction makes the context current, then gives the
 * toolkit its GL half, input, workspace size and skin; destruction takes the GL half and the input
 * back. Paint and size messages draw nothing themselves: they set picture_lost_, and the next
 * render() redraws and swaps. A frame that draw_frame() reports as not drawn ends without a swap.
 */
#include "libs/kestrix/main_window.h"

#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "kelm/directory_manager.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg_gl/gl_half.h"

namespace kestrix {

main_window::main_window(const std::string& title, int32_t x, int32_t y, int32_t width, int32_t height,
                         uint32_t style)
    : gl_window(title, x, y, width, height, style, true) {
    create_context(true, 0, true);
    // Without a context the toolkit is left untouched; the destructor makes the same test, so
    // set-up and teardown stay paired.
    if (!has_context()) return;
    context().make_current();
    kelm::velg::install_gl_half();
    kelm::gl::set_toolkit_input(&input_);
    kelm::velg::velg_interface& toolkit = kelm::velg::velg_interface::instance();
    toolkit.set_workspace_size(width, height);
    toolkit.init_skin(kelm::directory_manager::instance().get_directory(kelm::directory_manager::skin_directory));
    context().swap_buffers();
}

main_window::~main_window() {
    if (!has_context()) return;
    // The toolkit was given the address of input_, which is destroyed right after this body.
    kelm::gl::set_toolkit_input(nullptr);
    context().make_current();
    kelm::velg::uninstall_gl_half();
}

void main_window::render() {
    if (is_minimized()) {
        // No swap paces the loop here, so the sleep holds it to about 30 passes a second.
        std::this_thread::sleep_for(std::chrono::milliseconds(33));
        return;
    }
    // The real size: the stored one is only what was last asked for.
    const kelm::platform::window_rect client = get_client_rect();
    // At least 1, because glOrtho rejects a range whose two ends are equal.
    const int32_t width = std::max(1, client.width);
    const int32_t height = std::max(1, client.height);
    context().make_current();
    // A frame like the last one shown is not drawn again: the window still shows it, unless the
    // window system lost it.
    const bool drawn = kelm::velg::draw_frame(picture_lost_, [width, height] {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glViewport(0, 0, width, height);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, width, 0, height, -100, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    });
    if (!drawn) return;
    picture_lost_ = false;
    context().swap_buffers();
}

bool main_window::handle_window_message(uint32_t message, uint64_t wparam, int64_t lparam) {
    if (gl_window::handle_window_message(message, wparam, lparam)) return true;
    if (message == kelm::platform::wm_paint) {
        picture_lost_ = true;
        return true;
    }
    if (message != kelm::platform::wm_size) return false;
    picture_lost_ = true;
    // The low word is the width and the high word the height: 0x04380780 gives 1920 x 1080.
    const int32_t width = std::max(1, kelm::platform::low_word_signed(static_cast<uint64_t>(lparam)));
    const int32_t height = std::max(1, kelm::platform::high_word_signed(static_cast<uint64_t>(lparam)));
    if (has_context()) {
        context().make_current();
        glViewport(0, 0, width, height);
    }
    kelm::velg::velg_interface::instance().set_workspace_size(width, height);
    return true;
}

void main_window::ask_size(int32_t width, int32_t height) {
    const kelm::platform::window_rect now = get_client_rect();
    if (now.width == width && now.height == height) return;
    // The size held now is part of the key. Asking 800x600 of a window that stays at 1024x768 is
    // done once; if it moves to 1000x700, the request differs and is made again.
    const size_request request{width, height, now.width, now.height};
    if (request == last_request_) return;
    last_request_ = request;
    set_rect(now.x, now.y, width, height, kelm::gl::swp_nomove);
}

}  // namespace kestrix
