#pragma once
// A light window manager (Openbox, with its stock key bindings: Alt+F4 closes the focused
// window) on the test's X display for the life of the object, as a user's desktop has one.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "kelm/platform/process.h"
#include "tests/support/x11_input.h"

namespace kelm::gl::test {

class window_manager_session {
public:
    explicit window_manager_session(kelm::test::x11_input& input) : input_(input) {
        // A server's first injected key moves its core keyboard onto the XTEST device and tells
        // every client the keymap changed; openbox then takes its key bindings back and grabs them
        // again, and a key pressed in between goes to the focused window. That happens now, before
        // openbox starts.
        input_.tap(XK_Shift_L);
        platform::process_start start;
        start.arguments = {"openbox", "--sm-disable"};
        started_ = !platform::start_process(start, false);
        // Ready once it maps a window: a window made before that would never be mapped, and
        // SDL waits for the map of a window it shows without a limit.
        running_ = started_ && wait_for([&] { return input_.has_window_manager(); }) &&
                   wait_for([&] { return input_.maps_a_new_window_within(std::chrono::milliseconds(500)); });
    }
    ~window_manager_session() {
        if (!started_) return;
        platform::process_start stop;
        stop.arguments = {"openbox", "--exit"};
        int32_t status = 0;
        platform::run_process(stop, status);
        // Later tests on this display expect none.
        EXPECT_TRUE(wait_for([&] { return !input_.has_window_manager(); })) << "openbox did not exit";
    }
    window_manager_session(const window_manager_session&) = delete;
    window_manager_session& operator=(const window_manager_session&) = delete;

    bool is_running() const { return running_; }

private:
    static bool wait_for(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    kelm::test::x11_input& input_;
    bool started_ = false;
    bool running_ = false;
};

}  // namespace kelm::gl::test
