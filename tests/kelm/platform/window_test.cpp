// The window layer's own contract, on the X server of the tests: classes, windows and their
// WM_DESTROY, the queue's quit message, capture and display bounds.
#include "kelm/platform/window.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelm::platform {
namespace {

// Keeps the messages a window procedure receives, in order. The returned procedure points back to
// this object, so the recorder must outlive the windows that use it.
struct recorded_procedure {
    std::vector<window_message> messages;
    window_procedure procedure() {
        return [this](const window_message& message) {
            messages.push_back(message);
            // A recognisable result, so a test can see that dispatch_message returns what the
            // procedure returned.
            return int64_t{7};
        };
    }
};

TEST(window_classes, register_once_by_name) {
    recorded_procedure recorder;
    EXPECT_EQ(register_window_class("test_class", recorder.procedure(), 32512), class_registration::registered);
    // The name alone decides: a different last argument doesn't make it another class.
    EXPECT_EQ(register_window_class("test_class", recorder.procedure(), 0), class_registration::already_exists);
    EXPECT_EQ(register_window_class("", recorder.procedure(), 0), class_registration::failed);
    EXPECT_EQ(register_window_class("no_procedure", {}, 0), class_registration::failed);
    // Classes outlive the test that registers them, so tests give the name back when they are
    // done.
    EXPECT_TRUE(unregister_window_class("test_class"));
    EXPECT_FALSE(unregister_window_class("test_class"));
}

TEST(window, is_made_from_a_class_and_tells_its_procedure_when_it_goes) {
    recorded_procedure recorder;
    ASSERT_EQ(register_window_class("window_test", recorder.procedure(), 32512), class_registration::registered);
    std::string error;
    // An unknown class gives null and an error text that names it.
    EXPECT_EQ(window::create("missing_class", "t", {10, 10, 50, 40}, ws_popup, {}, true, error), nullptr);
    EXPECT_NE(error.find("missing_class"), std::string::npos);

    auto made = window::create("window_test", "window_test", {30, 40, 50, 60}, ws_popup, {}, true, error);
    ASSERT_NE(made, nullptr) << error;
    // Saved now because the id is still needed after the window is gone.
    const uint32_t id = made->id();
    EXPECT_NE(id, 0u);
    EXPECT_EQ(made->get_client_rect(), (window_rect{30, 40, 50, 60}));
    EXPECT_TRUE(made->is_visible());
    EXPECT_TRUE(made->show(false));
    EXPECT_FALSE(made->is_visible());
    made->set_rect({5, 6, 70, 80});
    EXPECT_EQ(made->get_client_rect(), (window_rect{5, 6, 70, 80}));

    // Calls the procedure directly and hands back its 7, without passing through the queue.
    EXPECT_EQ(dispatch_message({id, wm_paint, 1, 2}), 7);
    made.reset();
    // No message loop runs here, so wm_destroy must reach the procedure before reset returns. The
    // exact list also shows that hiding and moving the window did not call it.
    EXPECT_EQ(recorder.messages, (std::vector<window_message>{{id, wm_paint, 1, 2}, {id, wm_destroy, 0, 0}}));
    EXPECT_EQ(dispatch_message({id, wm_paint, 0, 0}), 0) << "a gone window has no procedure";
    unregister_window_class("window_test");
}

TEST(message_loop, the_quit_message_comes_once_the_queue_is_empty) {
    recorded_procedure recorder;
    register_window_class("loop_test", recorder.procedure(), 0);
    std::string error;
    auto made = window::create("loop_test", "loop_test", {0, 0, 20, 20}, ws_popup, {}, true, error);
    ASSERT_NE(made, nullptr) << error;
    post_quit_message(3);
    window_message message;
    while (get_message(message)) EXPECT_NE(message.message, wm_quit);  // what the new window brought first
    // get_message returns false for the quit message but still fills it in, with the exit code 3
    // in the third member and no window.
    EXPECT_EQ(message, (window_message{0, wm_quit, 3, 0}));
    EXPECT_FALSE(peek_message(message) && message.message == wm_quit) << "one quit message";
    unregister_window_class("loop_test");
}

TEST(message_loop, translate_makes_characters_of_control_keys_only) {
    // A character of 0 marks a key that must produce none.
    const std::vector<std::pair<int32_t, char>> keys = {{vk_back, '\b'}, {vk_tab, '\t'}, {vk_return, '\r'},
                                                        {vk_escape, '\x1B'}, {'A', 0}, {vk_f1, 0}};
    for (const auto& [key, character] : keys) {
        // The character is not returned but queued as a message of its own, which peek_message
        // then takes out.
        translate_message({1, wm_keydown, static_cast<uint64_t>(key), 1});
        window_message message;
        const bool made = peek_message(message) && message.message == wm_char;
        EXPECT_EQ(made, character != 0) << key;
        if (made) {
            // The character replaces the key code, while the window id and the last member carry
            // over from the key message.
            EXPECT_EQ(message, (window_message{1, wm_char, static_cast<uint8_t>(character), 1}));
        }
    }
    // Alt is tried both ways: as a system key message, and as a plain key message with the Alt bit
    // set.
    translate_message({1, wm_syskeydown, vk_back, key_lparam_alt_down | 1});
    translate_message({1, wm_keydown, vk_back, key_lparam_alt_down | 1});
    window_message message;
    EXPECT_FALSE(peek_message(message) && message.message == wm_char) << "Alt+key types nothing";
}

TEST(displays, bounds_start_with_the_primary_at_the_origin) {
    const std::vector<window_rect> displays = get_display_bounds();
    // Must stop the test here, since front() on an empty vector is undefined.
    ASSERT_FALSE(displays.empty());
    EXPECT_EQ(displays.front().x, 0);
    EXPECT_EQ(displays.front().y, 0);
    EXPECT_GT(displays.front().width, 0);
    EXPECT_GT(displays.front().height, 0);
    EXPECT_EQ(get_capture(), 0u) << "nothing captures the mouse";
}

}  // namespace
}  // namespace kelm::platform
