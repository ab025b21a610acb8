// The toolkit's GL half on real pixels: vertex lists and the program's colour modes, skin images
// loaded from the generated skin, text kept inside an active scissor, the projection, and the GL
// switches the painter sets and restores, and the off-screen images written as screenshots.

#include "kelm/gl/ui/velg_gl/gl_painter.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kelm/gl/picture.h"
#include "kelm/gl/texture.h"
#include "kelm/gl/gl_scissor.h"
#include "kelm/gl/ui/velg/widget.h"
#include "kelm/gl/ui/velg_gl/gl_draw_placement.h"
#include "kelm/gl/ui/velg_gl/gl_skin_image.h"
#include "tests/support/test_support.h"
#include "tests/kelm/gl/ui/velg_gl/velg_gl_fixture.h"

namespace kelm::velg::test {
namespace {

using gl_painter_test = velg_gl_test;

TEST_F(gl_painter_test, a_coloured_strip_is_drawn_by_range_with_its_vertex_colours) {
    gl::test::draw_target target(40, 20);
    vertex_list<vertex_c4f_v2f> strip;
    strip.resize(6);
    vertex_c4f_v2f* v = strip.map();
    // Two unused vertices first: the range starts at 2.
    v[2] = {1, 0, 0, 1, 4, 4};
    v[3] = {1, 0, 0, 1, 4, 16};
    v[4] = {0, 0, 1, 1, 36, 4};
    v[5] = {0, 0, 1, 1, 36, 16};
    strip.unmap();
    ui().enable_fragment_program(2);
    ui().apply_base_color(colour_mode::pure_colour, 1, 1, false);
    gl().draw_vertices(strip, 2, 4, primitive_triangle_strip);
    // A range past the end draws nothing.
    gl().draw_vertices(strip, 4, 4, primitive_triangle_strip);
    ui().disable_fragment_program();
    target.save("coloured_strip", screenshots);

    EXPECT_TRUE(near_rgba(target.pixel(4, 10), {252, 0, 3, 255}, 6));
    EXPECT_TRUE(near_rgba(target.pixel(35, 10), {3, 0, 252, 255}, 6));
    const rgba middle = target.pixel(20, 10);
    EXPECT_NEAR(middle[0], middle[2], 16);
    EXPECT_TRUE(near_rgba(target.pixel(2, 10), {0, 0, 0, 0}));
    EXPECT_TRUE(near_rgba(target.pixel(20, 2), {0, 0, 0, 0}));
    EXPECT_TRUE(near_rgba(target.pixel(38, 10), {0, 0, 0, 0}));
}

TEST_F(gl_painter_test, skin_images_load_at_a_quarter_of_their_pixels_and_draw_upright) {
    ui().init_skin(skin_folder);
    const skin_lookup button = ui().get_skin().get_texture(1, 1, 0);
    ASSERT_NE(button.image, nullptr) << "the skin is drawn at build time into " << skin_folder;
    gl::picture_rgba file;
    ASSERT_TRUE(gl::picture::load_png(skin_folder + "/button_free.png", file, false));
    EXPECT_EQ(button.image->size(), (vec2i{file.width() / 4, file.height() / 4}));
    // The one image kept at its own size.
    const skin_lookup grid = ui().get_skin().get_texture(105, 1, 0);
    ASSERT_NE(grid.image, nullptr);
    gl::picture_rgba grid_file;
    ASSERT_TRUE(gl::picture::load_png(skin_folder + "/grid_color.png", grid_file, false));
    EXPECT_EQ(grid.image->size(), (vec2i{grid_file.width(), grid_file.height()}));

    const vec2i size = button.image->size();
    gl::test::draw_target target(size.x + 8, size.y + 8);
    ui().enable_fragment_program_for_image(button.image);
    ui().apply_base_color(colour_mode::texture_only, 1, 1, true);
    gl().draw_image(*button.image, 4, 4, size.x, size.y);
    ui().disable_fragment_program();
    target.save("skin_button_free", screenshots);

    // The middle of the drawn image is the middle of the file; around it nothing is drawn.
    const uint8_t* centre = file.pixel(file.width() / 2, file.height() / 2);
    EXPECT_TRUE(near_rgba(target.pixel(4 + size.x / 2, 4 + size.y / 2), {centre[0], centre[1], centre[2], centre[3]}, 12));
    const uint8_t* top = file.pixel(file.width() / 2, 2);
    const uint8_t* bottom = file.pixel(file.width() / 2, file.height() - 3);
    const rgba drawn_top = target.pixel(4 + size.x / 2, 4);
    const rgba drawn_bottom = target.pixel(4 + size.x / 2, 4 + size.y - 1);
    // Upright: the top row of the file is at the top.
    EXPECT_LT(std::abs(drawn_top[0] - top[0]), std::abs(drawn_top[0] - bottom[0]) + 8);
    EXPECT_LT(std::abs(drawn_bottom[0] - bottom[0]), std::abs(drawn_bottom[0] - top[0]) + 8);
    EXPECT_EQ(target.pixel(1, 1), (rgba{0, 0, 0, 0}));
    EXPECT_EQ(target.pixel(size.x + 6, size.y + 6), (rgba{0, 0, 0, 0}));
}

TEST_F(gl_painter_test, an_image_drawn_at_a_quarter_of_its_size_shows_the_mean_of_its_texels) {
    // One white column in every four: a lone sample between two texels would fall on black
    // everywhere, the mean of each four columns is a quarter of white.
    gl::picture_rgb stripes;
    ASSERT_TRUE(stripes.resize(64, 64));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) std::fill_n(stripes.pixel(x, y), 3, x % 4 == 0 ? 255 : 0);
    const std::string path = (std::filesystem::current_path() / "gl_painter_test_stripes.png").string();
    ASSERT_TRUE(gl::picture::save_png(path, stripes));
    const std::unique_ptr<skin_image> image = load_skin_image(path, 4);
    std::filesystem::remove(path);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->size(), (vec2i{16, 16}));

    gl::test::draw_target target(16, 16);
    ui().enable_fragment_program_for_image(image.get());
    ui().apply_base_color(colour_mode::texture_only, 1, 1, true);
    gl().draw_image(*image, 0, 0, 16, 16);
    ui().disable_fragment_program();
    for (const int x : {3, 8, 12}) EXPECT_TRUE(near_rgba(target.pixel(x, 8), {64, 64, 64, 255}, 12)) << x;
}

TEST_F(gl_painter_test, a_missing_or_unreadable_file_gives_no_image) {
    EXPECT_EQ(load_skin_image(skin_folder + "/no_such_file.png", 4), nullptr);
    const std::string broken = (std::filesystem::current_path() / "gl_painter_test_broken.png").string();
    {
        std::ofstream out(broken);
        out << "not a picture";
    }
    EXPECT_EQ(load_skin_image(broken, 4), nullptr);
    std::filesystem::remove(broken);
}

TEST_F(gl_painter_test, text_is_drawn_in_the_text_colour_and_not_outside_the_scissor) {
    // A face no other test of this program draws: its atlas belongs to this test's context.
    const font_description font{"gl_painter_test_face", 16, 1, false};
    ASSERT_TRUE(get_backend().has_font(font));
    gl::test::draw_target target(120, 30);
    // Coverage is in the alpha: blended, as the frame pass draws, the picture shows the glyphs.
    blend_as_a_frame();
    ui().enable_fragment_program(2);
    ui().set_text_color({1, 1, 0, 1});
    font_text cache;
    ui().draw_text(cache, 4, 22, "Hello velg", 1, font);
    ASSERT_NE(cache.prepared_, nullptr);
    target.save("text_whole", screenshots);
    const int width = get_backend().text_width("Hello velg", font);
    const int height = get_backend().text_height(font);
    const std::array<int, 2> whole = lit_inside_and_outside(target, 4, 22 - height, 4 + width + 2, 26);
    EXPECT_GT(whole[0], 40);
    EXPECT_EQ(whole[1], 0);
    // The colour of the text, its coverage in the alpha.
    bool yellow = false;
    for (int x = 4; x < 4 + width && !yellow; ++x)
        for (int y = 22 - height; y < 24 && !yellow; ++y) yellow = near_rgba(target.pixel(x, y), {255, 255, 0, 255}, 3);
    EXPECT_TRUE(yellow);

    // Only the left 30 pixels may change (scissor rectangles count from the bottom).
    gl::gl_tools::instance().clear();
    const scissor_state before = gl().get_scissor();
    gl().set_scissor({0, 0, 30, 30, true});
    ui().draw_text(cache, 4, 22, "Hello velg", 1, font);
    gl().set_scissor(before);
    ui().disable_fragment_program();
    gl().set_enabled(capability::blend, false);
    target.save("text_scissored", screenshots);
    const std::array<int, 2> clipped = lit_inside_and_outside(target, 0, 0, 30, 30);
    EXPECT_GT(clipped[0], 10);
    EXPECT_EQ(clipped[1], 0);
    EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GL_FALSE);
}

TEST_F(gl_painter_test, colour_modes_three_and_five_treat_the_texture_as_the_program_says) {
    // A 2D texture of one opaque green texel and one of a transparent texel.
    gl::texture_2d green(true);
    const std::array<uint8_t, 4> green_texel{0, 255, 0, 255};
    green.upload(1, 1, green_texel.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    gl::texture_2d clear(true);
    const std::array<uint8_t, 4> clear_texel{255, 255, 255, 0};
    clear.upload(1, 1, clear_texel.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);

    gl::test::draw_target target(40, 8);
    blend_as_a_frame();
    const auto draw = [&](gl::texture& texture, int mode, int x) {
        ui().enable_fragment_program_for_texture(&texture);
        ui().apply_color({1, 0, 0, 1}, mode, 1, 1, false);
        gl().draw_texture(texture, x, 0, 8, 8);
    };
    draw(green, colour_mode::colour_no_texture, 0);
    draw(green, colour_mode::texture_only, 8);
    draw(clear, colour_mode::colour_with_texture_alpha, 16);
    draw(clear, colour_mode::pure_colour, 24);
    // The quad placed in fractions of a pixel (icons) is drawn in the program state asked for,
    // also in a frame's batch, where the state waits for the next draw.
    gl().begin_batching();
    ui().enable_fragment_program_for_texture(&green);
    ui().apply_color({1, 0, 0, 1}, colour_mode::texture_only, 1, 1, false);
    gl().draw_texture_at(green, 32, 0, 8, 8, false);
    ui().disable_fragment_program();
    gl().end_batching();
    gl().set_enabled(capability::blend, false);
    target.save("colour_modes", screenshots);

    // Mode 3 is the colour whatever the texel; mode 0 is the texel.
    EXPECT_TRUE(near_rgba(target.pixel(4, 4), {255, 0, 0, 255}));
    EXPECT_TRUE(near_rgba(target.pixel(12, 4), {0, 255, 0, 255}));
    // Mode 5 takes the texel's alpha: transparent; mode 4 does not.
    EXPECT_EQ(target.pixel(20, 4), (rgba{0, 0, 0, 0}));
    EXPECT_TRUE(near_rgba(target.pixel(28, 4), {255, 0, 0, 255}));
    EXPECT_TRUE(near_rgba(target.pixel(36, 4), {0, 255, 0, 255}));
}

// Counts, while it lives, the multi-draw calls GL gets and the shapes each draws.
class multi_draw_counter {
public:
    multi_draw_counter() : saved_(__glewMultiDrawArrays) {
        real() = saved_;
        shapes_per_call().clear();
        __glewMultiDrawArrays = &counted;
    }
    ~multi_draw_counter() { __glewMultiDrawArrays = saved_; }
    multi_draw_counter(const multi_draw_counter&) = delete;
    multi_draw_counter& operator=(const multi_draw_counter&) = delete;

    static std::vector<int>& shapes_per_call() {
        static std::vector<int> calls;
        return calls;
    }

private:
    static PFNGLMULTIDRAWARRAYSPROC& real() {
        static PFNGLMULTIDRAWARRAYSPROC function = nullptr;
        return function;
    }
    static void GLAPIENTRY counted(GLenum mode, const GLint* first, const GLsizei* count, GLsizei draws) {
        shapes_per_call().push_back(draws);
        real()(mode, first, count, draws);
    }

    PFNGLMULTIDRAWARRAYSPROC saved_;
};

// Every pixel of the target, row by row.
std::vector<rgba> all_pixels(const gl::test::draw_target& target) {
    std::vector<rgba> pixels;
    for (int y = 0; y < target.height(); ++y)
        for (int x = 0; x < target.width(); ++x) pixels.push_back(target.pixel(x, y));
    return pixels;
}

TEST_F(gl_painter_test, flat_shapes_of_a_batch_reach_gl_in_one_call_until_the_state_changes) {
    // Overlapping see-through quads, so that order and blending show; the last two are gradients.
    vertex_list<vertex_c4f_v2f> quads;
    constexpr int quad_count = 13;
    constexpr int first_gradient = 11;
    quads.resize(quad_count * 4);
    vertex_c4f_v2f* v = quads.map();
    for (int n = 0; n < quad_count; ++n) {
        const auto x = static_cast<float>(n * 5);
        const float shade = static_cast<float>(n) / quad_count;
        const std::array<float, 4> left{shade, 1 - shade, 0.5f, 0.6f};
        const std::array<float, 4> right = n >= first_gradient ? std::array<float, 4>{0, 0, 1, 0.9f} : left;
        v[n * 4 + 0] = {left[0], left[1], left[2], left[3], x, 2};
        v[n * 4 + 1] = {left[0], left[1], left[2], left[3], x, 26};
        v[n * 4 + 2] = {right[0], right[1], right[2], right[3], x + 13.5f, 2};
        v[n * 4 + 3] = {right[0], right[1], right[2], right[3], x + 13.5f, 26};
    }
    quads.unmap();
    gl::texture_2d blue(true);
    const std::array<uint8_t, 4> blue_texel{0, 0, 255, 255};
    blue.upload(1, 1, blue_texel.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);

    gl::test::draw_target target(80, 30);
    blend_as_a_frame();
    const auto quad = [&](int n) { gl().draw_vertices(quads, n * 4, 4, primitive_triangle_strip); };
    const auto pure_colour = [] {
        ui().enable_fragment_program(2);
        ui().apply_base_color(colour_mode::pure_colour, 1, 1, false);
    };
    const auto scene = [&] {
        pure_colour();
        for (int n = 0; n < 6; ++n) quad(n);
        gl().set_color({1, 1, 0, 0.5f});
        gl().fill_rect(3, 10, 60, 4);
        gl().fill_arc(40, 15, 9, 12, 0, 270);
        quad(first_gradient);
        quad(first_gradient + 1);
        // A scissor that cuts the next quad, and one that cuts nothing of the quad after it.
        const scissor_state before = gl().get_scissor();
        gl().set_scissor({0, 0, 36, 30, true});
        quad(6);
        gl().set_scissor({0, 0, 80, 30, true});
        quad(7);
        gl().set_scissor(before);
        ui().enable_fragment_program_for_texture(&blue);
        ui().apply_base_color(colour_mode::texture_only, 1, 1, false);
        gl().draw_texture(blue, 40, 20, 6, 6);
        pure_colour();
        quad(8);
        quad(9);
        ui().apply_base_color(colour_mode::colour_no_texture, 1, 1, false);
        quad(10);
        ui().disable_fragment_program();
    };
    scene();
    target.save("shapes_one_by_one", screenshots);
    const std::vector<rgba> one_by_one = all_pixels(target);

    gl::gl_tools::instance().clear();
    const multi_draw_counter calls;
    gl().begin_batching();
    scene();
    gl().end_batching();
    gl().set_enabled(capability::blend, false);
    target.save("shapes_batched", screenshots);
    EXPECT_EQ(all_pixels(target), one_by_one);
    // The one-coloured quads, the rectangle and the arc as one list of triangles, then the two
    // gradients as strips in one call; the quad the scissor cuts alone; the uncut quad until the
    // texture; two quads until the colour mode changes; the last quad.
    EXPECT_EQ(multi_draw_counter::shapes_per_call(), (std::vector<int>{1, 2, 1, 1, 1, 1}));
}

TEST_F(gl_painter_test, switches_blend_function_and_projection_come_back_as_they_were) {
    for (const capability which : {capability::blend, capability::depth_test, capability::multisample,
                                   capability::lighting, capability::point_smooth}) {
        const bool was = gl().is_enabled(which);
        gl().set_enabled(which, !was);
        EXPECT_EQ(gl().is_enabled(which), !was) << int(which);
        gl().set_enabled(which, was);
        EXPECT_EQ(gl().is_enabled(which), was) << int(which);
    }
    EXPECT_EQ(gl().is_enabled(capability::blend), glIsEnabled(GL_BLEND) == GL_TRUE);

    const std::array<int, 2> blend = gl().get_blend_function();
    gl().set_blend_function({GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA});
    EXPECT_EQ(gl().get_blend_function(), (std::array<int, 2>{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}));
    gl().set_blend_function(blend);
    EXPECT_EQ(gl().get_blend_function(), blend);

    gl().set_line_width(2);
    EXPECT_EQ(gl().get_line_width(), 2);
    gl().set_line_width(1);

    gl().set_color({0.25f, 0.5f, 0.75f, 1});
    EXPECT_EQ(gl().get_color(), (std::array<float, 4>{0.25f, 0.5f, 0.75f, 1}));

    gl().push_debug_group("gl_painter_test");
    gl().pop_debug_group();
    gl().pop_debug_group();  // one pop too many is ignored
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(gl_painter_test, the_projection_maps_workspace_points_about_the_window_centre) {
    gl::test::draw_target target(40, 20);
    std::array<float, 16> projection_before{};
    glGetFloatv(GL_PROJECTION_MATRIX, projection_before.data());
    // Scale 2 about (20, 10) with an offset of (5, 5): the point (16, 6) shows at (22, 12).
    gl().push_projection({40, 20, 2.0, {5, 5}});
    gl().set_color({1, 1, 1, 1});
    gl().fill_rect(16, 6, 2, 2);
    gl().pop_projection();
    target.save("projection", screenshots);
    std::array<float, 16> projection_after{};
    glGetFloatv(GL_PROJECTION_MATRIX, projection_after.data());
    EXPECT_EQ(projection_after, projection_before);

    const std::array<int, 2> lit = lit_inside_and_outside(target, 22, 12, 26, 16);
    EXPECT_EQ(lit[0], 16);
    EXPECT_EQ(lit[1], 0);
}

TEST_F(gl_painter_test, a_draw_reaches_the_pixels_it_can_cover_and_no_further) {
    gl::test::draw_target target(40, 20);
    gl().push_projection({40, 20, 1.0, {0, 0}});
    const draw_placement placement = draw_placement::current();
    // Window rows count from the bottom: workspace y 4 to 6 are rows 14 and 15.
    const struct {
        std::array<float, 2> low, high;
        int primitive;
        pixel_box reach;
    } cases[] = {
        {{2, 4}, {5, 6}, GL_TRIANGLE_STRIP, {2, 14, 4, 15}},           // ends on pixel edges
        {{2.5f, 4}, {5.25f, 6}, GL_TRIANGLES, {2, 14, 5, 15}},       // partly covered pixels count
        {{3, 5}, {3, 5}, GL_TRIANGLES, {3, 15, 2, 14}},                // no area: nothing
        {{3, 5}, {8, 5}, GL_LINES, {1, 13, 9, 16}},                    // a line spreads around it
        {{-50, 4}, {100, 6}, GL_TRIANGLE_STRIP, {-50, 14, 99, 15}},    // beyond the window
    };
    for (const auto& made : cases) {
        const std::optional<pixel_box> reach = placement.reach(made.low, made.high, made.primitive);
        ASSERT_TRUE(reach.has_value());
        EXPECT_EQ((std::array{reach->left, reach->bottom, reach->right, reach->top}),
                  (std::array{made.reach.left, made.reach.bottom, made.reach.right, made.reach.top}))
            << made.low[0] << "," << made.low[1];
        EXPECT_EQ(reach->empty(), made.reach.empty());
    }
    // Boxes that only touch along an edge share no pixel.
    EXPECT_FALSE((pixel_box{0, 0, 4, 4}.meets({5, 0, 9, 4})));
    EXPECT_TRUE((pixel_box{0, 0, 4, 4}.meets({4, 4, 9, 9})));
    EXPECT_FALSE((pixel_box{0, 0, 4, 4}.meets({})));

    // The scissor cuts the reach; a turn leaves it unknown.
    const scissor_state before = gl().get_scissor();
    gl().set_scissor({0, 0, 3, 20, true});
    EXPECT_EQ(draw_placement::current().reach({2, 4}, {5, 6}, GL_TRIANGLE_STRIP)->right, 2);
    gl().set_scissor(before);
    gl().rotate(90);
    EXPECT_FALSE(draw_placement::current().reach({2, 4}, {5, 6}, GL_TRIANGLE_STRIP).has_value());
    gl().pop_projection();
}

// The channels of a written picture at (x, y) from its top left.
std::array<int, 4> picture_pixel(const gl::picture_rgba& picture, int x, int y) {
    const uint8_t* p = picture.pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
}

TEST_F(gl_painter_test, an_off_screen_image_replaces_its_file_upright_and_leaves_the_state_as_it_was) {
    kelm::test::temp_dir folder;
    const std::string path = folder.file("shot.png");
    std::ofstream(path) << "an older file";
    gl::test::draw_target window(64, 48);
    gl::gl_scissor::instance().set_rect(3, 4, 20, 10);
    gl::gl_scissor::instance().set_enabled(true);
    std::array<int, 4> viewport_before{};
    glGetIntegerv(GL_VIEWPORT, viewport_before.data());

    const bool written = gl().save_offscreen_png(path, 40, 30, [] {
        // Nothing is scissored and depths equal to the cleared ones pass.
        EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GL_FALSE);
        GLint depth_function = 0;
        glGetIntegerv(GL_DEPTH_FUNC, &depth_function);
        EXPECT_EQ(depth_function, GL_LEQUAL);
        gl().set_color({1, 0, 0, 1});
        gl().fill_rect(0, 0, 10, 5);
        gl().set_color({0, 0, 1, 1});
        gl().fill_rect(30, 25, 10, 5);
    });
    ASSERT_TRUE(written);
    EXPECT_FALSE(std::filesystem::exists(path + ".partial"));
    gl::picture_rgba picture;
    ASSERT_TRUE(gl::picture::load_png(path, picture, false));
    ASSERT_EQ(picture.width(), 40);
    ASSERT_EQ(picture.height(), 30);
    EXPECT_TRUE(near_rgba(picture_pixel(picture, 2, 2), {255, 0, 0, 255}));
    EXPECT_TRUE(near_rgba(picture_pixel(picture, 37, 28), {0, 0, 255, 255}));
    EXPECT_TRUE(near_rgba(picture_pixel(picture, 20, 15), {0, 0, 0, 255}));

    EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GL_TRUE);
    const gl::scissor_state scissor = gl::gl_scissor::instance().get();
    EXPECT_EQ((std::array<int, 5>{scissor.x, scissor.y, scissor.width, scissor.height, scissor.enabled}),
              (std::array<int, 5>{3, 4, 20, 10, 1}));
    std::array<int, 4> viewport_after{};
    glGetIntegerv(GL_VIEWPORT, viewport_after.data());
    EXPECT_EQ(viewport_after, viewport_before);
    GLint depth_function = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &depth_function);
    EXPECT_EQ(depth_function, GL_LESS);
    gl::gl_scissor::instance().set_enabled(false);

    // Nothing is left where the file cannot be written, nor for an empty image.
    const std::string nowhere = folder.file("missing/shot.png");
    EXPECT_FALSE(gl().save_offscreen_png(nowhere, 40, 30, [] {}));
    EXPECT_FALSE(gl().save_offscreen_png(folder.file("empty.png"), 0, 30, [] {}));
    EXPECT_FALSE(std::filesystem::exists(nowhere + ".partial"));
    EXPECT_FALSE(std::filesystem::exists(folder.file("empty.png")));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(gl_painter_test, the_screenshot_shortcut_writes_the_foreground_window_drawn_at_the_origin) {
    ui().init_skin(skin_folder);
    ui().set_workspace_size(800, 600);
    auto* window = new widget("Cue list / Main", 1, true, true, false, {0, 0});
    ui().add_top_container(window);
    window->set_size(160, 100);
    window->set_position(300, 200);
    auto* inner = new widget("inner", 2, true, false, false, {0, 0});
    window->insert_item(inner);
    inner->set_position(20, 40);
    inner->set_size(60, 30);
    inner->set_draw_frame(true);
    inner->set_colors({0, 1, 0, 1}, {0, 1, 0, 1});

    kelm::test::temp_dir folder;
    const std::filesystem::path start = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    ui().take_screenshots(false);
    std::filesystem::current_path(start);

    const std::string path = folder.file("screenshots/_Cue_list___Main.png");
    gl::picture_rgba picture;
    ASSERT_TRUE(gl::picture::load_png(path, picture, false));
    EXPECT_EQ(picture.width(), 160);
    EXPECT_EQ(picture.height(), 100);
    // The nested window's green background lands where it sits in the window, not at 300, 200.
    const std::array<int, 4> nested = picture_pixel(picture, 50, 55);
    EXPECT_GT(nested[1], nested[0] + 10);
    EXPECT_GT(nested[1], nested[2] + 10);
    const std::array<int, 4> beside = picture_pixel(picture, 120, 55);
    EXPECT_NEAR(beside[1], beside[0], 4);  // the grey of the window's own background
    EXPECT_EQ(window->get_position(), (vec2i{300, 200}));
    const std::filesystem::path shown = std::filesystem::current_path() / "screenshots" / screenshots;
    std::filesystem::create_directories(shown);
    std::filesystem::copy_file(path, shown / "screenshot_shortcut.png",
                               std::filesystem::copy_options::overwrite_existing);
}

}  // namespace
}  // namespace kelm::velg::test
