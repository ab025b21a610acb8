// The frame pass drawn with the GL half on real pixels: two windows, the foreground one holding a
// label that runs past its edge, clipped to the window; then the backdrop dimmed under a modal
// box; and a window's skin and title drawn whole after another GL window has come and gone.

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "kelm/gl/gl_window.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/message_box.h"
#include "kelm/gl/ui/velg/widget.h"
#include "tests/kelm/gl/ui/velg_gl/velg_gl_fixture.h"

namespace kelm::velg::test {
namespace {

constexpr int width = 240;
constexpr int height = 160;

class frame_pass_gl_test : public velg_gl_test {
protected:
    // A window with a title bar and close and minimise buttons, 120 x 100 at (x, 16).
    static widget* window(const std::string& name, int x) {
        auto* made = new widget(name, 1, true, true, false, {0, 0});
        made->set_size(120, 100);
        ui().add_top_container(made);
        made->set_position(x, 16);
        return made;
    }
    static int brightness(const rgba& pixel) { return pixel[0] + pixel[1] + pixel[2]; }
};

TEST_F(frame_pass_gl_test, windows_clip_their_children_and_the_backdrop_dims_under_a_modal_box) {
    ui().init_skin(skin_folder);
    ui().set_highlight_color({0.9333, 0.1529, 0.1568, 1});
    ui().set_accent_color({1.0, 0.4156, 0.2235, 1});
    gl::test::draw_target target(width, height);
    ui().set_workspace_size(width, height);
    window("back", 10);
    widget* front = window("front", 110);
    auto* text = new label("A label far wider than its window", 2);
    text->set_skin_type(15);
    text->set_size(200, 20);
    text->set_position(20, 40);
    front->insert_item(text);
    ui().draw();
    target.save("frame_pass_windows", screenshots);

    // Nothing outside the two windows, though the label alone would reach the target's edge.
    const std::array<int, 2> lit = lit_inside_and_outside(target, 10, 16, 230, 116);
    EXPECT_EQ(lit[1], 0);
    EXPECT_GT(lit[0], 200 * 90);
    // The label is drawn inside the front window.
    EXPECT_TRUE(near_rgba(target.pixel(130, 66), {0, 0, 0, 255}));  // its black frame
    EXPECT_TRUE(near_rgba(target.pixel(131, 66), {50, 50, 50, 255}, 3));  // and its fill
    // The foreground window's frame in the highlight colour at half strength.
    const rgba frame = target.pixel(110, 80);
    EXPECT_GT(frame[0], frame[1] + 40);

    const int lit_back = brightness(target.pixel(30, 90));
    ui().push_message_box(new message_box("question", 3, {60, 40}, true), false);
    for (int frame_number = 0; frame_number < 7; ++frame_number) ui().draw();
    target.save("frame_pass_modal", screenshots);
    EXPECT_LT(brightness(target.pixel(30, 90)), lit_back * 6 / 10);
}

}  // namespace
}  // namespace kelm::velg::test

namespace kelm::velg::test {
namespace {

TEST_F(frame_pass_gl_test, a_window_shows_its_skin_after_another_gl_window_has_come_and_gone) {
    // The skin's textures of the first window go back to the pool when its interface goes, and
    // its context takes their names with it.
    {
        gl::gl_window earlier("kestrix frame pass, earlier window", 60, 60, 64, 48, platform::ws_popup, true);
        earlier.create_context(true, 0, true);
        ASSERT_NE(earlier.context().native_context(), nullptr);
        uninstall_gl_half();
        velg_interface::destroy_instance();
        install_gl_half();
        ui().init_skin(skin_folder);
        uninstall_gl_half();
        velg_interface::destroy_instance();
    }
    window_->context().make_current();
    install_gl_half();
    while (glGetError() != GL_NO_ERROR) {
    }
    ui().init_skin(skin_folder);
    gl::test::draw_target target(width, height);
    ui().set_workspace_size(width, height);
    widget* shown = window("after", 10);
    shown->set_close_button(true, 12);
    constexpr int button = 16;
    shown->set_scroll_bar_size(button);
    ui().draw();
    target.save("frame_pass_after_another_window", screenshots);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // The close button's light cross at the right end of the title bar.
    const int bar = shown->get_title_bar_size().y;
    int lit = 0;
    for (int y = 16; y < 16 + bar; ++y)
        for (int x = 10 + 120 - button; x < 10 + 120; ++x) lit += brightness(target.pixel(x, y)) > 3 * 150 ? 1 : 0;
    EXPECT_GT(lit, 10);
}

}  // namespace
}  // namespace kelm::velg::test
