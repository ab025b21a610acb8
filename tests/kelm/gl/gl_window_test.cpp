// The GL window on a real X server: its place, its context, and real input injected with XTEST
// reaching the toolkit through the window layer and the window procedure.
#include "kelm/gl/gl_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>

#include "kelm/log.h"
#include "tests/kelm/gl/message_pump.h"
#include "tests/kelm/gl/recording_toolkit.h"
#include "tests/kelm/gl/screenshot.h"
#include "tests/kelm/gl/window_manager_session.h"
#include "tests/support/test_support.h"
#include "tests/support/x11_input.h"

namespace kelm::gl {
namespace {

using namespace std::chrono_literals;
using platform::vk_back;
using platform::vk_control;
using platform::vk_f11;
using platform::vk_menu;
using platform::vk_return;
using platform::vk_shift;
using test::char_call;
using test::hover_call;
using test::key_call;
using test::mouse_call;
using test::toolkit_call;
using calls = std::vector<toolkit_call>;

// Also the name by which the tests find the window on the X server.
constexpr const char* title = "kestrix gl_window_test";
// The origin that point_at adds to client coordinates; the window is borderless, so its rectangle
// and its client area start at the same point.
constexpr int window_x = 120;
constexpr int window_y = 120;
constexpr int window_width = 320;
constexpr int window_height = 240;

using test::pump_until;

// Lets what was injected arrive: everything until nothing came for 100 ms, 10 s at most.
void pump_quietly() {
    // Two clocks run here: quiet_since restarts with each message, while the deadline stays fixed,
    // so a stream of messages that never pauses still ends after 10 s.
    auto quiet_since = std::chrono::steady_clock::now();
    const auto deadline = quiet_since + 10s;
    while (std::chrono::steady_clock::now() - quiet_since < 100ms && std::chrono::steady_clock::now() < deadline) {
        platform::window_message message;
        if (!platform::peek_message(message)) {
            // Yields for a moment when the queue is empty, so that the wait does not spin.
            std::this_thread::sleep_for(1ms);
            continue;
        }
        quiet_since = std::chrono::steady_clock::now();
        // Comes before the dispatch, as in a Win32 loop: it turns a key down into the character
        // message that follows it. Without it the tests would see keys but no char_call.
        platform::translate_message(message);
        platform::dispatch_message(message);
    }
}

// Gives each test a fresh window with a context, the pointer and the keyboard focus. The window is
// declared last and so goes first, while the toolkit and the X connection still exist.
class gl_window_test : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so no test goes on without a
        // display or with an invalid window.
        ASSERT_TRUE(input.is_open()) << "an X display is needed (DISPLAY)";
        window = std::make_unique<gl_window>(title, window_x, window_y, window_width, window_height,
                                             platform::ws_popup | platform::ws_clipsiblings | platform::ws_clipchildren,
                                             true);
        ASSERT_TRUE(window->is_valid());
        window->create_context(true, 0, true);
        // The pointer in the window and the keyboard focus on it, as a user's first click does.
        point_at(160, 120);
        window->bring_to_foreground();
        // The focus arrives as an X event, so the loop has to run before the window can know that
        // it is in front.
        ASSERT_TRUE(pump_until([&] { return window->is_foreground(); }));
        pump_quietly();
        // Drops what the setup itself caused, such as the hover of the first pointer move, so that
        // a test starts from an empty record.
        toolkit.take();
    }

    // Takes client coordinates: 50, 60 is 170, 180 on the screen. It is right only while the
    // window stands at its first place; tests that move it use move_pointer directly.
    void point_at(int x, int y) { input.move_pointer(window_x + x, window_y + y); }

    // The modifiers go down before F11, because the chord is judged at the moment F11 arrives.
    // Their key downs therefore come before the switch of the lock and their releases after it.
    void press_lock_chord() {
        input.key(XK_Control_L, true);
        input.key(XK_Shift_L, true);
        input.key(XK_Alt_L, true);
        input.tap(XK_F11);
        input.key(XK_Alt_L, false);
        input.key(XK_Shift_L, false);
        input.key(XK_Control_L, false);
    }

    // What the toolkit received once the injected input was through, hover moves left out.
    calls received() {
        // Pumping comes first: injected input travels through the X server and is recorded only
        // once its messages are dispatched. Without the hovers, a point_at between two clicks adds
        // no entry to the expected list.
        pump_quietly();
        calls taken;
        for (const toolkit_call& call : toolkit.take())
            if (call.kind != toolkit_call::hover) taken.push_back(call);
        return taken;
    }

    kelm::test::x11_input input;
    test::recording_toolkit toolkit;
    std::unique_ptr<gl_window> window;
};

TEST_F(gl_window_test, opens_at_its_place_with_a_compatibility_context_and_shows_it) {
    int32_t x = 0, y = 0, width = 0, height = 0;
    window->get_rect(x, y, width, height);
    EXPECT_EQ((platform::window_rect{x, y, width, height}),
              (platform::window_rect{window_x, window_y, window_width, window_height}));
    EXPECT_TRUE(window->is_visible());
    EXPECT_FALSE(window->is_minimized());
    ASSERT_NE(window->context().native_context(), nullptr);
    // Creating the context also made it current, which the GL calls below depend on.
    EXPECT_EQ(gl_context::get_current_context(), &window->context());

    GLint profile = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    EXPECT_TRUE(profile & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT) << "the toolkit draws with the fixed pipeline";
    GLint major = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    EXPECT_GE(major, 3);

    // A frame of the fixed-function pipeline, read back and saved for a human look.
    glViewport(0, 0, window_width, window_height);
    glClearColor(0.1f, 0.15f, 0.3f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The bottom is the window height and the top is 0, so y grows downward as in window
    // coordinates and the triangle's tip at y 30 is near the upper edge.
    glOrtho(0, window_width, window_height, 0, -1, 1);
    glBegin(GL_TRIANGLES);
    glColor3f(0.9f, 0.5f, 0.1f);
    glVertex2f(40, 200);
    glVertex2f(160, 30);
    glVertex2f(280, 200);
    glEnd();
    // Read before swap_buffers, as the back buffer's content is undefined after a swap.
    const std::vector<unsigned char> pixels = test::read_back_buffer(window_width, window_height);
    // Four bytes a pixel: row 240 - 150 = 90 and column 160 give (90 * 320 + 160) * 4 = 115840.
    // Row 90 lies inside the triangle whether rows are counted from the top or the bottom.
    const size_t centre = (static_cast<size_t>(window_height - 150) * window_width + 160) * 4;
    // The colour 0.9 * 255 = 229.5 is stored as 230, and below 0.1 * 255 = 25.5 as 26. Index 4 is
    // the red of the second pixel in the first row, which the triangle does not reach.
    EXPECT_EQ(pixels[centre], 230) << "the triangle's red";
    EXPECT_EQ(pixels[4], 26) << "the clear colour's red in a corner";
    EXPECT_TRUE(test::save_png(test::screenshot_folder("gl_window_test") / "window.png", window_width, window_height,
                               pixels));
    EXPECT_TRUE(window->context().swap_buffers());
}

TEST_F(gl_window_test, a_held_key_repeats_as_key_downs_with_characters) {
    input.key(XK_a, true);
    // Six calls are three key downs with their characters. The key must stay down until then,
    // since the repeats come from the server and not from the test.
    pump_until([&] { return toolkit.calls.size() >= 6; });  // past the server's auto-repeat delay
    input.key(XK_a, false);
    const calls got = received();
    // The least that shows a repeat: two pairs of key down and character, and the final key up.
    ASSERT_GE(got.size(), 5u);
    EXPECT_EQ(got.back(), key_call('A', 3));
    // Walks the pairs and stops before the final key up: with 7 calls i is 0, 2 and 4. A key up
    // between two repeats would break the pattern, so a held key must give one release only.
    for (size_t i = 0; i + 1 < got.size(); i += 2) {
        EXPECT_EQ(got[i], key_call('A', 1)) << i;
        EXPECT_EQ(got[i + 1], char_call('a')) << i;
    }
}

TEST_F(gl_window_test, control_keys_type_their_characters) {
    input.tap(XK_BackSpace);
    input.tap(XK_Return);
    input.tap(XK_Tab);
    input.tap(XK_Escape);
    // Each tap gives key down, character, key up, in that order. Return types a carriage return,
    // not a line feed.
    EXPECT_EQ(received(), (calls{key_call(vk_back, 1), char_call('\b'), key_call(vk_back, 3), key_call(vk_return, 1),
                                char_call('\r'), key_call(vk_return, 3), key_call(platform::vk_tab, 1), char_call('\t'),
                                key_call(platform::vk_tab, 3), key_call(platform::vk_escape, 1), char_call('\x1B'),
                                key_call(platform::vk_escape, 3)}));
}

TEST_F(gl_window_test, modifiers_shape_the_characters_and_alt_types_none) {
    input.key(XK_Shift_L, true);
    input.tap(XK_a);
    input.key(XK_Shift_L, false);
    input.key(XK_Control_L, true);
    input.tap(XK_c);
    input.key(XK_Control_L, false);
    input.key(XK_Alt_L, true);
    input.tap(XK_a);
    input.key(XK_Alt_L, false);
    // The key code stays 'A' with or without Shift; only the character changes. Control turns C,
    // 0x43, into its low five bits, 0x03, and with Alt held the key arrives without any character.
    EXPECT_EQ(received(), (calls{key_call(vk_shift, 1), key_call('A', 1), char_call('A'), key_call('A', 3),
                                key_call(vk_shift, 3), key_call(vk_control, 1), key_call('C', 1), char_call('\x03'),
                                key_call('C', 3), key_call(vk_control, 3), key_call(vk_menu, 1), key_call('A', 1),
                                key_call('A', 3), key_call(vk_menu, 3)}));
}

TEST_F(gl_window_test, clicks_double_clicks_and_drags_reach_the_toolkit_at_client_coordinates) {
    point_at(50, 60);
    // Waits for the hover at exactly this point: 170, 180 on the screen less the origin 120, 120.
    // It also makes sure that the move has arrived before the clicks.
    EXPECT_TRUE(pump_until([&] { return !toolkit.calls.empty() && toolkit.calls.back() == hover_call(50, 60); }));
    toolkit.take();

    input.click(1);
    input.click(1);  // within 200 ms and 2 pixels: a double click
    input.click(1);  // a third press starts anew
    // The double click replaces the second press, action 4 instead of 0, and its release is an
    // ordinary one. The third press is a plain 0 again, although it is as close to the second as
    // that was to the first.
    EXPECT_EQ(received(), (calls{mouse_call(50, 60, 0, 0), mouse_call(50, 60, 0, 1), mouse_call(50, 60, 0, 4),
                                mouse_call(50, 60, 0, 1), mouse_call(50, 60, 0, 0), mouse_call(50, 60, 0, 1)}));

    // Longer than the 200 ms limit, so the next press counts as a first one even at the same
    // place.
    std::this_thread::sleep_for(250ms);
    input.click(1);  // too late for the press before
    point_at(53, 60);
    input.click(1);  // too far from the press before
    // Both presses are plain: the first came too late, and the second is 53 - 50 = 3 pixels away
    // where 2 are allowed.
    EXPECT_EQ(received(), (calls{mouse_call(50, 60, 0, 0), mouse_call(50, 60, 0, 1), mouse_call(53, 60, 0, 0),
                                mouse_call(53, 60, 0, 1)}));

    std::this_thread::sleep_for(250ms);
    input.click(3);
    input.click(3);  // a right double click reaches no toolkit call
    input.button(3, true);
    point_at(70, 80);
    input.button(3, false);
    // The second right press causes no call but its release does, hence two releases in a row. The
    // third press is a first one again, and the move with the button held arrives as a drag with
    // -1, -1 instead of a hover.
    EXPECT_EQ(received(), (calls{mouse_call(53, 60, 2, 0), mouse_call(53, 60, 2, 1), mouse_call(53, 60, 2, 1),
                                mouse_call(53, 60, 2, 0), mouse_call(70, 80, -1, -1), mouse_call(70, 80, 2, 1)}));
}

TEST_F(gl_window_test, the_wheel_reaches_the_toolkit_at_client_coordinates_wherever_the_window_moved) {
    point_at(30, 40);
    // X reports the wheel as buttons: 4 is a turn away from the user and 5 a turn toward, which
    // arrive as actions 5 and 6.
    input.click(4);
    input.click(5);
    EXPECT_EQ(received(), (calls{mouse_call(30, 40, 1, 5), mouse_call(30, 40, 1, 6)}));

    // Moved by someone else: the stored rectangle stays, the real origin counts.
    input.move_window(input.find_window(title), 200, 150);
    pump_quietly();
    // The screen point 230, 190 is 30, 40 from the new origin. Reckoned from the stored 120, 120
    // it would come out as 110, 70.
    input.move_pointer(200 + 30, 150 + 40);
    input.click(4);
    EXPECT_EQ(received(), (calls{mouse_call(30, 40, 1, 5)}));
}

TEST_F(gl_window_test, ctrl_shift_alt_f11_locks_keys_and_mouse_but_lets_characters_and_capture_through) {
    press_lock_chord();
    input.tap(XK_b);
    input.click(1);
    input.click(4);
    // The three modifiers went down before F11 set the lock, so they are reported; their releases
    // came after it and are missing. Of the tap on B only the character is left, and neither click
    // nor wheel shows.
    EXPECT_EQ(received(), (calls{key_call(vk_control, 1), key_call(vk_shift, 1), key_call(vk_menu, 1), char_call('b')}));

    input.button(1, true);
    // Capture is set whether or not the toolkit sees the press, so the lock cannot leave a press
    // and its release unbalanced there.
    EXPECT_TRUE(pump_until([&] { return platform::get_capture() == window->hwnd(); })) << "a press still captures";
    input.button(1, false);
    EXPECT_TRUE(pump_until([&] { return platform::get_capture() == 0; }));

    press_lock_chord();
    // Discards the modifiers' releases, which come after the unlock and so reach the toolkit
    // again.
    received();
    input.tap(XK_b);
    EXPECT_EQ(received(), (calls{key_call('B', 1), char_call('b'), key_call('B', 3)}));
}

TEST_F(gl_window_test, set_rect_and_fit_to_display_move_the_real_window) {
    EXPECT_TRUE(window->set_rect(200, 150, 100, 80, 0));
    int32_t x = 0, y = 0, width = 0, height = 0;
    window->get_rect(x, y, width, height);
    EXPECT_EQ((platform::window_rect{x, y, width, height}), (platform::window_rect{200, 150, 100, 80}));
    pump_quietly();
    // 210 - 200 = 10 and 165 - 150 = 15: the hover below shows that the real window moved, not
    // just the stored rectangle.
    input.move_pointer(210, 165);
    EXPECT_TRUE(pump_until([&] { return !toolkit.calls.empty() && toolkit.calls.back() == hover_call(10, 15); }));

    window->fit_to_display();
    window->get_rect(x, y, width, height);
    const platform::window_rect display = platform::get_display_bounds().front();
    EXPECT_EQ((platform::window_rect{x, y, width, height}), (platform::window_rect{0, 0, display.width, display.height}));
    pump_quietly();
    // With the origin at 0, 0, client and screen coordinates are the same. The point lies outside
    // both earlier rectangles, so only a window that really grew can report it; the display has to
    // be larger than 700 by 600.
    input.move_pointer(700, 600);
    EXPECT_TRUE(pump_until([&] { return !toolkit.calls.empty() && toolkit.calls.back() == hover_call(700, 600); }));
}

// A toolkit whose key handling throws.
class throwing_toolkit : public toolkit_input {
public:
    // Takes the place of the fixture's recorder as receiver. The destructor leaves no receiver at
    // all, so a test that uses this class cannot go back to the recorder afterwards.
    throwing_toolkit() { set_toolkit_input(this); }
    ~throwing_toolkit() override { set_toolkit_input(nullptr); }
    void on_key(int32_t, int32_t) override { throw std::runtime_error("broken key"); }
    // An int is no std::exception, so only a catch-all handler stops it, and there is no text to
    // log.
    void on_char(char) override { throw 42; }
    void on_mouse(int32_t, int32_t, int32_t, int32_t) override {}
    void on_mouse_hover(int32_t, int32_t) override {}
};

TEST_F(gl_window_test, an_exception_while_handling_a_message_is_logged_and_the_loop_goes_on) {
    kelm::test::log_capture log;
    throwing_toolkit thrower;
    // Dispatched directly, without the queue, so the exception would come out of this very call if
    // nothing caught it.
    EXPECT_EQ(platform::dispatch_message({window->hwnd(), platform::wm_keydown, 'A', 1}), 0);
    EXPECT_EQ(platform::dispatch_message({window->hwnd(), platform::wm_char, 'a', 1}), 0);
    EXPECT_TRUE(log.contains("Main Thread : exception during gl_window_manager::window_event_callback() - broken key",
                             log_level_error));
    // The last error belongs to the thrown 42 and ends after the call's name, while the one for
    // the runtime_error goes on with its text.
    EXPECT_EQ(log.texts(log_level_error).back(), "Main Thread : exception during gl_window_manager::window_event_callback()");
}

TEST_F(gl_window_test, the_close_button_asks_the_close_handler_and_without_one_ends_the_message_loop) {
    int close_requests = 0;
    window->set_close_handler([&] { ++close_requests; });
    input.close_window(input.find_window(title));
    bool quit = false;
    EXPECT_TRUE(pump_until([&] { return close_requests == 1; }, &quit));
    pump_quietly();
    // Checked after more pumping, because a quit message posted along with the handler's call
    // could arrive later than the call.
    EXPECT_FALSE(quit);

    // An empty handler restores the default, in which a close request posts the quit message.
    window->set_close_handler({});
    input.close_window(input.find_window(title));
    // The condition never holds, so the pump ends by the quit message or by its time limit; the
    // flag tells which.
    pump_until([] { return false; }, &quit);
    EXPECT_TRUE(quit);
    EXPECT_EQ(close_requests, 1);
    EXPECT_TRUE(window->is_valid()) << "closing does not destroy the window by itself";
}

TEST_F(gl_window_test, alt_f4_is_only_a_key) {
    int close_requests = 0;
    window->set_close_handler([&] { ++close_requests; });
    // No window manager runs here, so nobody turns the chord into a close request, and the window
    // must not do so on its own.
    input.key(XK_Alt_L, true);
    input.tap(XK_F4);
    input.key(XK_Alt_L, false);
    EXPECT_EQ(received(), (calls{key_call(vk_menu, 1), key_call(platform::vk_f4, 1), key_call(platform::vk_f4, 3),
                                key_call(vk_menu, 3)}));
    EXPECT_EQ(close_requests, 0);
}

TEST_F(gl_window_test, under_a_window_manager_its_alt_f4_asks_the_close_handler_and_the_window_stays) {
    // A window the window manager sees coming, as the node's window at start.
    window.reset();
    // A local of the test body, so the window manager ends before the fixture destroys the window.
    test::window_manager_session desktop(input);
    ASSERT_TRUE(desktop.is_running()) << "openbox is needed (scripts/setup installs it), and ready within 20 s";
    window = std::make_unique<gl_window>(title, window_x, window_y, window_width, window_height,
                                         platform::ws_popup | platform::ws_clipsiblings | platform::ws_clipchildren, true);
    window->create_context(true, 0, true);
    int close_requests = 0;
    window->set_close_handler([&] { ++close_requests; });
    // The setup's steps again for the new window: the pointer, the focus and the wait for it.
    point_at(160, 120);
    window->bring_to_foreground();
    ASSERT_TRUE(pump_until([&] { return window->is_foreground(); }));
    // Openbox learns of the focus late under load, and would give Alt+F4 to no window.
    ASSERT_TRUE(pump_until([&] { return input.active_window_title() == title; }, nullptr, std::chrono::seconds(10)));
    pump_quietly();
    input.key(XK_Alt_L, true);
    input.tap(XK_F4);
    input.key(XK_Alt_L, false);
    bool quit = false;
    // The key goes through the window manager, which a loaded machine runs late.
    EXPECT_TRUE(pump_until([&] { return close_requests == 1; }, &quit, std::chrono::seconds(10)))
        << "the window manager's focus: \"" << input.active_window_title() << "\", it runs: "
        << input.has_window_manager() << ", the keyboard grabbed by another client: " << input.keyboard_is_grabbed_elsewhere();
    // Gives a second request or a quit message the time to arrive before the checks that rule them
    // out.
    pump_quietly();
    EXPECT_FALSE(quit);
    EXPECT_EQ(close_requests, 1);
    EXPECT_TRUE(window->is_valid());
    EXPECT_TRUE(window->is_visible());
    glViewport(0, 0, window_width, window_height);
    glClearColor(0.2f, 0.5f, 0.2f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const std::vector<unsigned char> pixels = test::read_back_buffer(window_width, window_height);
    // Index 1 is the green of the first pixel: 0.5 * 255 = 127.5 may be stored as 127 or 128,
    // hence the tolerance of 1.
    EXPECT_NEAR(pixels[1], 128, 1) << "the window still draws";
    EXPECT_TRUE(test::save_png(test::screenshot_folder("gl_window_test") / "after_alt_f4_under_openbox.png",
                               window_width, window_height, pixels));
}

TEST_F(gl_window_test, destroying_the_window_posts_no_quit_message) {
    // A wm_destroy handed to the window procedure posts the quit message, but destroying the
    // object must leave the loop running, so that a program can replace its window.
    window.reset();
    bool quit = false;
    // Pumps for the whole time limit, since only waiting it out can show that no quit message
    // comes.
    pump_until([] { return false; }, &quit);
    EXPECT_FALSE(quit);
}

}  // namespace
}  // namespace kelm::gl
