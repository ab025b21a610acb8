/*
 * Puts real overlay windows on an X display and checks them from outside: through the list of
 * mapped windows, through pixels grabbed from the root window, and through the state the overlay
 * reports as applied. The fixture makes the test thread the GUI thread, so overlay calls made
 * there take effect at once, while calls from any other thread wait until the main thread queue is
 * run. The simulated machine supplies the display positions from which the identification places
 * its overlays. The last test does without the fixture and its X connection, because it only
 * examines the look computed before a window exists.
 */
#include "kelm/system/display/ident_overlay_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "kelm/main_thread_queue.h"
#include "kelm/system/display/mosaic_control.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/x11_overlays.h"
#include "tests/support/x11_screenshot.h"

namespace kelm::system {
namespace {

using namespace std::chrono_literals;

using test::seen_overlay;

class ident_overlay_window_test : public testing::Test {
protected:
    void SetUp() override {
        // Must come before the overlays are made and used: this thread's calls then apply
        // directly, and those of other threads are queued for it.
        main_thread_queue::instance().set_owner_thread();
        display_ = XOpenDisplay(nullptr);
        ASSERT_NE(display_, nullptr) << "the test needs an X display";
        // Two displays inside the test screen, the second below and right of the first.
        machine_.edit([](nlohmann::json& document) {
            for (auto& adapter : document["display"]["adapters"]) {
                adapter["mode"]["width"] = 640;
                adapter["mode"]["height"] = 480;
            }
            // Moving the second display down by 480 keeps the two overlays apart: the first covers
            // rows 50 to 529, and the second starts at 480 + 50 = 530.
            document["display"]["adapters"][1]["mode"]["x"] = 480;
            document["display"]["adapters"][1]["mode"]["y"] = 480;
        });
        // Four overlays for two displays, so identification also has spare ones that must stay
        // unmapped.
        for (auto& overlay : overlays_) overlay = std::make_unique<ident_overlay_window>();
    }
    void TearDown() override {
        // GoogleTest runs this even after the assertion in SetUp has failed, so the overlays may
        // still be null and the display may not be open.
        for (auto& overlay : overlays_) overlay.reset();
        if (display_) XCloseDisplay(display_);
    }

    // The pointers are borrowed: they stay valid only until overlays_ lets go of its windows, and
    // a slot already reset gives null.
    std::vector<ident_overlay*> overlay_pointers() const {
        std::vector<ident_overlay*> pointers;
        for (const auto& overlay : overlays_) pointers.push_back(overlay.get());
        return pointers;
    }

    std::vector<seen_overlay> mapped_overlays() { return test::mapped_overlays(display_); }

    test::machine_fixture machine_{"one_gpu_two_displays"};
    test::stderr_capture quiet_;
    Display* display_ = nullptr;
    std::array<std::unique_ptr<ident_overlay_window>, 4> overlays_;
};

// The order needs one entry per cell, so 2 x 1 takes two; they are swapped to differ from the
// plain display numbering.
basic_mosaic_data layout_2x1() {
    basic_mosaic_data layout;
    layout.topo_cols = 2;
    layout.topo_rows = 1;
    layout.display_w = 640;
    layout.display_h = 480;
    layout.display_order = {1, 0};
    return layout;
}

TEST_F(ident_overlay_window_test, identify_shows_click_through_overlays_on_the_simulated_displays) {
    mosaic_control control;
    const std::vector<basic_display_data> displays = control.get_display_data();
    ASSERT_EQ(displays.size(), 2u);
    control.identify_displays(overlay_pointers(), make_displays_ident_data(true, layout_2x1(), displays));

    const std::vector<seen_overlay> shown = mapped_overlays();
    ASSERT_EQ(shown.size(), 2u);
    for (const seen_overlay& overlay : shown) {
        EXPECT_TRUE(overlay.override_redirect);
        EXPECT_EQ(overlay.input_rectangles, 0) << "an overlay must let the clicks through";
        // The size does not follow the display's mode: 720 is wider than the 640 set for both
        // displays.
        EXPECT_EQ(overlay.width, 720);
        EXPECT_EQ(overlay.height, 480);
    }
    // Sorted by display: DISPLAY0 at the first display, DISPLAY1 at the second.
    EXPECT_TRUE((shown[0].x == 50 && shown[0].y == 50) || (shown[1].x == 50 && shown[1].y == 50));
    // 480 + 50 on both axes. Each check accepts either window, so the order of the list does not
    // matter.
    EXPECT_TRUE((shown[0].x == 530 && shown[0].y == 530) || (shown[1].x == 530 && shown[1].y == 530));

    // A mapped window need not have its content on the screen yet; the pause gives the drawing
    // time to arrive before the grab.
    std::this_thread::sleep_for(200ms);
    const test::x11_picture screen = test::grab_window(display_, DefaultRootWindow(display_));
    EXPECT_TRUE(test::save_png(test::screenshot_folder("kelm_system_display") / "ident_overlays.png", screen));
    // Display 0 is red at the hue circle's start; display 1 of 2 is cyan. Corners clear of text.
    const uint8_t* first = screen.pixel(50 + 700, 50 + 20);
    // The limits leave room for a translucent background: full red at an opacity of 0.8 over black
    // still gives 204.
    EXPECT_GT(first[0], 200);
    EXPECT_LT(first[1], 40);
    const uint8_t* second = screen.pixel(530 + 700, 530 + 460);
    EXPECT_LT(second[0], 40);
    EXPECT_GT(second[1], 200);
    EXPECT_GT(second[2], 200);
    // The names are drawn: light pixels in the middle band of the first overlay.
    int light = 0;
    // The band is the middle 64 of the 480 rows, (480 - 64) / 2 = 208 down from the top. Green is
    // the channel to count, since the red background has next to none of it and light text has
    // much.
    for (int x = 50; x < 50 + 720; ++x)
        for (int y = 50 + 208; y < 50 + 272; ++y) light += screen.pixel(x, y)[1] > 150;
    EXPECT_GT(light, 500);

    control.identify_displays(overlay_pointers(), make_displays_ident_data(false, layout_2x1(), displays));
    EXPECT_TRUE(mapped_overlays().empty());
}

// The runs of rows that hold light pixels between the columns given: one per line of text.
int text_lines(const test::x11_picture& screen, int left, int right, int top, int bottom) {
    // A line is counted at the step from a dark row to a light one, so the rows dark, light,
    // light, dark, light give 2. Lines of text with no dark row between them would count as one.
    int lines = 0;
    bool in_line = false;
    for (int y = top; y < bottom; ++y) {
        bool light = false;
        for (int x = left; x < right && !light; ++x) light = screen.pixel(x, y)[1] > 150;
        lines += light && !in_line;
        in_line = light;
    }
    return lines;
}

TEST_F(ident_overlay_window_test, word_wrap_breaks_lines_between_words_inside_the_box) {
    ident_overlay_window& overlay = *overlays_[0];
    // On black only the text can pass the brightness limit of text_lines.
    overlay.set_color({0, 0, 0, 1});
    // The two texts every overlay starts with are emptied, or their rows would be counted too.
    overlay.set_text("display name", "");
    overlay.set_text("display position", "");
    const std::string words = "NORTH WALL LEFT SIDE";
    // Both boxes are 220 wide and hold the same words in the same font; only the wrap flag and the
    // left edge differ. On the screen this box spans columns 50 + 20 = 70 to 290, and the other
    // one starts at 50 + 400 = 450.
    overlay.add_text("wrapped", {{1, 1, 1, 1}, "Arial", 40, {20, 100, 220, 300}, 0, 3, true, ident_text_bold});
    overlay.set_text("wrapped", words);
    overlay.add_text("one line", {{1, 1, 1, 1}, "Arial", 40, {400, 100, 220, 300}, 0, 3, false, ident_text_bold});
    overlay.set_text("one line", words);
    overlay.show();
    ASSERT_EQ(mapped_overlays().size(), 1u);

    const test::x11_picture screen = test::grab_window(display_, DefaultRootWindow(display_));
    EXPECT_TRUE(test::save_png(test::screenshot_folder("kelm_system_display") / "ident_overlay_word_wrap.png", screen));
    // The overlay sits at 50, 50.
    EXPECT_GE(text_lines(screen, 70, 290, 50, 530), 3);
    // Columns 290 to 450 are the gap between the two boxes, so any light pixel here has run out of
    // the wrapped one.
    EXPECT_EQ(text_lines(screen, 290, 450, 50, 530), 0) << "the wrapped lines stay inside their box";
    // Searched up to the window's right edge at 50 + 720 = 770, as an unwrapped line may run past
    // its box, which ends at 670.
    EXPECT_EQ(text_lines(screen, 450, 770, 50, 530), 1);
}

TEST_F(ident_overlay_window_test, calls_from_another_thread_wait_for_the_gui_thread) {
    std::thread agent([this] {
        overlays_[0]->set_position(100, 120);
        overlays_[0]->set_text("display name", "DISPLAY7");
        overlays_[0]->set_text("no such text", "ignored");
        overlays_[0]->show();
    });
    // After the join all four calls have been made, so whatever is still unchanged below is
    // waiting in the queue.
    agent.join();
    EXPECT_TRUE(mapped_overlays().empty());
    EXPECT_EQ(overlays_[0]->applied().rect.x, 50);

    main_thread_queue::instance().run_pending();
    const std::vector<seen_overlay> shown = mapped_overlays();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].x, 100);
    EXPECT_EQ(shown[0].y, 120);
    const auto& texts = overlays_[0]->applied().texts;
    // Still the two initial texts: setting an unknown name adds none.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].look.text, "( 0 , 0 )");
    EXPECT_EQ(texts[1].look.text, "DISPLAY7");
    overlays_[0]->hide();
    EXPECT_TRUE(mapped_overlays().empty());
}

TEST_F(ident_overlay_window_test, an_overlay_destroyed_by_another_thread_goes_on_the_gui_thread) {
    overlays_[1]->show();
    ASSERT_EQ(mapped_overlays().size(), 1u);
    // Only the object goes here; its window stays mapped until the GUI thread runs the queue.
    std::thread agent([this] { overlays_[1].reset(); });
    agent.join();
    EXPECT_EQ(mapped_overlays().size(), 1u);
    main_thread_queue::instance().run_pending();
    EXPECT_TRUE(mapped_overlays().empty());
}

}  // namespace
}  // namespace kelm::system

namespace kelm::system {
namespace {

TEST(ident_overlay_window_look_test, empty_texts_and_empty_boxes_are_left_out_of_the_drawing) {
    main_thread_queue::instance().set_owner_thread();
    test::stderr_capture quiet;
    ident_overlay_window overlay;
    // The box has a height of 0, which keeps the text out of the drawing although it is not empty.
    overlay.add_text("flat", {{1, 1, 1, 1}, "Arial", 20, {10, 10, 100, 0}, 0, 1, false, ident_text_italic});
    overlay.set_text("flat", "never drawn");
    overlay.set_text("display name", "");
    overlay.set_color({0, 0, 1, 1.5});
    const platform::overlay_look look = overlay.applied().look();
    // Of three texts one is left: "flat" has an empty box and "display name" an empty text.
    ASSERT_EQ(look.texts.size(), 1u);
    EXPECT_EQ(look.texts[0].text, "( 0 , 0 )");
    EXPECT_TRUE(look.texts[0].bold);
    EXPECT_EQ(look.texts[0].box, (platform::window_rect{32, 32, 300, 32}));
    EXPECT_EQ(look.background.blue, 1.0);
    EXPECT_EQ(look.opacity, 1.5) << "kept as given; the window clamps it";
    // Added texts follow the two initial ones, hence index 2. The applied state keeps "flat"; only
    // look() leaves it out.
    EXPECT_EQ(overlay.applied().texts.at(2).look.italic, true);
    EXPECT_EQ(overlay.applied().window, nullptr) << "no window before the first show";
}

}  // namespace
}  // namespace kelm::system
