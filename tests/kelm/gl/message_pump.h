#pragma once
// The message loop of display tests, run until what a test waits for has happened.

#include <chrono>
#include <functional>
#include <thread>

#include "kelm/platform/window.h"

namespace kelm::gl::test {

// Runs the message loop until the condition holds or `limit` passed; true when it held.
// Returns when WM_QUIT comes, telling it through `quit`.
inline bool pump_until(const std::function<bool()>& condition, bool* quit = nullptr,
                       std::chrono::milliseconds limit = std::chrono::seconds(2)) {
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition() && std::chrono::steady_clock::now() < deadline) {
        platform::window_message message;
        if (!platform::peek_message(message)) {
            std::this_thread::sleep_for(1ms);
            continue;
        }
        if (message.message == platform::wm_quit) {
            if (quit) *quit = true;
            return condition();
        }
        platform::translate_message(message);
        platform::dispatch_message(message);
    }
    return condition();
}

// Runs the message loop for the span, whatever comes.
inline void pump_for(std::chrono::milliseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    pump_until([&] { return std::chrono::steady_clock::now() >= end; });
}

}  // namespace kelm::gl::test
