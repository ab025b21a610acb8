// The system clipboard against another X client (xclip), both ways.
#include "kelm/platform/clipboard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <thread>

#include "kelm/platform/window.h"

namespace kelm::platform {
namespace {

using namespace std::chrono_literals;

// Runs a fixed xclip command line and gives what it printed.
std::string run_xclip(const char* command_line, const std::string& input = {}) {
    FILE* pipe = popen(command_line, input.empty() ? "r" : "w");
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
    while (pending.wait_for(1ms) != std::future_status::ready) {
        window_message message;
        while (peek_message(message)) dispatch_message(message);
    }
    return pending.get();
}

TEST(clipboard, text_copied_here_pastes_in_another_program) {
    {
        clipboard_session session;
        ASSERT_TRUE(session.is_open()) << "an X display is needed (DISPLAY)";
        session.empty();
        session.set_text("copied here: caf\xC3\xA9\nline 2");
    }
    auto pasted = std::async(std::launch::async, [] { return run_xclip("xclip -o -selection clipboard"); });
    EXPECT_EQ(pump_while(pasted), "copied here: caf\xC3\xA9\nline 2");
}

TEST(clipboard, text_copied_in_another_program_pastes_here) {
    // xclip serves one request, then ends.
    run_xclip("xclip -i -selection clipboard -loops 1", "copied elsewhere\tA");
    clipboard_session session;
    ASSERT_TRUE(session.is_open());
    EXPECT_EQ(session.get_text(), "copied elsewhere\tA");
}

TEST(clipboard, one_holder_at_a_time) {
    clipboard_session first;
    ASSERT_TRUE(first.is_open());
    clipboard_session second;
    EXPECT_FALSE(second.is_open());
    second.set_text("ignored");
    EXPECT_EQ(second.get_text(), std::nullopt);
}

}  // namespace
}  // namespace kelm::platform
