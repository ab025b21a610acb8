#pragma once
// The loop of the GL toolkit tests: frames of the toolkit, with the window's messages handled
// between them, until what a test waits for has happened.

#include <GL/glew.h>

#include <chrono>
#include <functional>
#include <thread>

#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/platform/window.h"
#include "kelm/platform/window_messages.h"

namespace kelm::velg::test {

// Frames over a black background until the condition holds or two seconds passed; true when it
// held.
inline bool run_frames_until(const std::function<bool()>& condition, int width, int height) {
    using namespace std::chrono_literals;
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
        velg_interface::instance().draw();
        std::this_thread::sleep_for(5ms);
    }
    return condition();
}

}  // namespace kelm::velg::test
