// The drawing tools on a live context: the shapes' vertices and pixels, the pie slice's
// vertices, projection brackets, the textured quad and the scissor switches.
#include "kelm/gl/gl_tools.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "kelm/gl/gl_scissor.h"
#include "tests/kelm/gl/drawing_fixture.h"

namespace kelm::gl {
namespace {

using test::rgba;

// The colour draw_target clears to, so a pixel equal to it was not drawn.
const rgba none{0, 0, 0, 0};
const rgba white{255, 255, 255, 255};

class drawing_tools_test : public test::gl_drawing_test {
protected:
    // Bound while the fixture is constructed, before SetUp creates the context, so instance() is
    // first reached with no context from this fixture.
    gl_tools& tools = gl_tools::instance();
};

TEST(arc_vertices, a_slice_runs_from_the_smaller_angle_to_the_end_angle_and_degenerate_slices_are_empty) {
    // Four steps give the centre and five rim points, at 0, 22.5, 45, 67.5 and 90 degrees,
    // although the angles are passed as 90 to 0. Angles turn counterclockwise on a y-down plane,
    // so the sine is subtracted: fan[3], at 45 degrees, is about (135.36, 64.64).
    const std::vector<gl_vertex_v2f> fan = arc_vertices(100, 100, 50, 4, 90, 0);
    ASSERT_EQ(fan.size(), 6u);
    EXPECT_EQ(fan[0].x, 100);
    EXPECT_EQ(fan[0].y, 100);
    EXPECT_FLOAT_EQ(fan[1].x, 150);
    EXPECT_FLOAT_EQ(fan[1].y, 100);
    EXPECT_NEAR(fan[3].x, 100 + 50 * 0.70710678, 1e-4);
    EXPECT_NEAR(fan[3].y, 100 - 50 * 0.70710678, 1e-4);
    EXPECT_NEAR(fan[5].x, 100, 1e-4);
    EXPECT_FLOAT_EQ(fan[5].y, 50);
    // An odd step still ends on the end angle.
    const std::vector<gl_vertex_v2f> thirds = arc_vertices(0, 0, 10, 3, 0, 100);
    // Steps cut to whole degrees would stop at 3 * 33 = 99 and give x of about -1.56; the end
    // angle itself gives about -1.74.
    EXPECT_NEAR(thirds.back().x, 10 * std::cos(100 * 3.14159265358979 / 180), 1e-4);
    EXPECT_TRUE(arc_vertices(0, 0, 10, 4, 30, 30).empty());
    EXPECT_TRUE(arc_vertices(0, 0, 10, 0, 0, 90).empty());
    EXPECT_TRUE(arc_vertices(0, 0, 10, -2, 0, 90).empty());
}

TEST_F(drawing_tools_test, shapes_cover_their_pixels) {
    struct shape_case {
        const char* name;
        void (*draw)(gl_tools&);
        std::vector<std::pair<int, int>> inside;
        std::vector<std::pair<int, int>> outside;
    };
    // A pixel counts as covered when its centre is: fill_rect(2, 2, 4, 3) fills columns 2 to 5 and
    // rows 2 to 4, leaving (6, 2) and (2, 5) clear. fill_rect_corners gets its corners in reverse
    // and must cover the same area. The outline and the line use half coordinates to run through
    // pixel centres, so y = 3.5 hits row 3 alone.
    const shape_case cases[] = {
        {"fill_rect", [](gl_tools& t) { t.fill_rect(2, 2, 4, 3); }, {{2, 2}, {5, 4}}, {{1, 2}, {6, 2}, {2, 5}}},
        {"fill_rect_corners", [](gl_tools& t) { t.fill_rect_corners(6, 5, 2, 2); }, {{2, 2}, {5, 4}}, {{6, 4}, {2, 5}}},
        {"draw_rect", [](gl_tools& t) { t.draw_rect(1.5f, 1.5f, 5, 5); }, {{3, 1}, {1, 3}, {6, 3}, {3, 6}}, {{3, 3}}},
        {"fill_triangle", [](gl_tools& t) { t.fill_triangle(0, 0, 8, 0, 0, 8); }, {{1, 1}, {5, 1}}, {{6, 6}}},
        {"draw_line", [](gl_tools& t) { t.draw_line(0, 3.5f, 8, 3.5f); }, {{0, 3}, {7, 3}}, {{0, 2}, {0, 4}}},
        {"fill_arc", [](gl_tools& t) { t.fill_arc(0, 8, 8, 16, 0, 90); }, {{1, 6}, {4, 4}}, {{7, 1}}},
    };
    for (const shape_case& c : cases) {
        // A new target for each case clears the pixels, so no earlier shape can satisfy or spoil a
        // check.
        test::draw_target target(8, 8);
        tools.set_color(1, 1, 1, 1);
        c.draw(tools);
        for (const auto& [x, y] : c.inside) EXPECT_EQ(target.pixel(x, y), white) << c.name << " at " << x << ", " << y;
        for (const auto& [x, y] : c.outside) EXPECT_EQ(target.pixel(x, y), none) << c.name << " at " << x << ", " << y;
    }
}

TEST_F(drawing_tools_test, coloured_vertices_carry_their_colours_and_an_empty_list_draws_nothing) {
    test::draw_target target(8, 8);
    tools.draw_colored_vertices({}, GL_TRIANGLES);
    // Each vertex is its colour followed by x and y, so no set_color is needed. The triangle
    // covers x + y < 8, which takes in (1, 1) and leaves out (7, 7).
    tools.draw_colored_vertices({{1, 0, 0, 1, 0, 0}, {1, 0, 0, 1, 0, 8}, {1, 0, 0, 1, 8, 0}}, GL_TRIANGLES);
    EXPECT_EQ(target.pixel(1, 1), (rgba{255, 0, 0, 255}));
    EXPECT_EQ(target.pixel(7, 7), none);
}

TEST_F(drawing_tools_test, projection_brackets_restore_the_matrices_and_leave_model_view_selected) {
    GLint depth = 0;
    // The depth is read first and compared relatively, since the stack need not start at 1.
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
    tools.push_ortho(0, 1, 0, 1, -1, 1);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    GLint pushed = 0;
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &pushed);
    EXPECT_EQ(pushed, depth + 1);
    // The two pops are halves of one bracket: this one leaves the projection matrix selected, and
    // only pop_modelview brings back the model-view mode that callers expect. Stopping after the
    // first would send later matrix calls to the wrong stack.
    tools.pop_projection();
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_PROJECTION);
    tools.pop_modelview();
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &pushed);
    EXPECT_EQ(pushed, depth);
}

TEST_F(drawing_tools_test, the_textured_quad_draws_in_the_unit_projection_with_or_without_flip) {
    const uint8_t texels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    texture_2d tex;
    tex.upload(2, 2, texels, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    for (const bool flip : {false, true}) {
        test::draw_target target(2, 2);
        // Fixed-function texturing multiplies texels by the current colour by default, so white
        // keeps them unchanged.
        glColor4f(1, 1, 1, 1);
        glEnable(GL_TEXTURE_2D);
        tex.bind();
        draw_textured_quad(0, 0, 1, 1, GL_QUADS, true, flip);
        tex.unbind();
        // The unit projection has y up: the texture's first row lies at the bottom.
        EXPECT_EQ(target.pixel(0, 1), flip ? (rgba{255, 255, 255, 255}) : (rgba{255, 0, 0, 255})) << flip;
        // Green is right both ways. Flipped, the bottom row reads white then green, the texture's
        // second column from its last row to its first, so flip is not a plain mirror.
        EXPECT_EQ(target.pixel(1, 1), flip ? (rgba{0, 255, 0, 255}) : (rgba{0, 255, 0, 255})) << flip;
    }
}

TEST_F(drawing_tools_test, a_locked_scissor_stays_off_while_it_reports_the_stored_flag) {
    gl_scissor& scissor = gl_scissor::instance();
    const scissor_state fresh = scissor.get();
    EXPECT_EQ((std::array<int32_t, 4>{fresh.x, fresh.y, fresh.width, fresh.height}), (std::array<int32_t, 4>{0, 0, 10, 10}));
    EXPECT_FALSE(fresh.enabled);
    scissor.set_locked(true);
    scissor.set_enabled(true);
    // The lock holds back the GL switch but not the stored flag, so get() can say enabled while GL
    // does not clip.
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_TRUE(scissor.get().enabled);
    // The flag is set again after unlocking, so this test does not settle whether unlocking alone
    // applies the stored one.
    scissor.set_locked(false);
    scissor.set_rect(1, 2, 3, 4);
    scissor.set_enabled(true);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    std::array<GLint, 4> box{};
    glGetIntegerv(GL_SCISSOR_BOX, box.data());
    EXPECT_EQ(box, (std::array<GLint, 4>{1, 2, 3, 4}));
    scissor.set_enabled(false);
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

}  // namespace
}  // namespace kelm::gl
