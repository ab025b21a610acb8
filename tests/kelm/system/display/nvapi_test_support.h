#pragma once
// Shared by the tests of the NVIDIA readers: the log lines of one module, and frames presented
// until something shows.

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "kelm/system/display/buffer_swap_signal.h"
#include "tests/support/test_support.h"

namespace kelm::test {

// The lines one module wrote, as "LEVEL: text".
inline std::vector<std::string> module_log_lines(const log_capture& capture, const std::string& module) {
    static const char* const level_names[] = {"INFO", "WARNING", "ERROR"};
    std::vector<std::string> lines;
    for (const log_message& message : capture.messages())
        if (message.module == "global." + module && message.level >= 0 && message.level < 3)
            lines.push_back(std::string(level_names[message.level]) + ": " + message.text);
    return lines;
}

// Notifies buffer swaps, as a window presenting frames does, until `shown` holds (false when it
// did not within a liveness bound far above any real delay).
inline bool present_frames_until(const std::function<bool()>& shown) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!shown()) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        gl::notify_buffer_swap();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace kelm::test
