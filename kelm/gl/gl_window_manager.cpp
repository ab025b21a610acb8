/*
 * Registers the window classes and passes each window message to the gl_window that owns the
 * handle. Windows list themselves once created and leave the list before they are destroyed; the
 * list holds plain pointers and owns nothing. The platform layer calls window_event_callback,
 * which looks the handle up and drops messages of unlisted windows.
 */
#include "kelm/gl/gl_window_manager.h"

#include <algorithm>
#include <exception>

#include "kelm/gl/gl_window.h"
#include "kelm/log.h"

namespace kelm::gl {
namespace {

constexpr int32_t arrow_cursor = 32512;

bool register_class(const char* name, int32_t cursor_id) {
    const platform::class_registration result = platform::register_window_class(
        name,
        [](const platform::window_message& message) {
            return gl_window_manager::window_event_callback(message.window, message.message, message.wparam,
                                                            message.lparam);
        },
        cursor_id);
    if (result != platform::class_registration::failed) return true;
    log_info << "unable to register " << name;
    return false;
}

}  // namespace

gl_window_manager& gl_window_manager::instance() {
    static gl_window_manager manager;
    return manager;
}

gl_window_manager::~gl_window_manager() {
    if (!classes_registered_) return;
    platform::unregister_window_class(gl_window_class);
    platform::unregister_window_class(gl_window_class_no_cursor);
}

void gl_window_manager::register_classes() {
    if (classes_registered_) return;
    if (!register_class(gl_window_class, arrow_cursor)) return;
    // The flag is set only when both succeed, so after a failure here the next window goes through
    // both again.
    classes_registered_ = register_class(gl_window_class_no_cursor, 0);
}

void gl_window_manager::add_window(gl_window* window) { windows_.push_back(window); }

void gl_window_manager::remove_window(uint32_t hwnd) {
    const auto found = std::ranges::find_if(windows_, [hwnd](const gl_window* window) { return window->hwnd() == hwnd; });
    if (found != windows_.end()) windows_.erase(found);
}

int64_t gl_window_manager::window_event_callback(uint32_t hwnd, uint32_t message, uint64_t wparam, int64_t lparam) {
    // Handlers run inside a call from the platform layer, so exceptions must not travel on from
    // here.
    try {
        for (gl_window* window : instance().windows_) {
            if (window->hwnd() != hwnd) continue;
            window->handle_window_message(message, wparam, lparam);
            // Leaves at once: the handler may have destroyed the window and changed the list,
            // which would invalidate the loop's iterators.
            break;
        }
    } catch (const std::exception& error) {
        log_error << "Main Thread : exception during gl_window_manager::window_event_callback() - " << error.what();
    } catch (...) {
        log_error << "Main Thread : exception during gl_window_manager::window_event_callback()";
    }
    return 0;
}

}  // namespace kelm::gl
