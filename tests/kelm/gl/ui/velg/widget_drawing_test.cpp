// What buttons, fold arrows, check boxes, combo faces, toggles and list rows draw in each state,
// read through a recording painter with fixed metrics (7 pixels a byte, 13 a line): the drawing
// calls in order with the GL colour, colour mode and intensity in force at each.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "kelm/gl/ui/velg/button.h"
#include "kelm/gl/ui/velg/check_box.h"
#include "kelm/gl/ui/velg/colour_modes.h"
#include "kelm/gl/ui/velg/combo.h"
#include "kelm/gl/ui/velg/list_item.h"
#include "kelm/gl/ui/velg/toggle.h"
#include "kelm/gl/ui/velg/vertex_fill.h"
#include "velg_fixture.h"

namespace kelm::velg::test {
namespace {

// The two coordinates differ, so a swapped axis shows up in the expected numbers, which are
// written as 10 plus an x offset and 20 plus a y offset.
const vec2i widget_at{10, 20};

// One drawing call with the colour state it was drawn in.
struct drawn_step {
    std::string name;
    std::vector<float> colour;
    // Stays at -1 when the drawing under test has set no mode before this call; intensity works
    // the same way.
    float mode = -1;
    float intensity = -1;
    // The call's own arguments. For an image these are x, y, width and height; for a vertex call
    // they are first vertex, count and primitive.
    std::vector<float> numbers;
    std::vector<float> vertices;
    const skin_image* image = nullptr;
};

// The painter records text as part of the call name, as in "draw_text Go", hence the trailing
// space in the last prefix. "draw_image" also covers "draw_image_vertices", because only the start
// of the name is compared.
bool is_drawing(const std::string& name) {
    for (const char* prefix : {"draw_vertices", "draw_image", "draw_texture", "draw_text "})
        if (name.rfind(prefix, 0) == 0) return true;
    return false;
}

// Scales the three colour channels by the intensity and leaves alpha to its own factor. Nothing is
// clamped: white at 1.2 gives {1.2, 1.2, 1.2, 1}. Most tests compare the result exactly, so
// expected factors must be built with the same float arithmetic as the drawing code.
std::vector<float> colour_of(const rgba& colour, float intensity = 1, float alpha = 1) {
    return {float(colour[0] * intensity), float(colour[1] * intensity), float(colour[2] * intensity),
            float(colour[3] * alpha)};
}

// Items with their drawing state set by the test.
template <typename shown>
class staged : public shown {
public:
    using shown::shown;
    using shown::automatic_colors_;
    using shown::drag_over_;
    using shown::focused_;
    using shown::hovered_;
    using shown::pressed_;
};

// Adds the toggle's image, editor and side area members to the flags that staged already opens, so
// tests can set them without going through a skin or mouse input.
class staged_toggle : public staged<toggle> {
public:
    using staged<toggle>::staged;
    using toggle::image_;
    using toggle::image_factor_;
    using toggle::label_editor_;
    using toggle::show_skin_image_;
    using toggle::skin_icon_kind_;
    using toggle::side_area_height_;
    using toggle::side_area_hovered_;
    using toggle::side_area_skin_type_;
    using toggle::side_area_width_;
};

class widget_drawing_test : public velg_painter_test {
protected:
    // The base fixture has to be ready before ui() is used. The tests that check
    // get_program_mode() for 2 after a draw depend on the value passed here.
    void SetUp() override {
        velg_painter_test::SetUp();
        ui().enable_fragment_program(2);
    }
    // Replays the recorded calls in order, carrying the latest colour, mode and intensity along,
    // and copies them into a step at each drawing call. State set after a drawing call therefore
    // does not affect the step already taken.
    std::vector<drawn_step> steps() const {
        std::vector<drawn_step> found;
        // A drawing call with no set_color before it is reported as white.
        std::vector<float> colour{1, 1, 1, 1};
        float mode = -1, intensity = -1;
        for (const painter_call& call : painter_->calls) {
            if (call.name == "set_color") colour = call.numbers;
            // numbers[1] is the parameter index and numbers[2] its value: index 1 carries the
            // colour mode, index 4 the intensity. Other indices are ignored.
            if (call.name == "set_program_parameter" && call.numbers[1] == 1) mode = call.numbers[2];
            if (call.name == "set_program_parameter" && call.numbers[1] == 4) intensity = call.numbers[2];
            if (is_drawing(call.name))
                found.push_back({call.name, colour, mode, intensity, call.numbers, call.vertices, call.image});
        }
        return found;
    }
    // Returns a plain pointer for identity checks against drawn_step::image. It is taken before
    // the move because the skin owns the image afterwards, so it must not be deleted by the test.
    const skin_image* add_image(int skin_type, int state, vec2i size) {
        auto image = std::make_unique<fixed_image>(size);
        const skin_image* kept = image.get();
        ui().get_skin().set_texture(std::move(image), skin_type, state, 0);
        return kept;
    }
    // Clearing first limits steps() to this one draw. It also means that colour and mode set by an
    // earlier draw are not carried over, and each item has to set what it needs itself.
    void draw(item& shown) {
        painter_->calls.clear();
        shown.draw(widget_at, 1);
    }
};

TEST_F(widget_drawing_test, a_button_takes_its_look_and_tint_from_its_skin_type_and_state) {
    // Only states 1 and 3 get an image for this type, and hovering alone still expects the state 1
    // image; the hover shows in the tint, white times 1.2.
    const skin_image* free_image = add_image(1, 1, {40, 20});
    const skin_image* pressed_image = add_image(1, 3, {40, 20});
    add_image(15, 1, {40, 20});
    // The red, green and blue values differ within each colour and between the two, so a mixed-up
    // channel or the wrong colour of the pair fails the comparison.
    const rgba own{0.2, 0.4, 0.6, 1}, own_second{0.8, 0.6, 0.4, 1};
    const struct {
        const char* name;
        int skin_type;
        bool hovered, pressed, automatic;
        // draws, colours and modes run in parallel with one entry per drawing call. The loop below
        // indexes all three with the same n, so a new row must give them equal lengths.
        std::vector<std::string> draws;
        std::vector<std::vector<float>> colours;
        std::vector<float> modes;
    } cases[] = {
        {"capped image, free", 1, false, false, true, {"draw_image_vertices"}, {colour_of(white)}, {0}},
        {"capped image, hovered", 1, true, false, true, {"draw_image_vertices"}, {colour_of(white, 1.2f)}, {0}},
        {"capped image, pressed", 1, true, true, true, {"draw_image_vertices"}, {colour_of(selected_row_red, 1.2f)},
         {2}},
        {"capped image, own colours, pressed", 1, false, true, false, {"draw_image_vertices"},
         {colour_of(own_second)}, {2}},
        {"clip, free", 15, false, false, true, {"draw_vertices_t2f_v2f", "draw_vertices_t2f_v2f"},
         {colour_of({0, 0, 0, 1}), colour_of(white, 0.4f)}, {4, 4}},
        {"clip, hovered", 15, true, false, true, {"draw_vertices_t2f_v2f", "draw_vertices_t2f_v2f"},
         {colour_of({0, 0, 0, 1}), colour_of(white, 0.6f)}, {4, 4}},
        {"clip, pressed", 15, false, true, true, {"draw_vertices_t2f_v2f", "draw_vertices_t2f_v2f"},
         {colour_of({0, 0, 0, 1}), colour_of(selected_row_red)}, {4, 4}},
        {"clip, own colours", 15, true, false, false, {"draw_vertices_t2f_v2f", "draw_vertices_t2f_v2f"},
         {colour_of({0, 0, 0, 1}), colour_of(own, 0.95f)}, {4, 4}},
        {"flat, free", 46, false, false, true, {"draw_vertices_t2f_v2f"}, {colour_of(white, 0.4f)}, {4}},
        {"flat, pressed", 46, true, true, true, {"draw_vertices_t2f_v2f"}, {colour_of(white, 0.6f)}, {3}},
        {"flat, own colours, hovered", 46, true, false, false, {"draw_vertices_t2f_v2f"}, {colour_of(own, 1.2f)},
         {3}},
    };
    for (const auto& c : cases) {
        staged<button> shown("", 1);
        shown.set_skin_type(c.skin_type);
        shown.set_size(100, 22);
        shown.hovered_ = c.hovered;
        shown.pressed_ = c.pressed;
        // Rows marked automatic rely on the button's default. In the others own is the resting
        // colour and own_second the pressed one: the pressed capped image expects own_second,
        // while the hovered clip expects own times 0.95, so red is 0.2 * 0.95 = 0.19.
        if (!c.automatic) shown.set_colors(own, own_second);
        draw(shown);
        const std::vector<drawn_step> drawn = steps();
        // Must stop the test on a mismatch, since the loop would otherwise read past the end of
        // the expected lists.
        ASSERT_EQ(drawn.size(), c.draws.size()) << c.name;
        for (size_t n = 0; n < drawn.size(); ++n) {
            EXPECT_EQ(drawn[n].name, c.draws[n]) << c.name;
            EXPECT_EQ(drawn[n].colour, c.colours[n]) << c.name << " step " << n;
            EXPECT_EQ(drawn[n].mode, c.modes[n]) << c.name << " step " << n;
        }
        if (c.skin_type == 1) {
            EXPECT_EQ(drawn[0].image, c.pressed ? pressed_image : free_image) << c.name;
            // Pressed, the capped image is flipped: the first vertex samples the bottom row.
            EXPECT_EQ(drawn[0].vertices[1], c.pressed ? 1.0f : 0.0f) << c.name;
        }
    }
}

TEST_F(widget_drawing_test, an_image_button_keeps_its_hover_image_and_shows_a_press_in_mode_1) {
    const skin_image* free_image = add_image(20, 1, {24, 24});
    // For this skin type the state 3 image answers to hovering. The press is held in both rounds,
    // so the choice of image can come only from hovered_.
    const skin_image* hover_image = add_image(20, 3, {24, 24});
    // The button gets no set_size call, so the expected 24 by 24 has to come from the image or
    // from this metric.
    metrics_->set_skin_image_size(20, 1, {24, 24});
    for (const bool hovered : {false, true}) {
        staged<button> shown("ok", 1);
        shown.set_skin_type(20);
        shown.pressed_ = true;
        shown.hovered_ = hovered;
        draw(shown);
        const std::vector<drawn_step> drawn = steps();
        ASSERT_EQ(drawn.size(), 1u);  // not plain: no caption
        EXPECT_EQ(drawn[0].name, "draw_image");
        EXPECT_EQ(drawn[0].image, hovered ? hover_image : free_image);
        EXPECT_EQ(drawn[0].mode, 1);
        EXPECT_EQ(drawn[0].numbers, (std::vector<float>{10, 20, 24, 24}));
        EXPECT_EQ(ui().get_program_mode(), 2);  // the mode before the image is back
    }
}

TEST_F(widget_drawing_test, a_plain_button_places_its_caption_by_its_alignment) {
    const struct {
        // The x component picks centre, start or end for 0, 1 and 2. "Go" is 14 pixels wide in a
        // 100 pixel button: centred it starts at (100 - 14) / 2 = 43, at the start it keeps a
        // margin of 4, and at the end it starts at 100 - 14 - 4 = 82.
        vec2i alignment;
        std::vector<float> origin;
    } cases[] = {{{0, 0}, {10 + 43, 20 + 17}}, {{1, 1}, {10 + 4, 20 + 5}}, {{2, 2}, {10 + 82, 20 + 4}}};
    for (const auto& c : cases) {
        staged<button> shown("Go", 1);
        shown.set_skin_type(46);
        shown.set_size(100, 22);
        shown.set_alignment(c.alignment.x, c.alignment.y);
        draw(shown);
        const std::vector<drawn_step> drawn = steps();
        // The caption is the last thing drawn, on top of the button's own quad, so back() finds it
        // whatever comes before.
        ASSERT_EQ(drawn.back().name, "draw_text Go");
        EXPECT_EQ(std::vector<float>(drawn.back().numbers.begin(), drawn.back().numbers.begin() + 2), c.origin)
            << c.alignment.x;
    }
}

TEST_F(widget_drawing_test, a_held_button_sends_its_action_in_every_frame_it_is_drawn) {
    std::vector<event> events;
    // Copies each event, because the test looks at them after the callback has returned.
    ui().set_event_callback([&events](event& e) { events.push_back(e); });
    staged<button> shown("repeat", 5);
    shown.set_send_event_on_button_hold(true);
    // Four draws with the press held in the middle two: the ones before and after must add
    // nothing, which leaves exactly two events.
    draw(shown);
    shown.pressed_ = true;
    draw(shown);
    draw(shown);
    shown.pressed_ = false;
    draw(shown);
    // The events are counted only after the queue has been processed, not straight after the
    // draws.
    ui().process_events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].id, 5);
    EXPECT_EQ(events[0].type, type_id::button);
    EXPECT_EQ(events[0].event_type, event_kind::action);
}

TEST_F(widget_drawing_test, the_fold_arrow_draws_a_black_triangle_and_a_coloured_one_inside_it) {
    const auto triangles = [this](vec2i size, bool folded) {
        staged<sub_list_button> arrow;
        arrow.set_size(size.x, size.y);
        arrow.set_folded(folded);
        draw(arrow);
        return steps();
    };
    // 15 x 20: both triangles the same size.
    std::vector<drawn_step> drawn = triangles({15, 20}, false);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].colour, colour_of({0, 0, 0, 1}));
    // First vertex, vertex count and primitive: one triangle of three vertices.
    EXPECT_EQ(drawn[0].numbers, (std::vector<float>{0, 3, primitive_triangles}));
    // Centre (17, 30), quarters (3, 5): the right angle at the lower right.
    EXPECT_EQ(drawn[0].vertices, (std::vector<float>{14, 35, 20, 35, 20, 25}));
    // At this size the coloured triangle covers the black one completely, so no border is left.
    EXPECT_EQ(drawn[1].vertices, drawn[0].vertices);
    EXPECT_EQ(drawn[1].colour, colour_of(white, 0.7f));
    EXPECT_EQ(drawn[1].mode, 3);
    // 16 x 16: a fifth, so the black one shows as a border.
    drawn = triangles({16, 16}, false);
    // The centre is (18, 28) and 16 / 5 gives 3 in whole pixels, so x runs from 15 to 21 and y
    // from 25 to 31. The black triangle uses 16 / 4 = 4 and sticks out by one pixel.
    EXPECT_EQ(drawn[1].vertices, (std::vector<float>{15, 31, 21, 31, 21, 25}));
    // Folded: turned so that the right angle lies straight right of the centre.
    drawn = triangles({16, 16}, true);
    // Vertex 1 is the right angle. Unfolded it lies 4 right of and 4 below the centre, a distance
    // of 4 * sqrt(2); an eighth of a turn puts it at the centre's height, about 5.66 to the right.
    // The rotation is not exact in floats, hence the tolerance.
    EXPECT_NEAR(drawn[0].vertices[2], 18 + 4 * std::sqrt(2.0f), 1e-4);
    EXPECT_NEAR(drawn[0].vertices[3], 28, 1e-4);
    EXPECT_EQ(drawn[1].colour, colour_of(white, 0.9f));
}

TEST_F(widget_drawing_test, a_check_box_draws_its_square_by_its_tick_and_its_caption_after_it) {
    const skin_image* free_image = add_image(113, 1, {16, 16});
    const skin_image* ticked_image = add_image(113, 3, {16, 16});
    const rgba own{0.2, 0.4, 0.6, 1}, own_second{0.8, 0.6, 0.4, 1};
    for (const bool ticked : {false, true}) {
        staged<check_box> shown("Mute", 1, ticked);
        shown.set_size(100, 16);
        shown.set_colors(own, own_second);
        draw(shown);
        const std::vector<drawn_step> drawn = steps();
        ASSERT_EQ(drawn.size(), 2u);
        EXPECT_EQ(drawn[0].image, ticked ? ticked_image : free_image);
        EXPECT_EQ(drawn[0].numbers, (std::vector<float>{10, 20, 16, 16}));
        // With own colours the tick picks the colour as well as the image: the second colour when
        // ticked, the first when not.
        EXPECT_EQ(drawn[0].colour, colour_of(ticked ? own_second : own));
        EXPECT_EQ(drawn[0].mode, 1);
        EXPECT_EQ(drawn[1].name, "draw_text Mute");
        // The caption starts after the 16 pixel square and a gap of 4, at x = 30.
        EXPECT_EQ(drawn[1].numbers[0], 10 + 16 + 4);
        EXPECT_EQ(drawn[1].numbers[1], 20 + 6 + 8);
    }
    // Automatic colours, ticked, pressed while focused: white at 1.2 over the base colour's mode 1.
    staged<check_box> shown("Mute", 1, true);
    shown.pressed_ = shown.focused_ = true;
    draw(shown);
    // Written out because here the 1.2 lands in the fourth component while red, green and blue
    // stay at 1, the opposite of what colour_of does with an intensity. The same factor is also in
    // force as the intensity parameter.
    EXPECT_EQ(steps()[0].colour, (std::vector<float>{1, 1, 1, 1.2f}));
    EXPECT_EQ(steps()[0].intensity, 1.2f);
}

TEST_F(widget_drawing_test, a_combo_face_draws_frame_field_arrow_and_caption) {
    add_image(skin_combo_arrow, 1, {16, 20});
    add_image(75, 1, {16, 20});
    for (const bool hovered : {false, true}) {
        staged<combo> shown("choose", 1);
        shown.set_size(140, 22);
        shown.hovered_ = hovered;
        draw(shown);
        const std::vector<drawn_step> drawn = steps();
        ASSERT_EQ(drawn.size(), 3u);  // nothing chosen yet: no caption
        // One factor lights both the frame's colour and the arrow's intensity. The field between
        // them keeps 0.35 whether hovered or not.
        const float lit = hovered ? 2.0f : 0.7f;
        EXPECT_EQ(drawn[0].colour, colour_of(white, lit));
        // Frame and field are two strips of four vertices from one array: the frame starts at
        // vertex 0, the field at vertex 4.
        EXPECT_EQ(drawn[0].numbers, (std::vector<float>{0, 4, primitive_triangle_strip}));
        EXPECT_EQ(drawn[1].colour, colour_of(white, 0.35f));
        EXPECT_EQ(drawn[1].numbers, (std::vector<float>{4, 4, primitive_triangle_strip}));
        EXPECT_EQ(drawn[2].name, "draw_image");
        // The arrow sits flush with the right edge, x = 134, and is centred in height: half of 22
        // less half of 20 puts it at y = 21.
        EXPECT_EQ(drawn[2].numbers, (std::vector<float>{10 + 140 - 16, 20 + 11 - 10, 16, 20}));
        EXPECT_EQ(drawn[2].mode, 5);
        EXPECT_EQ(drawn[2].intensity, lit);
        // The arrow is drawn in mode 5, and the mode set up by the fixture has to be back
        // afterwards, or whatever is drawn next would inherit it.
        EXPECT_EQ(ui().get_program_mode(), 2);
    }
}

// A combo whose arrow and caption the test sets.
class open_combo : public combo {
public:
    using combo::combo;
    using combo::arrow_skin_type_;
    // Sets the shown text directly, without a list entry being chosen. The size has to be set
    // along with it and follows the fixed metrics: "First" becomes 35 by 13 pixels.
    void show(const std::string& text) {
        display_label_ = text;
        label_size_ = {static_cast<int>(text.size()) * char_width, line_height};
    }
};

TEST_F(widget_drawing_test, a_combo_shows_its_caption_only_with_the_standard_arrow) {
    add_image(skin_combo_arrow, 1, {16, 20});
    add_image(75, 1, {16, 20});
    open_combo shown("choose", 1);
    shown.set_size(140, 22);
    shown.show("First");
    shown.set_text_color({1, 0, 0, 1});
    draw(shown);
    std::vector<drawn_step> drawn = steps();
    ASSERT_EQ(drawn.size(), 4u);
    EXPECT_EQ(drawn[3].name, "draw_text First");
    EXPECT_EQ(drawn[3].numbers[0], 10 + 4);  // aligned to the start
    // The combo's red text colour applies to its own caption only; after the draw the shared text
    // colour is white again.
    EXPECT_EQ(ui().get_text_color(), (rgba{1, 1, 1, 1}));

    // Same combo, same caption, only the arrow type changed: the draw count falls from four to
    // three because the caption is left out.
    shown.arrow_skin_type_ = 75;
    draw(shown);
    drawn = steps();
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[2].numbers, (std::vector<float>{10, 20, 140, 22}));  // over the whole combo
    EXPECT_EQ(drawn[2].mode, 1);
}

TEST_F(widget_drawing_test, a_toggle_takes_its_look_by_skin_type_then_style) {
    const struct {
        const char* name;
        // Type 78 lets the frame style decide, whereas type 46 stays flat even with the rounded
        // style set. The strip counts tell the looks apart.
        int skin_type, style;
        bool value, hovered;
        std::vector<std::vector<float>> strips;  // first vertex and count of each strip drawn
    } cases[] = {
        {"box type with the frame style: frame", 78, toggle_style_frame, false, false, {{0, 4}, {4, 4}}},
        {"box, hovered", 78, 0, true, true, {{0, 4}, {4, 4}, {8, 4}}},
        {"flat type with the rounded style: flat", 46, toggle_style_rounded, false, false, {{0, 4}}},
        {"flat, hovered", 46, 0, false, true, {{0, 4}, {4, 4}}},
        {"underlined, off: only the underline", 123, 0, false, false, {{0, 4}}},
        {"underlined, on", 123, 0, true, false, {{0, 4}, {4, 4}}},
        {"selection, off: nothing", 57, 0, false, false, {}},
        {"selection, on", 57, 0, true, false, {{0, 4}}},
    };
    for (const auto& c : cases) {
        staged_toggle shown("", 1, c.value);
        shown.set_skin_type(c.skin_type);
        shown.set_style(c.style);
        shown.set_size(100, 20);
        shown.hovered_ = c.hovered;
        draw(shown);
        std::vector<std::vector<float>> strips;
        // Other drawing calls are skipped, so an empty list means that no coloured strip was
        // drawn. A pair {4, 4} is the second quad of the vertex array, {8, 4} the third.
        for (const drawn_step& step : steps())
            if (step.name == "draw_vertices_c4f_v2f") strips.push_back({step.numbers[0], step.numbers[1]});
        EXPECT_EQ(strips, c.strips) << c.name;
    }
}

TEST_F(widget_drawing_test, the_frame_look_draws_the_state_colour_then_the_inner_quad_by_value) {
    staged_toggle shown("", 1, true);
    shown.set_skin_type(16);
    shown.set_size(100, 20);
    draw(shown);
    const std::vector<drawn_step> drawn = steps();
    // Only the first two steps matter here; anything drawn on top of them is left to other tests.
    ASSERT_GE(drawn.size(), 2u);
    // The state colour goes down first over the whole shape, and the inner quad then covers all
    // but its rim, so the order of these two steps matters.
    EXPECT_EQ(drawn[0].colour, colour_of(state_red));
    EXPECT_EQ(drawn[0].mode, 4);
    EXPECT_EQ(drawn[1].colour, colour_of(white));  // on: the base colour
    EXPECT_EQ(drawn[1].mode, 3);
}

TEST_F(widget_drawing_test, the_mirrored_rounded_look_puts_the_half_disc_at_the_right_end) {
    // Switched on beforehand so that the end of the test can tell a restored depth test from one
    // that was never touched.
    painter_->set_enabled(capability::depth_test, true);
    staged_toggle plain("", 1, false), mirrored("", 2, false);
    plain.set_skin_type(181);
    mirrored.set_skin_type(182);
    for (staged_toggle* shown : {&plain, &mirrored}) shown->set_size(100, 20);
    draw(plain);
    const std::vector<drawn_step> left = steps();
    draw(mirrored);
    const std::vector<drawn_step> right = steps();
    ASSERT_EQ(left.size(), right.size());
    // Without this check two toggles that drew nothing would pass, since the comparison loop would
    // never run.
    ASSERT_FALSE(left.empty());
    // Each x mirrored about the vertical centre line x = 10 + 50.
    for (size_t n = 0; n < left.size(); ++n)
        for (size_t v = 0; v < left[n].vertices.size(); v += 6) {
            // A vertex takes six floats, four for colour and then x and y, so v + 4 is x and v + 5
            // is y. Mirroring about x = 60 turns x into 120 - x and leaves y alone.
            EXPECT_FLOAT_EQ(right[n].vertices[v + 4], 120 - left[n].vertices[v + 4]);
            EXPECT_FLOAT_EQ(right[n].vertices[v + 5], left[n].vertices[v + 5]);
        }
    EXPECT_TRUE(painter_->is_enabled(capability::depth_test));
    bool switched_off = false;
    // The call list holds only the mirrored draw by now. It must contain a switch-off, and
    // together with the check above that shows the depth test was turned off and on again within
    // the draw.
    for (const painter_call& call : painter_->calls)
        if (call.name == "set_enabled" && call.numbers == std::vector<float>{float(capability::depth_test), 0})
            switched_off = true;
    EXPECT_TRUE(switched_off);
}

TEST_F(widget_drawing_test, an_image_toggle_in_own_colours_tints_its_image_by_value) {
    add_image(13, 1, {24, 12});
    add_image(13, 3, {24, 12});
    const rgba own{0.2, 0.4, 0.6, 1}, own_second{0.8, 0.6, 0.4, 1};
    staged_toggle shown("pin", 1, true);
    shown.set_skin_type(13);
    shown.set_colors(own, own_second);
    // All three flags are set at once to show that they raise the intensity to 1.4 but do not pick
    // the colour; the toggle's value does that.
    shown.hovered_ = shown.pressed_ = shown.focused_ = true;
    draw(shown);
    const std::vector<drawn_step> drawn = steps();
    ASSERT_EQ(drawn.size(), 1u);  // an image type is not plain: no caption
    EXPECT_EQ(drawn[0].name, "draw_image");
    EXPECT_EQ(drawn[0].mode, 1);
    EXPECT_FLOAT_EQ(drawn[0].intensity, 1.4f);
    // The sum is kept as 1.2f + 0.2f because it may differ from 1.4f in the last bit and this
    // comparison is exact. Red comes to 0.8 * 1.4 = 1.12 and is not cut off at 1.
    EXPECT_EQ(drawn[0].colour, colour_of(own_second, 1.2f + 0.2f));
}

TEST_F(widget_drawing_test, a_toggle_image_sits_at_the_left_end_and_the_caption_after_it) {
    // Only the address is used, as a key for the painter's size table. No texture object exists
    // behind it, so nothing may read through the pointer.
    static int storage;
    const auto* texture = reinterpret_cast<const gl::texture*>(&storage);
    painter_->texture_sizes[texture] = {64, 32};
    staged_toggle shown("Loop", 1, false);
    shown.set_size(100, 20);
    shown.set_alignment(1, 0);
    // The empty deleter is required: the pointer refers to a static int, and the default one would
    // try to delete it as a texture.
    shown.image_ = std::shared_ptr<gl::texture>(const_cast<gl::texture*>(texture), [](gl::texture*) {});
    draw(shown);
    const std::vector<drawn_step> drawn = steps();
    ASSERT_EQ(drawn.back().name, "draw_texture");
    // The height is the toggle's 20 less a pixel above and below, 18, and the width keeps the
    // texture's 64 to 32 shape: 18 * 2 = 36.
    EXPECT_EQ(drawn.back().numbers, (std::vector<float>{10 + 5, 20 + 1, 36, 18}));
    // The caption is drawn just before the image, so it is the last step but one.
    const drawn_step& text = drawn[drawn.size() - 2];
    EXPECT_EQ(text.name, "draw_text Loop");
    EXPECT_EQ(text.numbers[0], 10 + 32);
    // An image without texels has no shape to keep: it is left out rather than divided by.
    painter_->texture_sizes[texture] = {0, 0};
    draw(shown);
    EXPECT_EQ(steps().back().name, "draw_text Loop");
}

TEST_F(widget_drawing_test, a_side_area_pushes_a_centred_caption_left_and_shows_its_image_when_on_or_hovered) {
    add_image(30, 1, {16, 16});
    const skin_image* selected = add_image(30, 3, {16, 16});
    staged_toggle shown("Twelve chars", 1, false);  // 84 pixels
    shown.set_size(100, 20);
    shown.skin_icon_kind_ = 1;
    shown.side_area_skin_type_ = 30;
    shown.side_area_width_ = 16;
    shown.side_area_height_ = 16;
    draw(shown);
    std::vector<drawn_step> drawn = steps();
    EXPECT_EQ(drawn.back().name, "draw_text Twelve chars");  // off and not hovered: no image
    // The caption ends at w - 20, where the side area's image begins.
    EXPECT_EQ(drawn.back().numbers[0] + 84, 10 + 100 - 20);

    shown.hovered_ = true;
    shown.side_area_hovered_ = true;
    draw(shown);
    drawn = steps();
    // The toggle is still off, so the state 3 image comes from the pointer being over the side
    // area, not from the value.
    EXPECT_EQ(drawn.back().image, selected);
    // The image starts at x = 90, exactly where the caption ends, and is centred in height at y =
    // 22.
    EXPECT_EQ(drawn.back().numbers, (std::vector<float>{10 + 100 - 16 - 4, 20 + 10 - 8, 16, 16}));
}

TEST_F(widget_drawing_test, a_toggle_shows_no_caption_while_its_editor_is_open_and_a_status_image_by_type) {
    add_image(16, 1, {12, 12});
    metrics_->set_skin_image_size(16, 1, {12, 12});
    staged_toggle shown("Error", 1, false);
    shown.set_skin_type(16);
    shown.set_size(100, 20);
    // The label is not empty, so a missing caption can only be due to the open editor. The status
    // image is expected all the same.
    shown.label_editor_.open = true;
    draw(shown);
    const std::vector<drawn_step> drawn = steps();
    for (const drawn_step& step : drawn) EXPECT_EQ(step.name.rfind("draw_text", 0), std::string::npos);
    ASSERT_EQ(drawn.back().name, "draw_image");
    // Five pixels in from the right edge and centred in height: x = 93, y = 24.
    EXPECT_EQ(drawn.back().numbers, (std::vector<float>{10 + 100 - 12 - 5, 20 + 10 - 6, 12, 12}));
}

TEST_F(widget_drawing_test, list_rows_alternate_their_greys_by_row_index) {
    const struct {
        // Row -1 counts as odd. In C++ -1 % 2 is -1, so a parity test that compares the remainder
        // with 1 would give it the even grey. Row 2 shows that selection wins over parity.
        int row_index;
        bool selected;
        rgba colour;
    } cases[] = {{0, false, row_grey_even}, {1, false, row_grey_odd}, {-1, false, row_grey_odd},
                 {2, true, selected_row_red}};
    for (const auto& c : cases) {
        staged<list_item> row("row", 1);
        row.set_skin_type(46);
        row.set_size(100, 18);
        row.set_row_index(c.row_index);
        row.set_value(c.selected);
        // The getter and the drawn colour are checked against the same value, so the two cannot
        // drift apart.
        EXPECT_EQ(row.get_background_color(), c.colour) << c.row_index;
        draw(row);
        const std::vector<drawn_step> drawn = steps();
        ASSERT_GE(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].colour, colour_of(c.colour)) << c.row_index;
        EXPECT_EQ(drawn[0].mode, 4) << c.row_index;
    }
}

TEST_F(widget_drawing_test, a_check_square_row_in_own_colours_follows_the_press_not_the_selection) {
    add_image(113, 1, {16, 16});
    const rgba own{0.2, 0.4, 0.6, 1}, own_second{0.8, 0.6, 0.4, 1};
    staged<list_item> row("row", 1);
    row.set_skin_type(113);
    row.set_size(100, 18);
    row.set_colors(own, own_second);
    row.pressed_ = true;
    draw(row);
    std::vector<drawn_step> drawn = steps();
    ASSERT_GE(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].name, "draw_image");
    // The square follows the row's height of 18, not the 16 pixels of the image.
    EXPECT_EQ(drawn[0].numbers, (std::vector<float>{10, 20, 18, 18}));
    EXPECT_EQ(drawn[0].colour, colour_of(own_second));
    row.pressed_ = false;
    // Selected but not pressed: the first colour is expected again. This differs from the check
    // box, where the tick itself brings in the second colour.
    row.set_value(true);
    draw(row);
    EXPECT_EQ(steps()[0].colour, colour_of(own));
}

TEST_F(widget_drawing_test, a_list_row_under_a_drag_shows_its_highlight_in_every_row_look) {
    for (const int skin_type : {123, 46, 57}) {
        staged<list_item> row("row", 1);
        row.set_skin_type(skin_type);
        row.set_size(100, 18);
        draw(row);
        // The looks draw different numbers of steps, so each row is first drawn without the drag
        // and the highlight is counted as one step more than that.
        const size_t plain = steps().size();
        row.drag_over_ = true;
        draw(row);
        EXPECT_EQ(steps().size(), plain + 1) << skin_type;  // the white quad over the row
    }
}

}  // namespace
}  // namespace kelm::velg::test
