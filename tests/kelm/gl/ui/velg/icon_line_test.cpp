// Icons and lines: an icon takes a clone of its image and, when asked, the image's shown size;
// it draws the image stretched or fitted with its shape kept, with the flip it is given, refreshed
// from its source each frame, or its placeholder frame and label; a line draws its rule at the
// zoomed width and the grip of a manipulable horizontal line. Read through a recording painter.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kelm/gl/ui/velg/icon.h"
#include "kelm/gl/ui/velg/line.h"
#include "tests/kelm/gl/ui/velg/velg_fixture.h"

namespace kelm::velg::test {
namespace {

// Texture handles that the fakes take for loaded ones; never dereferenced.
const gl::texture* fake(int n) {
    static int storage[4];
    return reinterpret_cast<const gl::texture*>(&storage[n]);
}
std::shared_ptr<gl::texture> handle(int n) {
    return std::shared_ptr<gl::texture>(const_cast<gl::texture*>(fake(n)), [](gl::texture*) {});
}

class icon_line_test : public velg_painter_test {};

TEST_F(icon_line_test, an_icon_resized_by_its_image_takes_the_shown_size_or_none) {
    icon shown("i", 1);
    shown.set_size(40, 40);
    metrics_->set_texture_clone(handle(1));
    metrics_->set_texture_size(fake(0), {64, 32});  // a ui texture answers its scaled size
    shown.set_texture(fake(0), true);
    EXPECT_EQ(shown.get_texture(), fake(1));
    EXPECT_EQ(shown.get_size(), (vec2i{64, 32}));
    shown.set_texture(nullptr, false);
    EXPECT_EQ(shown.get_texture(), nullptr);
    EXPECT_EQ(shown.get_size(), (vec2i{64, 32}));
    shown.set_texture(nullptr, true);
    EXPECT_EQ(shown.get_size(), (vec2i{0, 0}));
}

TEST_F(icon_line_test, an_image_is_stretched_or_fitted_inside_the_icon_with_its_shape_kept) {
    struct placement {
        vec2i texels;
        bool keep;
        std::vector<float> drawn;  // x, y, width, height
    };
    const placement cases[] = {
        {{100, 200}, false, {10, 20, 100, 50}},
        {{200, 100}, true, {10, 20, 100, 50}},
        {{100, 200}, true, {10 + 37.5f, 20, 25, 50}},
        {{400, 100}, true, {10, 20 + 12.5f, 100, 25}},
        {{100, 100}, true, {10 + 25, 20, 50, 50}},
    };
    for (const placement& c : cases) {
        icon shown("i", 1);
        shown.set_size(100, 50);
        metrics_->set_texture_clone(handle(1));
        metrics_->set_texture_size(fake(1), c.texels);
        shown.set_texture(fake(0));
        shown.maintain_aspect_ratio(c.keep);
        shown.set_texture_option(true);
        painter_->calls.clear();
        shown.draw({10, 20}, 1.0f);
        const std::vector<painter_call> drawn = painter_->named("draw_texture_at");
        ASSERT_EQ(drawn.size(), 1u);
        std::vector<float> expected = c.drawn;
        expected.push_back(1);  // drawn flipped, as the option says
        EXPECT_EQ(drawn[0].numbers, expected) << c.texels.x << " x " << c.texels.y;
        EXPECT_TRUE(painter_->named("draw_vertices_v2f").empty());
    }
}

TEST_F(icon_line_test, an_icon_without_an_image_draws_its_frame_and_label_and_a_source_refreshes_it) {
    icon shown("ab", 1);
    shown.set_size(40, 30);
    shown.draw({0, 0}, 1.0f);
    const std::vector<painter_call> strips = painter_->named("draw_vertices_v2f");
    ASSERT_EQ(strips.size(), 2u);
    EXPECT_EQ(strips[0].numbers[0], 0);
    EXPECT_EQ(strips[1].numbers[0], 4);
    // (w - 2) / 2 - 14 / 2 across, (h - 2) / 2 + 13 / 2 down.
    const std::vector<painter_call> text = painter_->named("draw_text ab");
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text[0].numbers[0], 12);
    EXPECT_EQ(text[0].numbers[1], 20);

    std::shared_ptr<gl::texture> given = handle(2);
    shown.set_texture_source([&given] { return given; });
    metrics_->set_texture_clone(handle(3));
    painter_->calls.clear();
    shown.draw({0, 0}, 1.0f);
    EXPECT_EQ(shown.get_texture(), fake(3));
    EXPECT_EQ(metrics_->get_cloned_image(), fake(2));
    EXPECT_EQ(painter_->named("draw_texture_at").size(), 1u);
    given = nullptr;  // the source yields nothing: the placeholder again
    painter_->calls.clear();
    shown.draw({0, 0}, 1.0f);
    EXPECT_EQ(shown.get_texture(), nullptr);
    EXPECT_TRUE(painter_->named("draw_texture_at").empty());
}

TEST_F(icon_line_test, a_line_draws_its_rule_at_the_zoomed_width_and_the_grip_when_it_can_be_dragged) {
    struct case_ {
        bool vertical;
        bool manipulable;
        bool grip;
    };
    for (const case_ c : {case_{false, false, false}, case_{false, true, true}, case_{true, true, false}}) {
        std::unique_ptr<line> rule =
            c.vertical ? std::make_unique<line>(20, 100, 3.0f, true, 1) : std::make_unique<line>("", 1);
        rule->set_manipulable(c.manipulable);
        painter_->calls.clear();
        rule->draw({0, 0}, 1.0f);
        EXPECT_EQ(painter_->named("set_line_width").front().numbers[0], c.vertical ? 3.0f : 1.0f);
        const std::vector<painter_call> drawn = painter_->named("draw_vertices_v2f");
        ASSERT_FALSE(drawn.empty());
        EXPECT_EQ(drawn[0].numbers, (std::vector<float>{0, 4, float(primitive_triangle_strip)}));
        const bool grip_drawn = drawn.size() == 2 && drawn[1].numbers[2] == float(primitive_points);
        EXPECT_EQ(grip_drawn, c.grip) << c.vertical << c.manipulable;
        EXPECT_FALSE(painter_->is_enabled(capability::point_smooth));  // put back
    }
}

}  // namespace
}  // namespace kelm::velg::test
