#pragma once
// The borderless main window: a GL window whose context draws the widget toolkit's workspace,
// which it sizes to the window. It puts the toolkit's GL half and input in place for its life.
// GUI thread only.

#include <cstdint>
#include <string>

#include "kelm/gl/gl_window.h"
#include "kelm/gl/ui/velg_gl/velg_toolkit_input.h"

namespace kestrix {

class main_window : public kelm::gl::gl_window {
public:
    // Opens the window, makes its context (vertical sync, current, cleared and swapped once),
    // gives the toolkit the window's size as its workspace and loads the skin from the skin
    // folder. has_context() tells whether that worked.
    main_window(const std::string& title, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t style);
    // Takes the toolkit's GL half out while the context still exists.
    ~main_window() override;

    bool has_context() { return context().native_context() != nullptr; }

    // One frame: the toolkit's frame pass, its drawing shown when it changed or the window lost
    // its picture (exposed or resized); nothing while the window is minimised.
    void render();

    bool handle_window_message(uint32_t message, uint64_t wparam, int64_t lparam) override;

    // Gives the window this size where it stands. A size that came from elsewhere (a resize from
    // outside, a window manager that ignores the size hints) is asked back once, not at every
    // frame: a window manager that keeps its own is not fought, and the frames draw at the
    // window's real size meanwhile.
    void ask_size(int32_t width, int32_t height);

private:
    // A size asked for, and the size the window had then.
    struct size_request {
        int32_t width = 0;
        int32_t height = 0;
        int32_t had_width = 0;
        int32_t had_height = 0;
        bool operator==(const size_request&) const = default;
    };

    kelm::velg::velg_toolkit_input input_;
    bool picture_lost_ = true;
    size_request last_request_;
};

}  // namespace kestrix
