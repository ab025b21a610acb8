// What the value widgets draw, read from a recording painter: the colours and ranges of the three
// slider looks by state, the quarter turn of a vertical slider, the cross and texts of the
// two-axis slider, the range selector's parts and markers, and the time bar's ruler, marker and
// fading reference label (and its background alone without width or frames).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "kelm/gl/ui/velg/pan_zoom_slider.h"
#include "kelm/gl/ui/velg/slider.h"
#include "kelm/gl/ui/velg/slider_2d.h"
#include "kelm/gl/ui/velg/slider_ltc.h"
#include "kelm/gl/ui/velg/time_bar_widget.h"
#include "kelm/gl/ui/velg/vertex_fill.h"
#include "kelm/gl/ui/velg/widget.h"
#include "tests/kelm/gl/ui/velg/velg_fixture.h"

namespace kelm::velg::test {
namespace {

using colour = std::array<float, 4>;

// The pointer state a slider's mouse handling would leave.
template <typename shown>
class pointer_staged : public shown {
public:
    using shown::shown;
    // Writes the state straight into the widget, so draw() sees it without any mouse events. The
    // members belong to a base that depends on the template parameter, so they are found only
    // through this->.
    void stage(bool hovered, bool pressed) {
        this->hovered_ = hovered;
        this->pressed_ = pressed;
    }
};

class staged_slider : public pointer_staged<slider> {
public:
    using pointer_staged<slider>::pointer_staged;
    // Parts are numbered along the bar: 1 is the first button, 2 the knob, 3 the second button,
    // and 0 means none.
    void stage_parts(int pressed_part, int hovered_part) {
        pressed_part_ = pressed_part;
        hovered_part_ = hovered_part;
    }
};

// One drawing call with the GL colour in force when it ran.
struct coloured_call {
    std::string name;
    colour colour_in_force;
    // The arguments as recorded, with a meaning that depends on the call: the first vertex for a
    // vertex draw, x and y for a text, x, y, width and height for a rectangle.
    std::vector<float> numbers;
    std::vector<float> vertices;
};

class slider_drawing_test : public velg_painter_test {
protected:
    // The drawing calls (vertices, rectangles, triangles, texts) in order, with their colours.
    std::vector<coloured_call> drawn() const {
        // Replays everything recorded since painter_->calls was last cleared, so a test that draws
        // twice has to clear it in between or it sees both drawings.
        std::vector<coloured_call> found;
        // White is the colour in force until the first set_color, as in a fresh GL context.
        colour current{1, 1, 1, 1};
        for (const painter_call& call : painter_->calls) {
            if (call.name == "set_color") {
                current = {call.numbers[0], call.numbers[1], call.numbers[2], call.numbers[3]};
                continue;
            }
            // The recorder puts extra text into some names, such as the string of a draw_text, so
            // those are matched by prefix. Other calls, matrix changes among them, are left out
            // and do not shift the indices the tests use.
            if (call.name.rfind("draw_vertices", 0) == 0 || call.name == "fill_rect" || call.name == "fill_triangle" ||
                call.name.rfind("draw_text ", 0) == 0)
                found.push_back({call.name, current, call.numbers, call.vertices});
        }
        return found;
    }
    static colour scaled(const rgba& c, double intensity, double alpha = 1.0) {
        // Intensity scales red, green and blue, while alpha is scaled apart from them: grey 0.32
        // at intensity 1.2 gives 0.384 with alpha still 1.
        return {float(c[0] * intensity), float(c[1] * intensity), float(c[2] * intensity), float(c[3] * alpha)};
    }
    static void expect_colour(const colour& got, const colour& expected, const std::string& what) {
        // The expected value is worked out in double and then narrowed, so it may differ from the
        // drawn float in the last digits.
        for (size_t n = 0; n < 4; ++n) EXPECT_NEAR(got[n], expected[n], 1e-5) << what << " component " << n;
    }
    // The first vertex of each vertex draw.
    static std::vector<int> first_vertices(const std::vector<coloured_call>& calls) {
        std::vector<int> firsts;
        for (const coloured_call& call : calls)
            if (call.name.rfind("draw_vertices", 0) == 0) firsts.push_back(int(call.numbers[0]));
        return firsts;
    }
};

// Base colours before any lighting; the expectations pass them through scaled() with the intensity
// of the state under test.
const rgba black{0, 0, 0, 1};
const rgba white_rgb{1, 1, 1, 1};
const rgba grey_032{0.32, 0.32, 0.32, 1};
const rgba grey_055{0.55, 0.55, 0.55, 1};
const rgba grey_04{0.4, 0.4, 0.4, 1};

TEST_F(slider_drawing_test, a_track_lights_its_inset_and_value_under_the_pointer_and_while_pressed) {
    pointer_staged<slider> bar("", 1, 0.5, 0, 1);
    bar.set_size(100, 16);
    // Without the value text the drawing is exactly three quads, which the count below relies on.
    bar.set_show_value(false);
    bar.stage(true, true);
    bar.draw({10, 20}, 1.0f);
    const std::vector<coloured_call> calls = drawn();
    ASSERT_EQ(calls.size(), 3u);
    expect_colour(calls[0].colour_in_force, scaled(black, 1.0), "outer");
    expect_colour(calls[1].colour_in_force, scaled(row_grey_even, 1.2), "inset");
    expect_colour(calls[2].colour_in_force, scaled(grey_032, 1.2), "value");
    // A quad takes four vertices, so 0, 4 and 8 are the outer, inset and value quads in drawing
    // order.
    EXPECT_EQ(first_vertices(calls), (std::vector<int>{0, 4, 8}));
}

TEST_F(slider_drawing_test, a_track_shows_its_value_text_by_alignment_unless_its_editor_is_open) {
    slider bar("Gain", 1, 0.5, 0, 1);
    bar.set_size(200, 16);
    bar.draw({0, 0}, 1.0f);
    std::vector<coloured_call> calls = drawn();
    ASSERT_EQ(calls.back().name, "draw_text Gain: 0.50");
    EXPECT_EQ(calls.back().numbers[0], 4.0f);  // the slider's own alignment: from the left
    // 8 is half the bar's height of 16; half a line is added to centre the text vertically.
    EXPECT_EQ(calls.back().numbers[1], float(8 + line_height / 2));

    // Alignment 0, 0 centres the text. "Gain: 0.50" has 10 characters, so half of what they leave
    // free of the 200 pixels lies to their left.
    bar.set_alignment(0, 0);
    painter_->calls.clear();
    bar.draw({0, 0}, 1.0f);
    EXPECT_EQ(drawn().back().numbers[0], float((200 - 10 * char_width) / 2));
}

TEST_F(slider_drawing_test, a_vertical_slider_draws_its_horizontal_look_turned_a_quarter) {
    slider bar("", 1, 0.5, 0, 1);
    bar.set_vertical(true);
    bar.set_size(16, 200);  // on screen: 16 across, 200 down
    bar.set_show_value(false);
    bar.draw({10, 20}, 1.0f);
    std::vector<std::string> transform;
    std::vector<std::vector<float>> numbers;
    for (const painter_call& call : painter_->calls) {
        if (call.name == "push_matrix" || call.name == "translate" || call.name == "rotate" || call.name == "pop_matrix") {
            transform.push_back(call.name);
            numbers.push_back(call.numbers);
        }
    }
    ASSERT_EQ(transform, (std::vector<std::string>{"push_matrix", "translate", "rotate", "translate", "pop_matrix"}));
    // Index 0 is push_matrix. The pivot is the top right corner on screen, x = 10 + 16 = 26, y =
    // 20. The last translate, which acts on the vertices first, moves the bar's own corner (10,
    // 20) to the origin so that the turn happens about it.
    EXPECT_EQ(numbers[1], (std::vector<float>{26, 20}));
    EXPECT_EQ(numbers[2], (std::vector<float>{90}));
    EXPECT_EQ(numbers[3], (std::vector<float>{-10, -20}));

    // The outer quad, laid out along the length, lands on (10, 20)-(26, 220) once turned.
    const std::vector<coloured_call> calls = drawn();
    ASSERT_FALSE(calls.empty());
    // The recorder keeps vertices as they were passed, before the matrix, so the test has to apply
    // the turn itself.
    const std::vector<float>& quad = calls[0].vertices;  // u, v, x, y per vertex
    ASSERT_EQ(quad.size(), 16u);
    float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
    for (size_t n = 0; n < 4; ++n) {
        const float u = quad[4 * n + 2] - 10, v = quad[4 * n + 3] - 20;
        // u runs along the length and v across it. The corner u = 0, v = 0 lands on (26, 20), and
        // u = 200, v = 16 lands on (10, 220).
        const float x = 10 + 16 - v, y = 20 + u;  // the quarter turn about the top left
        // Only the extremes are kept, so the order of the quad's corners does not matter.
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    }
    const std::array<float, 4> covered{left, top, right, bottom};
    EXPECT_EQ(covered, (std::array<float, 4>{10, 20, 26, 220}));
}

TEST_F(slider_drawing_test, a_scroll_bar_shows_its_parts_by_pointer_state_and_stays_opaque) {
    struct part_case {
        bool pressed;
        int pressed_part, hovered_part;
        rgba first, knob, second;
    };
    // Each row gives pressed_, the pressed part, the hovered part and the colours expected. The
    // knob needs pressed_ as well as its part number to turn red; the last row shows that it still
    // gets its hover grey while another part is held.
    const part_case cases[] = {
        {false, 0, 0, row_grey_odd, grey_04, row_grey_odd},
        {false, 2, 0, row_grey_odd, grey_04, row_grey_odd},           // knob red only while pressed
        {true, 2, 0, row_grey_odd, selected_row_red, row_grey_odd},
        {false, 1, 3, selected_row_red, grey_04, grey_055},           // arrows red whatever pressed_ says
        {true, 3, 2, row_grey_odd, grey_055, selected_row_red},
    };
    for (const part_case& c : cases) {
        staged_slider bar("", 1, 0.5, 0, 1);
        bar.set_skin_type(skin_scroll_bar);
        bar.set_size(100, 12);
        bar.stage(false, c.pressed);
        bar.stage_parts(c.pressed_part, c.hovered_part);
        painter_->calls.clear();
        // Drawn with alpha 0.1, yet the checks below expect 0.4, so a fading interface does not
        // take the scroll bar down with it.
        bar.draw({0, 0}, 0.1f);
        const std::vector<coloured_call> calls = drawn();
        ASSERT_EQ(calls.size(), 6u);  // bar, first button, two separators, knob, second button
        const std::string what = std::to_string(c.pressed_part) + "/" + std::to_string(c.hovered_part);
        expect_colour(calls[0].colour_in_force, scaled(row_grey_odd, 1, 0.4), what + " bar");
        expect_colour(calls[1].colour_in_force, scaled(c.first, 1, 0.4), what + " first");
        expect_colour(calls[2].colour_in_force, scaled(grey_04, 1, 0.4), what + " separator");
        expect_colour(calls[4].colour_in_force, scaled(c.knob, 1, 0.4), what + " knob");
        expect_colour(calls[5].colour_in_force, scaled(c.second, 1, 0.4), what + " second");
    }
}

TEST_F(slider_drawing_test, a_value_bar_lights_its_inset_and_value_and_other_skin_types_draw_nothing) {
    pointer_staged<slider> bar("", 1, 0.5, 0, 1);
    bar.set_skin_type(skin_value_bar);
    bar.set_size(100, 16);
    bar.stage(true, true);
    bar.draw({0, 0}, 1.0f);
    std::vector<coloured_call> calls = drawn();
    // At least three, because the value text follows the quads and is checked on its own as the
    // last call.
    ASSERT_GE(calls.size(), 3u);
    expect_colour(calls[1].colour_in_force, scaled(white_rgb, 0.55), "inset");
    expect_colour(calls[2].colour_in_force, scaled(ui().get_base_color(), 0.75), "value bar");
    EXPECT_EQ(first_vertices(calls), (std::vector<int>{0, 4, 8}));
    EXPECT_EQ(calls.back().name, "draw_text 0.50");

    slider plain("", 1, 0.5, 0, 1);
    // Type 1 is none of the slider looks, so draw() adds no quad and no text.
    plain.set_skin_type(1);
    painter_->calls.clear();
    plain.draw({0, 0}, 1.0f);
    EXPECT_TRUE(drawn().empty());
}

TEST_F(slider_drawing_test, a_two_axis_slider_at_its_minimum_draws_the_arms_that_have_room) {
    // The value sits at the minimum of both axes, which is the bottom left of the pad as y grows
    // downwards on screen. That leaves no room for an arm to the left or below.
    slider_2d pad("", 1, {0, 0}, {0, 0}, {1, 1});
    pad.set_size(120, 40);
    pad.draw({0, 0}, 1.0f);
    const std::vector<coloured_call> calls = drawn();
    // Centre (1, 38): the upper and right arms only.
    EXPECT_EQ(first_vertices(calls), (std::vector<int>{0, 4, 8, 20}));
    // Quads 0 and 1 are the background and its inset, so index 2 is the first arm of the cross.
    expect_colour(calls[2].colour_in_force, {1, 1, 1, 0.4f}, "cross");
    // No label: the value text v = ceil((40 - 13) / 2) = 14 above the bottom.
    ASSERT_EQ(calls.back().name, "draw_text 0.00 0.00");
    EXPECT_EQ(calls.back().numbers[1], 40.0f - 14);
    // "0.00 0.00" has 9 characters and is centred on x = 60, half the width.
    EXPECT_EQ(calls.back().numbers[0], float(60 - 9 * char_width / 2));

    slider_2d flat("", 1, {0.5, 0.5}, {0, 0.5}, {1, 0.5});  // no range on y: no arm up or down
    flat.set_size(120, 40);
    painter_->calls.clear();
    flat.draw({0, 0}, 1.0f);
    const std::vector<int> firsts = first_vertices(drawn());
    // The arms up and down start at vertices 8 and 12 and would be looked up on an axis whose
    // minimum equals its maximum. The sum is zero only if neither was drawn.
    EXPECT_EQ(std::count(firsts.begin(), firsts.end(), 8) + std::count(firsts.begin(), firsts.end(), 12), 0);
}

TEST_F(slider_drawing_test, a_timecode_slider_draws_its_bar_and_centred_timecode) {
    // The value counts frames, here 30 to the second: 45 frames are one second and 15 frames. It
    // lies half way through the range of 0 to 90.
    slider_ltc timecode("", 1, 45, 0, 90);
    timecode.set_size(140, 20);
    timecode.draw({0, 0}, 1.0f);
    const std::vector<coloured_call> calls = drawn();
    EXPECT_EQ(first_vertices(calls), (std::vector<int>{0, 4, 8}));
    ASSERT_EQ(calls.back().name, "draw_text 00:00:01:15");
    EXPECT_EQ(calls.back().numbers[0], float(70 - 11 * char_width / 2));
}

TEST_F(slider_drawing_test, the_range_selector_lights_the_part_under_the_pointer) {
    pointer_staged<pan_zoom_slider> range(1, 0.4, 0.6, 0, 1);
    range.set_size(112, 10);
    // Which knob lights up depends on this position. The low knob covers x = 41 to 45, so 44 is on
    // it; stage() then sets the hovered and pressed flags that draw() reads.
    range.mouse_in({44, 5});  // over the low knob
    range.stage(true, true);
    // A marker holds its low end, high end, whether it is shown, and its colour. Equal ends make a
    // point one pixel wide, and the third marker is switched off, so it must add no call.
    range.set_marker(1, {0.2, 0.2, true, {0, 1, 0, 1}});
    range.set_marker(2, {0.7, 0.8, true, {0, 0, 1, 1}});
    range.set_marker(3, {0.1, 0.3, false, {1, 0, 0, 1}});
    range.draw({0, 0}, 1.0f);
    const std::vector<coloured_call> calls = drawn();
    ASSERT_EQ(calls.size(), 5u + 1 + 2);  // five parts, a one-pixel marker, a marker with its edge
    expect_colour(calls[0].colour_in_force, scaled(black, 1), "background");
    expect_colour(calls[1].colour_in_force, scaled(white_rgb, 0.2), "track");
    expect_colour(calls[3].colour_in_force, scaled(white_rgb, 1.3), "low knob");
    expect_colour(calls[4].colour_in_force, scaled(white_rgb, 1.0), "high knob");
    // Track from the knob margins; range from x(0.4) = 46 to x(0.6) = 66.
    EXPECT_EQ(calls[1].numbers, (std::vector<float>{6, 1, 100, 8}));
    // Each knob takes a margin of 6, leaving 112 - 12 = 100 pixels, so x(v) = 6 + 100v. The range
    // from 46 to 66 is drawn one pixel wider on both sides: it starts at 45 and is 22 wide.
    EXPECT_EQ(calls[2].numbers, (std::vector<float>{45, 1, 22, 8}));
    EXPECT_EQ(calls[3].numbers, (std::vector<float>{45, 1, -4, 8}));  // k - 2 pixels left of the range
    // x(0.2) = 6 + 20 = 26.
    EXPECT_EQ(calls[5].numbers, (std::vector<float>{26, 1, 1, 8}));   // the point marker at 0.2
    // x(0.7) = 76 and x(0.8) = 86, which makes it 10 wide; the edge then sits on the high end at
    // 86.
    EXPECT_EQ(calls[6].numbers, (std::vector<float>{76, 1, 10, 8}));  // 0.7 to 0.8
    EXPECT_EQ(calls[7].numbers, (std::vector<float>{86, 1, 1, 8}));   // its edge
}

class time_bar_drawing_test : public slider_drawing_test {
protected:
    // A bar of the width over `frames` frames inside a parent as wide.
    time_bar_widget* bar_of(int width, int64_t frames) {
        // A second call replaces parent_, so a bar from an earlier call must be treated as gone
        // and not used again.
        parent_ = std::make_unique<widget>("", invalid_id, true, false, true, vec2i{0, 0});
        parent_->set_size(width, 100);
        auto* made = new time_bar_widget(1);
        parent_->insert_item(made);
        made->set_size(width, 30);
        made->set_position(0, 0);
        kelm::time span;
        span.set_frames(frames);
        made->set_max_time_frame(span);
        return made;
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> found;
        // "draw_text " is 10 characters long, the same 10 that substr() cuts off to leave the bare
        // string.
        for (const coloured_call& call : drawn())
            if (call.name.rfind("draw_text ", 0) == 0) found.push_back(call.name.substr(10));
        return found;
    }
    std::unique_ptr<widget> parent_;
};

TEST_F(time_bar_drawing_test, the_ruler_labels_each_division_and_marks_the_current_time) {
    // 3000 frames at 30 to the second are 100 seconds. With a division every 20 seconds that gives
    // six labels, both ends included.
    time_bar_widget* bar = bar_of(800, 3000);
    kelm::time now;
    now.set_frames(1500);
    bar->set_current_time(now);
    bar->draw({0, 0}, 1.0f);
    EXPECT_EQ(texts(), (std::vector<std::string>{"00:00:00:00", "00:00:20:00", "00:00:40:00", "00:01:00:00",
                                                 "00:01:20:00", "00:01:40:00"}));
    const std::vector<coloured_call> calls = drawn();
    const auto triangle = std::find_if(calls.begin(), calls.end(), [](const coloured_call& c) {
        return c.name == "fill_triangle";
    });
    // Stops the test here if there is no triangle, since the lines below dereference the iterator.
    ASSERT_NE(triangle, calls.end());
    // 800 * 1500 / 3000 = 400. The tip touches the bottom edge at y = 30, and the other two
    // corners lie 10 above it and 7 to either side.
    EXPECT_EQ(triangle->numbers, (std::vector<float>{400, 30, 407, 20, 393, 20}));  // half way, on the bottom
    expect_colour(triangle->colour_in_force, {1, 0, 0, 0.8f}, "current time");
}

TEST_F(time_bar_drawing_test, a_ruler_without_width_or_frames_draws_its_background_alone) {
    time_bar_widget* narrow = bar_of(0, 3000);
    // Even a reference label that is asked for must not appear when there is no width to place it
    // on.
    narrow->set_show_reference_time(true);
    narrow->draw({0, 0}, 1.0f);
    std::vector<coloured_call> calls = drawn();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, "fill_rect");

    // No frames means no scale to turn a time into a position, so the full width of 800 gets its
    // background and nothing else.
    time_bar_widget* empty = bar_of(800, 0);
    painter_->calls.clear();
    empty->draw({0, 0}, 1.0f);
    calls = drawn();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].numbers, (std::vector<float>{0, 0, 800, 30}));
}

TEST_F(time_bar_drawing_test, the_reference_label_fades_out_over_the_frames_after_it_is_cleared) {
    time_bar_widget* bar = bar_of(800, 3000);
    kelm::time reference;
    // 300 frames are 10 seconds, between the ruler's labels at 0 and 20, so finding "00:00:10:00"
    // can only mean the reference label.
    reference.set_frames(300);
    bar->set_reference_time(reference);
    // The reference label was never switched on here, so it starts partly visible and each draw
    // lowers its alpha by 0.1.
    bar->set_reference_time_alpha(0.25f);
    std::vector<float> shown;
    for (int frame = 0; frame < 3; ++frame) {
        painter_->calls.clear();
        bar->draw({0, 0}, 1.0f);
        const std::vector<std::string> drawn_texts = texts();
        // The alpha is read after the draw. It goes 0.15, 0.05, then 0, and the third draw shows
        // no label, so the step is taken before the label is decided on.
        if (std::find(drawn_texts.begin(), drawn_texts.end(), "00:00:10:00") != drawn_texts.end())
            shown.push_back(bar->get_reference_time_alpha());
    }
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NEAR(shown[0], 0.15f, 1e-6);
    EXPECT_NEAR(shown[1], 0.05f, 1e-6);
    // The comparison is exact: the last step from 0.05 stops at 0 and does not go negative.
    EXPECT_EQ(bar->get_reference_time_alpha(), 0.0f);

    bar->set_show_reference_time(true);
    // Twelve draws are enough to bring the label back from 0, and the exact 1.0 shows that the
    // alpha does not run past full.
    for (int frame = 0; frame < 12; ++frame) bar->draw({0, 0}, 1.0f);
    EXPECT_EQ(bar->get_reference_time_alpha(), 1.0f);
}

}  // namespace
}  // namespace kelm::velg::test
