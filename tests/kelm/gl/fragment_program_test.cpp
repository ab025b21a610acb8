// The toolkit's fragment program on known texels: every colouring mode, the brightness stage,
// the sampling kernels and distance-field coverage, in both variants; and the program object's
// parameter numbering, checks and failure paths.
#include "kelm/gl/fragment_program.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "kelm/gl/velg_fp.h"
#include "kelm/log.h"
#include "tests/kelm/gl/drawing_fixture.h"
#include "tests/support/test_support.h"

namespace kelm::gl {
namespace {

using test::near_rgba;
using test::rgba;

// Draws tiny textures of known texels through the rectangle and 2D variants of the fragment
// program and compares the top-left pixel with an expected colour; the other tests check parameter
// ids, refused settings and failed loads. A case travels as program_settings: apply turns it into
// program parameters, draw renders one textured quad into an off-screen target and reads the pixel
// back. SetUp loads both programs anew for each test. Within a test they are shared by its draws
// and keep their parameters, so apply rewrites every setting before each draw.
struct program_settings {
    float colorize = 0;
    // The brightness and intensity factors start at 1, which leaves a colour unchanged, so a case
    // names only the factors it is about.
    float global_brightness = 1;
    float color_brightness = 1;
    float intensity = 1;
    float ignore_global_brightness = 0;
    // The mode 6 cases replace this default with 1.
    float sdf_filter_size = 22;
    float sdf_premultiplied = 0;
    // Horizontal extent, vertical extent and the way of combining: 1 for a weighted average, 2 for
    // the maximum. All zeros takes the plain sample.
    std::array<float, 3> kernel{0, 0, 0};
};

// Writes eight of the nine parameters; the texture itself is left alone. draw calls this before it
// binds the program, so the setters have to work on a program that is not bound.
void apply(fragment_program& program, const program_settings& s) {
    program.set_parameter_1f(velg_fp_colorize, s.colorize);
    program.set_parameter_1f(velg_fp_global_brightness, s.global_brightness);
    program.set_parameter_1f(velg_fp_color_brightness, s.color_brightness);
    program.set_parameter_1f(velg_fp_intensity, s.intensity);
    program.set_parameter_1f(velg_fp_ignore_global_brightness, s.ignore_global_brightness);
    program.set_parameter_1f(velg_fp_sdf_filter_size, s.sdf_filter_size);
    program.set_parameter_1f(velg_fp_sdf_premultiplied, s.sdf_premultiplied);
    // The kernel is one parameter of three floats. The one-float setter refuses it, as a test
    // below shows.
    program.set_parameter_3f(velg_fp_tex_kernel, s.kernel[0], s.kernel[1], s.kernel[2]);
}

class fragment_program_test : public test::gl_drawing_test {
protected:
    void SetUp() override {
        gl_drawing_test::SetUp();
        // An ASSERT that fails in the base SetUp only leaves that function, so without this check
        // the loads would go on without a usable context.
        if (HasFatalFailure()) return;
        rectangle_program.load_program(velg_fp_source(false), velg_fp_entry_point);
        texture_2d_program.load_program(velg_fp_source(true), velg_fp_entry_point);
        // A failed load is visible only through is_loaded here. Failing in SetUp keeps the test
        // body from running, so no case draws with a missing program.
        ASSERT_TRUE(rectangle_program.is_loaded());
        ASSERT_TRUE(texture_2d_program.is_loaded());
    }

    // Draws a texture of the given texels (rows top first) over an 8 × 8 target through one
    // variant and returns the top-left pixel.
    rgba draw(bool variant_2d, const std::vector<uint8_t>& texels, int32_t width, int32_t height,
              const program_settings& settings, const std::array<float, 4>& vertex_colour) {
        // Has to exist before anything is drawn and until the pixel is read. The return value is
        // computed before the locals are destroyed, so reading it in the return statement is in
        // time.
        test::draw_target target(8, 8);
        std::unique_ptr<texture> tex;
        if (variant_2d)
            tex = std::make_unique<texture_2d>(true);
        else
            tex = std::make_unique<texture_rectangle>(true);
        // Four bytes are read per texel, so the vector must hold at least width × height × 4 of
        // them; a 2 × 2 block needs 16.
        tex->upload(width, height, texels.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
        fragment_program& program = variant_2d ? texture_2d_program : rectangle_program;
        apply(program, settings);
        program.bind();
        // The vertex colour reaches the program as GL's current colour, so it must be set before
        // the quad is drawn.
        glColor4f(vertex_colour[0], vertex_colour[1], vertex_colour[2], vertex_colour[3]);
        // The texture covers the target at one texel per pixel for the kernel cases.
        tex->draw(0, 0, static_cast<float>(width == 1 ? 8 : width), static_cast<float>(height == 1 ? 8 : height),
                  false, false, false);
        program.unbind();
        return target.pixel(0, 0);
    }

    // One texel is enough for the colouring cases: draw stretches a side of 1 to 8 pixels, so
    // every pixel of the target samples that same texel.
    rgba draw_texel(bool variant_2d, const std::array<uint8_t, 4>& texel, const program_settings& settings,
                    const std::array<float, 4>& vertex_colour) {
        return draw(variant_2d, {texel.begin(), texel.end()}, 1, 1, settings, vertex_colour);
    }

    // Declared before the programs, so it is constructed first and destroyed last and also sees
    // what they log on loading.
    kelm::test::log_capture log;
    fragment_program rectangle_program;
    fragment_program texture_2d_program;
};

// The velg_fp_ constants serve both variants, so a name must have the same id in each, equal to
// its place in this list.
TEST_F(fragment_program_test, the_program_has_nine_parameters_numbered_in_declaration_order) {
    const char* names[] = {"texture",          "colorize",        "global_brightness",
                           "color_brightness", "intensity",       "ignore_global_brightness",
                           "sdf_filter_size",  "sdf_premultiplied", "tex_kernel"};
    for (fragment_program* program : {&rectangle_program, &texture_2d_program}) {
        EXPECT_EQ(program->parameter_count(), 9);
        for (int32_t i = 0; i < 9; ++i) EXPECT_EQ(program->parameter_id(names[i]), i) << names[i];
    }
}

TEST_F(fragment_program_test, a_parameter_of_another_type_or_number_is_refused_with_its_message) {
    texture_2d_program.set_parameter_1f(velg_fp_tex_kernel, 1.0f);
    EXPECT_TRUE(log.contains("unable to set fragment_program parameter in : velg_fp", log_level_error));
    // Ids run from 0 to 8, so 9 is the first one past the end and -1, further down, the first one
    // before the start.
    texture_2d_program.set_parameter_1f(9, 1.0f);
    EXPECT_TRUE(log.contains("is_valid_parameter( parameter_id )", log_level_error));
    texture_2d_program.set_parameter_3f(-1, 0, 0, 0);
    // Only the two ids out of range may log this text. The kernel call used a valid id with the
    // wrong type and has its own message, so a count of 3 would mean that the two checks were
    // mixed up.
    size_t refused = 0;
    for (const std::string& text : log.texts(log_level_error))
        refused += text.find("is_valid_parameter( parameter_id )") != std::string::npos ? 1 : 0;
    EXPECT_EQ(refused, 2u);
}

TEST_F(fragment_program_test, a_broken_second_load_keeps_the_first_program_and_its_parameters) {
    // The name is noted first because a reload that had replaced the program and then failed could
    // still report itself as loaded.
    const uint32_t first = texture_2d_program.gl_name();
    texture_2d_program.load_program("this is not a program", velg_fp_entry_point);
    EXPECT_TRUE(log.contains("Fragment shader compilation error:", log_level_error));
    EXPECT_TRUE(texture_2d_program.is_loaded());
    EXPECT_EQ(texture_2d_program.gl_name(), first);
    EXPECT_EQ(texture_2d_program.parameter_count(), 9);
}

TEST_F(fragment_program_test, a_broken_first_load_retries_the_packed_text_and_reports_both) {
    fragment_program program;
    // With no earlier program to fall back on, the failure leaves the object unloaded, unlike in
    // the test before.
    program.load_program("this is not a program", velg_fp_entry_point);
    EXPECT_FALSE(program.is_loaded());
    EXPECT_TRUE(log.contains("Fragment shader compilation error:", log_level_error));
    EXPECT_TRUE(log.contains("unable to create fragment program:\nvelg_fp\nCg Error # :", log_level_error));
    // A program without the named entry function compiles but does not link.
    fragment_program wrong_entry;
    // Sound text with an unknown entry reaches a later stage than broken text does: the message
    // says load instead of create and quotes the entry asked for, not velg_fp.
    wrong_entry.load_program(velg_fp_source(true), "no_such_entry");
    EXPECT_FALSE(wrong_entry.is_loaded());
    EXPECT_TRUE(log.contains("unable to load fragment program:\nno_such_entry\n", log_level_error));
}

// One row of the colouring table. Texel and expected colour are in bytes, the vertex colour in 0
// to 1. Settings a row does not name keep their defaults, and those it names must follow the order
// of the struct.
struct colour_case {
    const char* name;
    std::array<uint8_t, 4> texel;
    std::array<float, 4> vertex;
    program_settings settings;
    rgba expected;
};

TEST_F(fragment_program_test, each_colouring_mode_combines_texel_and_vertex_colour_in_both_variants) {
    const std::array<float, 4> red{1, 0, 0, 1};
    // Shows what mode 0 takes from the vertex: the blue never appears, but the alpha does, 255 ×
    // 0.5 giving 128.
    const std::array<float, 4> half_blue{0, 0, 1, 0.5f};
    // Mode 2 multiplies texel, vertex colour and brightness: 200 × 0.5 × 1.2 = 120 and 50 × 1 ×
    // 1.2 = 60. Mode 3 drops the texel, 0.25 × 2 giving 128, and mode 4 drops the brightness too,
    // giving 64. Global brightness and intensity multiply, 100 × 1.5 × 0.5 = 75; ignoring the
    // first leaves 50. In mode 6 the premultiplied row scales the colour by the coverage, so green
    // falls from 255 to 130.
    const colour_case cases[] = {
        {"mode 0 texture only", {200, 100, 50, 255}, half_blue, {.colorize = 0}, {200, 100, 50, 128}},
        // Keep white: 0.9 stays as sampled, 0.3 takes the full tint, 0.675 the average of both.
        {"mode 1 bright texel", {230, 230, 230, 255}, red, {.colorize = 1}, {230, 230, 230, 255}},
        {"mode 1 dark texel", {77, 77, 77, 255}, red, {.colorize = 1}, {77, 0, 0, 255}},
        {"mode 1 halfway", {172, 172, 172, 255}, red, {.colorize = 1}, {172, 86, 86, 255}},
        {"mode 2 blend", {200, 100, 50, 255}, {0.5f, 1, 1, 1}, {.colorize = 2, .color_brightness = 1.2f},
         {120, 120, 60, 255}},
        {"mode 3 colour with brightness", {0, 0, 0, 0}, {0.25f, 0.5f, 0.25f, 1}, {.colorize = 3, .color_brightness = 2},
         {128, 255, 128, 255}},
        {"mode 4 pure colour", {0, 0, 0, 0}, {0.25f, 0.5f, 0.25f, 1}, {.colorize = 4, .color_brightness = 2},
         {64, 128, 64, 255}},
        {"mode 5 transparent texel", {255, 255, 255, 0}, red, {.colorize = 5}, {255, 0, 0, 0}},
        {"mode 5 texture alpha", {255, 255, 255, 128}, red, {.colorize = 5}, {255, 0, 0, 128}},
        {"brightness and intensity", {100, 100, 100, 255}, red,
         {.colorize = 0, .global_brightness = 1.5f, .intensity = 0.5f}, {75, 75, 75, 255}},
        {"brightness ignored, intensity kept", {100, 100, 100, 255}, red,
         {.colorize = 0, .global_brightness = 1.5f, .intensity = 0.5f, .ignore_global_brightness = 1},
         {50, 50, 50, 255}},
        // Distance field: a sample alpha of one half covers about half, the colour stays.
        {"mode 6 edge", {255, 255, 255, 128}, {0, 1, 0, 1}, {.colorize = 6, .sdf_filter_size = 1}, {0, 255, 0, 130}},
        {"mode 6 premultiplied", {255, 255, 255, 128}, {0, 1, 0, 1}, {.colorize = 6, .sdf_filter_size = 1, .sdf_premultiplied = 1},
         {0, 130, 0, 130}},
        {"mode 6 inside", {255, 255, 255, 255}, {0, 1, 0, 1}, {.colorize = 6, .sdf_filter_size = 1}, {0, 255, 0, 255}},
        {"mode 6 outside", {255, 255, 255, 0}, {0, 1, 0, 1}, {.colorize = 6, .sdf_filter_size = 1}, {0, 255, 0, 0}},
    };
    // Both variants are held to the same table, within 3 steps per channel to allow for rounding.
    for (const bool variant_2d : {false, true})
        for (const colour_case& c : cases)
            EXPECT_TRUE(near_rgba(draw_texel(variant_2d, c.texel, c.settings, c.vertex), c.expected, 3))
                << c.name << (variant_2d ? " (2D)" : " (rectangle)");
}

TEST_F(fragment_program_test, the_kernel_averages_weighs_or_takes_the_maximum_of_a_texel_block) {
    // 2 × 2 texels, rows top first.
    const std::vector<uint8_t> block = {200, 0, 0, 255, 100, 0, 0, 255,  //
                                        0, 200, 0, 255, 0, 0, 100, 255};
    // White at full alpha leaves the sampled values as they are.
    const std::array<float, 4> white{1, 1, 1, 1};
    // The average of all four texels: red (200 + 100) / 4 = 75, green 200 / 4 = 50, blue 100 / 4 =
    // 25.
    EXPECT_TRUE(near_rgba(draw(false, block, 2, 2, {.kernel = {2, 2, 1}}, white), {75, 50, 25, 255}));
    // A fractional extent weighs the last texel by its fraction: (200 × 1 + 100 × 0.5) / 1.5 =
    // 167. The vertical extent of 1 keeps the lower row out.
    EXPECT_TRUE(near_rgba(draw(false, block, 2, 2, {.kernel = {1.5f, 1, 1}}, white), {167, 0, 0, 255}));
    // The maximum is taken per channel, so the result mixes texels and need not equal any of them.
    EXPECT_TRUE(near_rgba(draw(false, block, 2, 2, {.kernel = {2, 2, 2}}, white), {200, 200, 100, 255}));
    // No kernel: only the top-left texel is sampled.
    EXPECT_TRUE(near_rgba(draw(false, block, 2, 2, {.kernel = {0, 0, 0}}, white), {200, 0, 0, 255}));
}

}  // namespace
}  // namespace kelm::gl
