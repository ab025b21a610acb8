/*
 * Wraps a platform window and its GL context and turns the window's messages into toolkit calls.
 * The constructor creates the window and lists it with gl_window_manager, whose callback then
 * hands messages to handle_window_message; create_context follows as a separate step. When
 * creation fails, window_ stays null, and the methods that reach the window test it first. Mouse
 * messages go on through dispatch_mouse_message, which converts coordinates and picks the
 * toolkit's button and action numbers. The input lock is one flag shared by all windows of the
 * process.
 */
#include "kelm/gl/gl_window.h"

#include <GL/glew.h>

#include "kelm/config_singleton.h"
#include "kelm/gl/gl_window_manager.h"
#include "kelm/gl/toolkit_input.h"
#include "kelm/log.h"
#include "kelm/platform/desktop.h"
#include "kelm/system/desktop_tools.h"

namespace kelm::gl {
namespace {

constexpr int32_t arrow_cursor = 32512;
constexpr int32_t key_pressed = 1;
constexpr int32_t key_released = 3;

// Ctrl+Shift+Alt+F11 stops keys and the mouse from reaching the toolkit, for the whole process.
bool input_locked = false;

bool is_input_lock_chord(uint64_t virtual_key) {
    const platform::key_modifiers keys = platform::get_desktop_backend()->get_key_modifiers();
    return keys.control && keys.shift && keys.alt && virtual_key == static_cast<uint64_t>(platform::vk_f11);
}

struct mouse_route {
    int32_t button;
    int32_t action;
};

// Button 0, 1 or 2 is left, middle or right; action 0 is a press, 1 a release, 4 a double click.
// The wheel reports as button 1, with action 5 for a positive delta in wparam's high word, such as
// 120, and 6 otherwise.
mouse_route route_of(uint32_t message, uint64_t wparam) {
    switch (message) {
        case platform::wm_lbuttondown: return {0, 0};
        case platform::wm_lbuttonup: return {0, 1};
        case platform::wm_lbuttondblclk: return {0, 4};
        case platform::wm_mbuttondown: return {1, 0};
        case platform::wm_mbuttonup: return {1, 1};
        case platform::wm_rbuttondown: return {2, 0};
        case platform::wm_rbuttonup: return {2, 1};
        case platform::wm_mousewheel: return {1, platform::high_word_signed(wparam) > 0 ? 5 : 6};
        default: return {-1, -1};  // a move with a button held
    }
}

}  // namespace

gl_window::gl_window(const std::string& title, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t style,
                     bool visible)
    : title_(title), x_(x), y_(y), width_(width), height_(height) {
    gl_window_manager& manager = gl_window_manager::instance();
    manager.register_classes();
    std::string error;
    window_ = platform::window::create(gl_window_class, title_, {x_, y_, width_, height_}, style,
                                       gl_context::surface_format(), visible, error);
    if (!window_) {
        log_error << "unable to create gl_window (" << error << ")";
        return;
    }
    // Listed only now, so messages sent while the window is being created find no entry and are
    // dropped.
    manager.add_window(this);
    if (config_singleton::instance().get_debug_settings().verbose) log_info << "successfully created gl_window";
}

gl_window::~gl_window() {
    // The context goes first, while the window it was made for still exists.
    context_.destroy();
    remove_window();
}

bool gl_window::destroy() {
    context_.destroy();
    // Taken before remove_window clears window_; a second call returns false.
    const bool existed = window_ != nullptr;
    remove_window();
    return existed;
}

void gl_window::remove_window() {
    if (!window_) return;
    // The manager finds the entry by asking each window for its handle, so this must come before
    // the reset, after which hwnd() is 0.
    gl_window_manager::instance().remove_window(window_->id());
    window_.reset();
}

bool gl_window::create_context(bool vsync, int32_t context_type, bool make_current) {
    const int32_t pixel_format = choose_pixel_format_for_type(context_type);
    if (window_) context_.init(window_->id(), vsync, pixel_format, make_current);
    // GL calls need a context: a window that could not be made has none.
    if (!make_current || !context_.native_context()) return false;
    context_.make_current();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_MULTISAMPLE);
    return context_.swap_buffers();
}

bool gl_window::show(int32_t command) {
    if (!window_) return false;
    // Minimizing has its own call; every other command except sw_hide simply shows the window.
    if (command != sw_minimize) return window_->show(command != sw_hide);
    const bool was_visible = window_->is_visible();
    window_->minimize();
    return was_visible;
}

bool gl_window::set_visible(bool visible) { return show(visible ? sw_shownormal : sw_hide); }

bool gl_window::is_foreground() const { return window_ && window_->has_focus(); }

bool gl_window::bring_to_foreground() { return window_ && window_->bring_to_foreground(); }

bool gl_window::set_rect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags) {
    x_ = x;
    y_ = y;
    width_ = width;
    height_ = height;
    if (!window_) return false;
    // Starts from the window's present rectangle, so that what a flag excludes stays as it is on
    // the desktop. With swp_nomove, (10, 20, 800, 600) on a window at (100, 50) of 640 by 480
    // gives (100, 50, 800, 600).
    platform::window_rect rect = window_->get_client_rect();
    if (!(flags & swp_nomove)) {
        rect.x = x;
        rect.y = y;
    }
    if (!(flags & swp_nosize)) {
        rect.width = width;
        rect.height = height;
    }
    window_->set_rect(rect);
    return true;
}

void gl_window::get_rect(int32_t& x, int32_t& y, int32_t& width, int32_t& height) const {
    x = x_;
    y = y_;
    width = width_;
    height = height_;
}

platform::window_rect gl_window::get_client_rect() const {
    return window_ ? window_->get_client_rect() : platform::window_rect{x_, y_, width_, height_};
}

void gl_window::fit_to_display() {
    const std::vector<platform::window_rect> displays = platform::get_display_bounds();
    if (!displays.empty()) {
        x_ = 0;
        y_ = 0;
        width_ = displays.front().width;
        height_ = displays.front().height;
    }
    set_rect(x_, y_, width_, height_, 0);
}

uint32_t gl_window::set_focus() { return window_ ? window_->set_focus() : 0; }

bool gl_window::is_visible() const { return window_ && window_->is_visible(); }

bool gl_window::is_minimized() const { return window_ && window_->is_minimized(); }

bool gl_window::handle_window_message(uint32_t message, uint64_t wparam, int64_t lparam) {
    // Tested before each use: without a toolkit, input messages are dropped but still count as
    // handled.
    toolkit_input* toolkit = get_toolkit_input();
    switch (message) {
        case platform::wm_destroy: platform::post_quit_message(0); return true;
        case platform::wm_close:
            // The node keeps running until the user confirmed: the window manager only asks.
            if (close_handler_)
                close_handler_();
            else
                platform::post_quit_message(0);
            return true;
        case platform::wm_setfocus:
        case platform::wm_killfocus: system::cursor_tools::instance().set_cursor_shape(arrow_cursor); return true;
        case platform::wm_keydown:
        case platform::wm_syskeydown:
            // The chord is tested before the lock, or it could never unlock. With Alt held a key
            // arrives as wm_syskeydown, so both messages need this branch.
            if (is_input_lock_chord(wparam))
                input_locked = !input_locked;
            else if (!input_locked && toolkit)
                toolkit->on_key(static_cast<int32_t>(wparam), key_pressed);
            return true;
        case platform::wm_keyup:
        case platform::wm_syskeyup:
            if (!input_locked && toolkit) toolkit->on_key(static_cast<int32_t>(wparam), key_released);
            return true;
        case platform::wm_char:
            if (toolkit) toolkit->on_char(static_cast<char>(wparam & 0xFF));
            return true;
        case platform::wm_lbuttondown:
        case platform::wm_lbuttondblclk:
        case platform::wm_rbuttondown:
        case platform::wm_mbuttondown:
            // Capture keeps mouse messages coming when a drag leaves the window, so the toolkit
            // still sees the release.
            if (window_) window_->set_capture();
            dispatch_mouse_message(message, wparam, lparam);
            return true;
        case platform::wm_mousemove:
        case platform::wm_mousewheel:
        case platform::wm_mousehover: dispatch_mouse_message(message, wparam, lparam); return true;
        case platform::wm_lbuttonup:
        case platform::wm_rbuttonup:
        case platform::wm_mbuttonup:
            platform::release_capture();
            dispatch_mouse_message(message, wparam, lparam);
            return true;
        default: return false;
    }
}

void gl_window::dispatch_mouse_message(uint32_t message, uint64_t wparam, int64_t lparam) {
    toolkit_input* toolkit = get_toolkit_input();
    if (input_locked || !toolkit || message == platform::wm_mousehover) return;
    // Signed, because a captured drag can leave the window on the left or top: lparam 0x0005FFF6
    // gives x -10 and y 5.
    int32_t x = platform::low_word_signed(static_cast<uint64_t>(lparam));
    int32_t y = platform::high_word_signed(static_cast<uint64_t>(lparam));
    if (message == platform::wm_mousewheel) {
        // The wheel comes in screen coordinates. The window's real origin counts: it may have
        // been moved by something other than set_rect.
        const platform::window_rect client = get_client_rect();
        // A wheel turn at screen (130, 90) over a window at (100, 50) becomes (30, 40).
        x -= client.x;
        y -= client.y;
    }
    const uint64_t buttons = platform::mk_lbutton | platform::mk_mbutton | platform::mk_rbutton;
    // A move without a button is a hover; with one held it goes on to route_of, which answers -1
    // for button and action.
    if (message == platform::wm_mousemove && !(wparam & buttons)) {
        toolkit->on_mouse_hover(x, y);
        return;
    }
    const mouse_route route = route_of(message, wparam);
    toolkit->on_mouse(x, y, route.button, route.action);
}

}  // namespace kelm::gl
