// A test card for a human look: text in several sizes, a swatch of each colouring mode of the
// toolkit's fragment program, pie slices and rounded shapes, saved as test_card.png in the
// screenshot folder. The checks pin a few of its pixels.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelm/gl/font_manager.h"
#include "kelm/gl/gl_tools.h"
#include "kelm/gl/velg_fp.h"
#include "tests/kelm/gl/drawing_fixture.h"
#include "tests/kelm/gl/text_program.h"

namespace kelm::gl {
namespace {

constexpr int32_t card_width = 640;
constexpr int32_t card_height = 400;

void fill_rounded_rect(float x, float y, float w, float h, int32_t r) {
    gl_tools& tools = gl_tools::instance();
    const auto rf = static_cast<float>(r);
    tools.fill_rect(x + rf, y, w - 2 * rf, h);
    tools.fill_rect(x, y + rf, rf, h - 2 * rf);
    tools.fill_rect(x + w - rf, y + rf, rf, h - 2 * rf);
    const auto cx = [](float v) { return static_cast<int32_t>(v); };
    tools.fill_arc(cx(x + rf), cx(y + rf), r, 8, 90, 180);
    tools.fill_arc(cx(x + w - rf), cx(y + rf), r, 8, 0, 90);
    tools.fill_arc(cx(x + rf), cx(y + h - rf), r, 8, 180, 270);
    tools.fill_arc(cx(x + w - rf), cx(y + h - rf), r, 8, 270, 360);
}

// A 32 × 32 texture: a white-to-black ramp across, fading out downwards.
texture_2d make_ramp() {
    std::vector<uint8_t> texels(32 * 32 * 4);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            uint8_t* t = &texels[static_cast<size_t>((y * 32 + x) * 4)];
            t[0] = t[1] = t[2] = static_cast<uint8_t>(255 - x * 8);
            t[3] = static_cast<uint8_t>(255 - y * 6);
        }
    texture_2d ramp;
    ramp.upload(32, 32, texels.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    return ramp;
}

class test_card_test : public test::gl_drawing_test {};

TEST_F(test_card_test, the_card_is_drawn_and_saved) {
    test::text_program program;
    ASSERT_TRUE(program.is_loaded());
    font_manager& fonts = font_manager::instance();
    gl_tools& tools = gl_tools::instance();
    test::draw_target card(card_width, card_height);
    glClearColor(0.12f, 0.13f, 0.15f, 1);
    tools.clear();
    tools.set_blend(true);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    // Text in several sizes, the digits below each other to show their equal widths.
    float y = 12;
    for (const int32_t size : {9, 11, 14, 18, 24, 32}) {
        tools.set_color(0.95f, 0.95f, 0.9f, 1);
        fonts.draw_text("Kestrix " + std::to_string(size) + " px 0123456789 \xc3\xa9\xe2\x82\xac", 12, y,
                        {"arial", size}, 0);
        y += static_cast<float>(fonts.get_text_height({"arial", size})) + 4;
    }
    tools.set_color(0.6f, 0.8f, 1, 1);
    fonts.draw_text("centred on 480", 480, 30, {"default_font", 16}, 4);

    // One swatch per colouring mode: the ramp texture under an orange vertex colour.
    texture_2d ramp = make_ramp();
    for (int32_t mode = 0; mode <= 6; ++mode) {
        const float x = 12 + static_cast<float>(mode) * 88;
        program.enable(2);
        program.set_colorize(static_cast<float>(mode));
        tools.set_color(1, 0.55f, 0.1f, 1);
        ramp.draw(x, 230, 80, 60, false, false, false);
        program.enable(0);
        tools.set_color(0.95f, 0.95f, 0.9f, 1);
        fonts.draw_text("mode " + std::to_string(mode), x + 40, 300, {"arial", 11}, 1);
    }

    // Pie slices and rounded shapes.
    tools.set_color(0.3f, 0.75f, 0.4f, 1);
    tools.fill_arc(60, 360, 30, 24, 0, 270);
    tools.set_color(0.85f, 0.3f, 0.3f, 1);
    tools.fill_arc(140, 360, 30, 3, 30, 150);
    tools.set_color(0.3f, 0.5f, 0.9f, 1);
    fill_rounded_rect(200, 330, 160, 56, 14);
    tools.set_color(0.9f, 0.8f, 0.3f, 1);
    tools.set_line_width(2);
    tools.draw_rect(380, 330, 120, 56);
    tools.draw_line(380, 330, 500, 386);
    tools.set_line_width(1);
    tools.set_blend(false);
    card.save("test_card");

    EXPECT_TRUE(test::near_rgba(card.pixel(60 + 10, 360 - 10), {77, 191, 102, 255}, 2));   // inside the green slice
    EXPECT_TRUE(test::near_rgba(card.pixel(60 + 10, 360 + 10), {31, 33, 38, 255}, 2));     // its missing quarter
    EXPECT_TRUE(test::near_rgba(card.pixel(280, 358), {77, 128, 230, 255}, 2));            // the rounded shape
    EXPECT_TRUE(test::near_rgba(card.pixel(201, 331), {31, 33, 38, 255}, 2));              // outside its corner
    // Mode 4 is the pure vertex colour whatever the texture; mode 0 the texture alone.
    EXPECT_TRUE(test::near_rgba(card.pixel(12 + 4 * 88 + 40, 240), {255, 140, 26, 255}, 2));
    const test::rgba mode0 = card.pixel(12 + 2, 232);
    EXPECT_GT(mode0[0], 240);
    EXPECT_EQ(mode0[0], mode0[2]);
}

}  // namespace
}  // namespace kelm::gl
