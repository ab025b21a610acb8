#pragma once
// The other side of the system clipboard for display tests: a fixed xclip command line run
// while this process's message loop serves the selection. Header-only: only display tests use it.

#include <chrono>
#include <cstdio>
#include <future>
#include <string>

#include "kelm/platform/window.h"

namespace kelm::test {

// Runs a fixed xclip command line and gives what it printed. xclip waits for as long as the
// selection's owner keeps it waiting: a clipboard that never answers ends it after 20 s.
inline std::string run_xclip(const char* command_line, const std::string& input = {}) {
    FILE* pipe = popen(("timeout 20 " + std::string(command_line)).c_str(), input.empty() ? "r" : "w");
    if (!pipe) return "popen failed";
    std::string output;
    if (input.empty()) {
        char buffer[256];
        for (size_t n = 0; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    } else {
        std::fwrite(input.data(), 1, input.size(), pipe);
    }
    pclose(pipe);
    return output;
}

// The selection is served from our message loop: it must run while another client reads.
template <typename result_type>
result_type pump_while(std::future<result_type>& pending) {
    using namespace std::chrono_literals;
    while (pending.wait_for(1ms) != std::future_status::ready) {
        platform::window_message message;
        while (platform::peek_message(message)) platform::dispatch_message(message);
    }
    return pending.get();
}

// What another program pastes from the clipboard now.
inline std::string paste_elsewhere() {
    auto pasted = std::async(std::launch::async, [] { return run_xclip("xclip -o -selection clipboard"); });
    return pump_while(pasted);
}

}  // namespace kelm::test
