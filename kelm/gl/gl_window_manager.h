#pragma once
// The process-wide list of GL windows and their window procedure: a message goes to the
// listed window it belongs to. The first window registers the two window classes.

#include <cstdint>
#include <mutex>
#include <vector>

namespace kelm::gl {

class gl_window;

inline constexpr const char* gl_window_class = "kelm_gl_window_class";
inline constexpr const char* gl_window_class_no_cursor = "kelm_gl_window_class_no_cursor";

class gl_window_manager {
public:
    // Made on first use; created and used on the GUI thread.
    static gl_window_manager& instance();

    gl_window_manager(const gl_window_manager&) = delete;
    gl_window_manager& operator=(const gl_window_manager&) = delete;

    // The window procedure of both classes: the first listed window with that handle handles
    // the message; an exception thrown there is logged. Always 0: our window layer has no
    // default handling for what a window leaves unhandled.
    static int64_t window_event_callback(uint32_t hwnd, uint32_t message, uint64_t wparam, int64_t lparam);

    // Registers both classes unless done; a failure is tried again by the next window.
    void register_classes();
    void add_window(gl_window* window);
    // Removes the first entry with that handle.
    void remove_window(uint32_t hwnd);

private:
    gl_window_manager() = default;
    ~gl_window_manager();

    bool classes_registered_ = false;
    std::vector<gl_window*> windows_;
};

}  // namespace kelm::gl
