// The window procedure's routing, fed with messages on a window that has no display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "kelm/gl/gl_window.h"
#include "kelm/platform/desktop.h"
#include "tests/kelm/gl/recording_toolkit.h"
#include "tests/support/fake_desktop.h"
#include "kelm/log.h"
#include "tests/support/test_support.h"

namespace kelm::gl {
namespace {

using namespace kelm::platform;
using test::char_call;
using test::hover_call;
using test::key_call;
using test::mouse_call;
using test::toolkit_call;

// Hands messages straight to the window's procedure, with no queue or X server between. What comes
// out is seen in two places: the toolkit records the input calls, and the fake desktop supplies
// the modifier state and records the cursor shapes.
class window_procedure_test : public ::testing::Test {
protected:
    // Runs before the first fixture is built, so the window member already finds no display when
    // it is constructed.
    static void SetUpTestSuite() { unsetenv("DISPLAY"); }

    // The members are built before this body runs and destroyed after the destructor's body, so
    // the fake backend is in place for the test itself but not while the window is created or
    // destroyed.
    window_procedure_test() { set_desktop_backend(desktop); }
    ~window_procedure_test() override { set_desktop_backend(nullptr); }

    bool send(uint32_t message, uint64_t wparam = 0, int64_t lparam = 0) {
        return window.handle_window_message(message, wparam, lparam);
    }
    // The modifiers are read from the desktop, not from earlier key messages, so they are set just
    // for the F11 message and cleared again for the keys that follow.
    void press_lock_chord() {
        desktop->keys = {true, true, true};
        send(wm_syskeydown, vk_f11);
        desktop->keys = {};
    }

    std::shared_ptr<kelm::test::fake_desktop> desktop = std::make_shared<kelm::test::fake_desktop>();
    test::recording_toolkit toolkit;
    gl_window window{"headless", 120, 120, 320, 240, ws_popup, true};
};

// Puts the wheel delta in the high 16 bits and the button flags in the low ones. The cast through
// uint16_t keeps a negative delta from spreading its sign into the upper half: -240 becomes 0xFF10
// and then 0xFF100000.
uint64_t wheel_wparam(int32_t delta, uint64_t flags = 0) {
    return (static_cast<uint64_t>(static_cast<uint16_t>(delta)) << 16) | flags;
}

// One message with the answer expected from the procedure and the toolkit calls it must cause.
// Handled and calls are independent: the hover message is handled and still causes no call.
struct routing_case {
    const char* name;
    uint32_t message;
    uint64_t wparam;
    int64_t lparam;
    bool handled;
    std::vector<toolkit_call> calls;
};

TEST_F(window_procedure_test, routes_each_message_to_its_toolkit_call) {
    // Without a real window the wheel rows can only use the position given at creation, 120, 120:
    // the screen point 500, 400 becomes 380, 280.
    ASSERT_FALSE(window.is_valid());
    // In a mouse_call the point is followed by the button, 0 left, 1 middle, 2 right, and the
    // action, 0 down, 1 up, 4 double click. A move carries -1 for both, and the wheel uses button
    // 1 with action 5 or 6 by the sign of the delta. In a key_call 1 is down and 3 is up.
    const std::vector<routing_case> cases = {
        {"key down", wm_keydown, 'A', 1, true, {key_call('A', 1)}},
        {"Alt+F4 is a key like any", wm_syskeydown, vk_f4, key_lparam_alt_down | 1, true, {key_call(vk_f4, 1)}},
        {"key up", wm_keyup, 'A', key_lparam_going_up, true, {key_call('A', 3)}},
        {"system key up", wm_syskeyup, vk_menu, key_lparam_going_up, true, {key_call(vk_menu, 3)}},
        {"character: the low byte", wm_char, 0x1E9, 1, true, {char_call('\xE9')}},
        {"left down", wm_lbuttondown, mk_lbutton, make_lparam(10, 20), true, {mouse_call(10, 20, 0, 0)}},
        {"left up", wm_lbuttonup, 0, make_lparam(10, 20), true, {mouse_call(10, 20, 0, 1)}},
        {"left double click", wm_lbuttondblclk, mk_lbutton, make_lparam(10, 20), true, {mouse_call(10, 20, 0, 4)}},
        {"middle down", wm_mbuttondown, mk_mbutton, make_lparam(1, 2), true, {mouse_call(1, 2, 1, 0)}},
        {"middle up", wm_mbuttonup, 0, make_lparam(1, 2), true, {mouse_call(1, 2, 1, 1)}},
        {"right down", wm_rbuttondown, mk_rbutton, make_lparam(3, 4), true, {mouse_call(3, 4, 2, 0)}},
        {"right up", wm_rbuttonup, 0, make_lparam(3, 4), true, {mouse_call(3, 4, 2, 1)}},
        {"move without a button hovers", wm_mousemove, mk_shift, make_lparam(7, 8), true, {hover_call(7, 8)}},
        {"move with the right button", wm_mousemove, mk_rbutton, make_lparam(7, 8), true, {mouse_call(7, 8, -1, -1)}},
        {"left of and above the client area", wm_mousemove, mk_lbutton, make_lparam(-5, -7), true,
         {mouse_call(-5, -7, -1, -1)}},
        {"wheel away, screen to client", wm_mousewheel, wheel_wparam(120), make_lparam(500, 400), true,
         {mouse_call(380, 280, 1, 5)}},
        {"wheel toward, screen to client", wm_mousewheel, wheel_wparam(-240, mk_lbutton), make_lparam(500, 400), true,
         {mouse_call(380, 280, 1, 6)}},
        {"hover is not dispatched", wm_mousehover, 0, make_lparam(1, 1), true, {}},
        {"right double click", wm_rbuttondblclk, mk_rbutton, make_lparam(3, 4), false, {}},
        {"middle double click", wm_mbuttondblclk, mk_mbutton, make_lparam(3, 4), false, {}},
        {"size", wm_size, 0, make_lparam(640, 480), false, {}},
        {"paint", wm_paint, 0, 0, false, {}},
    };
    for (const routing_case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(send(row.message, row.wparam, row.lparam), row.handled);
        // Taking the calls also empties the record, so each row is compared with its own calls
        // alone.
        EXPECT_EQ(toolkit.take(), row.calls);
    }
}

TEST_F(window_procedure_test, close_and_destroy_post_the_quit_message_and_nothing_else) {
    for (const uint32_t message : {wm_close, wm_destroy}) {
        EXPECT_TRUE(send(message));
        window_message posted;
        ASSERT_TRUE(peek_message(posted));
        EXPECT_EQ(posted, (window_message{0, wm_quit, 0, 0}));
        EXPECT_FALSE(peek_message(posted)) << "one quit message";
    }
    EXPECT_TRUE(toolkit.calls.empty());
}

TEST_F(window_procedure_test, focus_changes_bring_the_arrow_back) {
    EXPECT_TRUE(send(wm_setfocus));
    EXPECT_TRUE(send(wm_killfocus));
    // One entry for each of the two messages: losing the focus resets the shape just as gaining it
    // does.
    EXPECT_EQ(desktop->shapes, (std::vector<int32_t>{32512, 32512}));
}

TEST_F(window_procedure_test, the_lock_chord_stops_keys_and_mouse_but_not_characters) {
    press_lock_chord();
    EXPECT_TRUE(toolkit.take().empty()) << "the chord itself reaches nobody";

    send(wm_keydown, 'B', 1);
    send(wm_keyup, 'B', key_lparam_going_up);
    send(wm_lbuttondown, mk_lbutton, make_lparam(5, 5));
    send(wm_lbuttonup, 0, make_lparam(5, 5));
    send(wm_mousemove, 0, make_lparam(6, 6));
    send(wm_mousewheel, wheel_wparam(120), make_lparam(500, 400));
    send(wm_char, 'b', 1);
    // Six key and mouse messages are swallowed, and only the character remains. The lock does not
    // look at wm_char, so text still arrives while its key down does not.
    EXPECT_EQ(toolkit.take(), (std::vector<toolkit_call>{char_call('b')}));

    // The same chord is a toggle: pressed again it releases the lock, and the next key down gets
    // through.
    press_lock_chord();
    send(wm_keydown, 'B', 1);
    EXPECT_EQ(toolkit.take(), (std::vector<toolkit_call>{key_call('B', 1)}));
}

TEST_F(window_procedure_test, f11_without_all_three_modifiers_is_an_ordinary_key) {
    // Each set lacks a different modifier, so a check that forgot one of the three would lose an
    // F11 here.
    for (const key_modifiers keys : {key_modifiers{true, true, false}, key_modifiers{true, false, true},
                                     key_modifiers{false, true, true}}) {
        desktop->keys = keys;
        send(wm_keydown, vk_f11, 1);
    }
    // The other half of the condition: all three modifiers with a key other than F11 do not lock
    // either.
    desktop->keys = {true, true, true};
    send(wm_keydown, 'L', 1);
    EXPECT_EQ(toolkit.take(), (std::vector<toolkit_call>{key_call(vk_f11, 1), key_call(vk_f11, 1),
                                                         key_call(vk_f11, 1), key_call('L', 1)}));
}

TEST_F(window_procedure_test, a_window_without_display_logs_and_stays_invalid) {
    kelm::test::log_capture log;
    // Built after the log capture, since the error is written during construction; the fixture's
    // own window failed too early to be seen by it.
    gl_window other("second", 0, 0, 10, 10, ws_popup, false);
    EXPECT_FALSE(other.is_valid());
    EXPECT_EQ(other.hwnd(), 0u);
    EXPECT_TRUE(log.contains("unable to create gl_window", log_level_error));
    EXPECT_FALSE(other.create_context(true, 0, true)) << "no context without a window";
    EXPECT_FALSE(other.bring_to_foreground());
    EXPECT_FALSE(other.destroy());
}

}  // namespace
}  // namespace kelm::gl
