// The system clipboard against another X client (xclip), both ways.
#include "kelm/platform/clipboard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <thread>

#include "kelm/platform/window.h"
#include "tests/support/xclip.h"

namespace kelm::platform {
namespace {

using namespace std::chrono_literals;

using test::pump_while;
using test::run_xclip;

TEST(clipboard, text_copied_here_pastes_in_another_program) {
    {
        clipboard_session session;
        ASSERT_TRUE(session.is_open()) << "an X display is needed (DISPLAY)";
        session.empty();
        // The text holds a two-byte UTF-8 letter (C3 A9) and a line break, and both must arrive
        // unchanged.
        session.set_text("copied here: caf\xC3\xA9\nline 2");
    }
    // The session has been closed by now, so the text must outlive it to be pasted.
    EXPECT_EQ(kelm::test::paste_elsewhere(), "copied here: caf\xC3\xA9\nline 2");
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
    // A session that failed to open can still be used: setting text does nothing, and reading
    // gives nullopt rather than an empty string.
    second.set_text("ignored");
    EXPECT_EQ(second.get_text(), std::nullopt);
}

}  // namespace
}  // namespace kelm::platform
