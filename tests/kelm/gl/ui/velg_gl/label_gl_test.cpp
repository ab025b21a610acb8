// Labels drawn with the GL half on real pixels: a framed label with its text kept inside it, and
// the search field with the skin's icons.

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "kelm/gl/ui/velg/label.h"
#include "tests/kelm/gl/ui/velg_gl/velg_gl_fixture.h"

namespace kelm::velg::test {
namespace {

// A label of a set size and skin type, text to the left.
class sized_label : public label {
public:
    sized_label(const std::string& text, int skin_type, vec2i size) : label(text, 1) {
        set_skin_type(skin_type);
        set_size(size.x, size.y);
        h_alignment_ = 1;
    }
    using label::button_zone_;
};

class label_gl_test : public velg_gl_test {
protected:
    // The workspace is the target: window pixels and workspace pixels are the same.
    void draw(label& shown, const gl::test::draw_target& target, vec2i at) {
        ui().set_workspace_size(target.width(), target.height());
        blend_as_a_frame();
        ui().enable_fragment_program(2);
        shown.draw(at, 1);
        ui().disable_fragment_program();
        gl().set_enabled(capability::blend, false);
    }
};

TEST_F(label_gl_test, a_framed_label_keeps_its_long_text_inside_its_rectangle) {
    gl::test::draw_target target(140, 30);
    sized_label framed("A text much longer than its label", 15, {80, 20});
    // Unclipped, this font's text would reach far beyond the label.
    ASSERT_GT(get_backend().text_width("A text much longer than its label", framed.get_font()), 120);
    draw(framed, target, {5, 5});
    target.save("label_framed", screenshots);

    const std::array<int, 2> lit = lit_inside_and_outside(target, 5, 5, 85, 25);
    EXPECT_GT(lit[0], 80 * 20 / 2);
    EXPECT_EQ(lit[1], 0);
    // The black frame, then the white base colour dimmed by 0.55 at intensity 0.6 (which the
    // program applies once more).
    EXPECT_TRUE(near_rgba(target.pixel(5, 15), {0, 0, 0, 255}));
    EXPECT_TRUE(near_rgba(target.pixel(83, 7), {50, 50, 50, 255}, 3));
    // Some of the white text over it.
    int bright = 0;
    for (int x = 6; x < 84; ++x)
        for (int y = 6; y < 24; ++y) bright += target.pixel(x, y)[0] > 200 ? 1 : 0;
    EXPECT_GT(bright, 20);
}

TEST_F(label_gl_test, a_search_field_shows_its_frame_fill_and_icons_from_the_skin) {
    ui().init_skin(skin_folder);
    gl::test::draw_target target(130, 30);
    // Given its look alone, the field keeps showing its text.
    sized_label field("find me", skin_label, {120, 22});
    field.assign_skin_type(185);
    // A face of its own: fonts live for the process, their atlases in the context that made them.
    field.set_font({"label_gl_test_face", 11, 1, false});
    field.button_zone_ = 3;
    draw(field, target, {5, 4});
    target.save("label_search_field", screenshots);

    // Active with its text: white fill, light frame, nothing outside.
    EXPECT_TRUE(near_rgba(target.pixel(5, 14), {140, 140, 140, 255}, 3));
    const std::array<int, 2> lit = lit_inside_and_outside(target, 5, 4, 125, 26);
    EXPECT_EQ(lit[1], 0);
    // The icons sit at the right end: not all of it is the white fill there.
    const skin_image* search = ui().get_skin().get_texture(184, 3, 0).image;
    ASSERT_NE(search, nullptr);
    int not_white = 0;
    for (int x = 125 - 3 - search->size().x; x < 125 - 3; ++x)
        for (int y = 6; y < 24; ++y) not_white += target.pixel(x, y) != rgba{255, 255, 255, 255} ? 1 : 0;
    EXPECT_GT(not_white, 10);
    // The text, left, in the frame's grey.
    int text = 0;
    for (int x = 8; x < 60; ++x)
        for (int y = 6; y < 24; ++y) text += target.pixel(x, y)[0] < 200 ? 1 : 0;
    EXPECT_GT(text, 20);
}

}  // namespace
}  // namespace kelm::velg::test
