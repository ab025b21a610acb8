// The colour picker: its conversions between RGB and HSV over a table of colours (in range they
// come back as they went in, out of range they are clamped), its presets and value event, the
// pointer working its disc, strips, form switch and swatches through the interface, and what its
// two forms draw, read through a recording painter.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "kelm/gl/ui/velg/button.h"
#include "kelm/gl/ui/velg/color_picker.h"
#include "kelm/gl/ui/velg/widget.h"
#include "tests/kelm/gl/ui/velg/velg_fixture.h"

namespace kelm::velg::test {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double near = 1e-9;

void expect_near3(const std::array<double, 3>& got, const std::array<double, 3>& expected, const std::string& what) {
    for (int n = 0; n < 3; ++n) EXPECT_NEAR(got[n], expected[n], near) << what << " component " << n;
}

TEST(color_conversion_test, known_colours_convert_to_their_hue_saturation_and_value) {
    struct conversion {
        rgba colour;
        hsv expected;
    };
    const conversion cases[] = {
        {{1, 0, 0, 1}, {0, 1, 1}},
        {{0, 0, 1, 1}, {2.0 / 3, 1, 1}},
        {{1, 0.5, 0, 1}, {30.0 / 360, 1, 1}},
        {{0.5, 0.5, 0.5, 1}, {-1, 0, 0.5}},  // a grey has no hue
        {{0, 0, 0, 1}, {-1, 0, 0}},
        {{1, 0, 0.0216, 1}, {1 - 0.0216 / 6, 1, 1}},
        // Near-equal components keep the hue of the exact largest one.
        {{0.999, 1, 0.998, 1}, {0.25, 0.002, 1}},
        // Out of range and NaN components are clamped first.
        {{1.5, -0.5, 0, 1}, {0, 1, 1}},
        {{nan, 0, 1, 1}, {2.0 / 3, 1, 1}},
    };
    for (const conversion& c : cases) {
        const hsv got = rgb_to_hsv(c.colour);
        expect_near3(got, c.expected, "rgb " + std::to_string(c.colour[0]) + " " + std::to_string(c.colour[1]));
    }
}

TEST(color_conversion_test, hue_saturation_and_value_convert_back_without_being_cut_to_degrees) {
    struct conversion {
        hsv colour;
        rgb expected;
    };
    const conversion cases[] = {
        {{0.5, 1, 1}, {0, 1, 1}},
        {{0, 0, 0.3}, {0.3, 0.3, 0.3}},
        {{-1, 0, 0.7}, {0.7, 0.7, 0.7}},  // a grey's hue
        {{1, 1, 1}, {1, 0, 0}},           // a full turn is red again
        {{0.999, 1, 1}, {1, 0, 0.006}},
        {{30.6 / 360, 1, 1}, {1, 0.51, 0}},  // not cut to 30 degrees
        {{0.25, 0.0005, 1}, {0.99975, 1, 0.9995}},
        // Out of range and NaN components are clamped: never an undefined sector.
        {{-0.5, 1, 1}, {1, 0, 0}},
        {{7, 1, 1}, {1, 0, 0}},
        {{0.5, 2, -1}, {0, 0, 0}},
        {{nan, 1, nan}, {0, 0, 0}},
        {{1.0 / 3, nan, 1}, {1, 1, 1}},
    };
    for (const conversion& c : cases)
        expect_near3(hsv_to_rgb(c.colour), c.expected, "hsv " + std::to_string(c.colour[0]));
}

TEST(color_conversion_test, every_colour_of_a_grid_comes_back_from_a_round_trip) {
    constexpr int steps = 17;
    for (int r = 0; r < steps; ++r)
        for (int g = 0; g < steps; ++g)
            for (int b = 0; b < steps; ++b) {
                const rgba colour{r / 16.0 * 0.999, g / 16.0, b / 16.0 * 0.37 + 0.001, 1};
                const rgb back = hsv_to_rgb(rgb_to_hsv(colour));
                expect_near3(back, {colour[0], colour[1], colour[2]}, "round trip");
                if (HasFailure()) return;
            }
}

TEST(color_picker_presets_test, twelve_swatches_then_opaque_black) {
    const rgba expected[] = {{1, 0, 0, 1},       {1, 1, 0, 1},       {0, 1, 0, 1},       {0, 1, 1, 1},
                             {0, 0, 1, 1},       {1, 0, 1, 1},       {0, 0, 0, 1},       {0.2, 0.2, 0.2, 1},
                             {0.4, 0.4, 0.4, 1}, {0.6, 0.6, 0.6, 1}, {0.8, 0.8, 0.8, 1}, {1, 1, 1, 1}};
    for (int n = 0; n < 12; ++n) EXPECT_EQ(color_picker::get_preset_color(n), expected[n]) << n;
    EXPECT_EQ(color_picker::get_preset_color(12), (rgba{0, 0, 0, 1}));
    EXPECT_EQ(color_picker::get_preset_color(-1), (rgba{0, 0, 0, 1}));
}

class color_picker_test : public velg_test {
protected:
    void SetUp() override {
        velg_test::SetUp();
        ui().set_workspace_size(800, 600);
        ui().set_event_callback([this](event& e) { events.push_back(e); });
        window = new widget("top", 1, true, false, true, {0, 0});
        window->set_size(400, 450);
        ui().add_top_container(window);
        window->set_position(0, 0);
        picker = new color_picker("picker", 2);
        window->insert_item(picker);
        picker->set_position(10, 10);
        picker->set_event_ids(50, "colour");
        ui().draw();  // the interface shows its items from the first frame
        origin = picker->get_absolute_position();
    }
    // A press, the moves and a release at points of the picker.
    void drag(vec2i from, const std::vector<vec2i>& moves, vec2i to) {
        ui().on_mouse(origin.x + from.x, origin.y + from.y, mouse_button_left, mouse_press);
        for (vec2i at : moves) ui().on_mouse(origin.x + at.x, origin.y + at.y, mouse_button_left, mouse_drag_move);
        ui().on_mouse(origin.x + to.x, origin.y + to.y, mouse_button_left, mouse_release);
    }
    std::vector<event> sent() {
        ui().process_events();
        std::vector<event> found;
        for (const event& e : std::exchange(events, {}))
            if (e.event_type == event_kind::value_changed) found.push_back(e);
        return found;
    }

    widget* window = nullptr;
    color_picker* picker = nullptr;
    vec2i origin;
    std::vector<event> events;
};

TEST_F(color_picker_test, the_parts_under_the_pointer_follow_the_drawing) {
    struct hit {
        vec2i at;
        int part;
    };
    // Width 140: disc radius 60 around (70, 100); strips from y 190, 220 and 250; swatches 11
    // pixels from y 283 and 304.
    const hit hits[] = {
        {{70, 100}, color_picker::part_disc},  {{10, 40}, color_picker::part_disc},
        {{70, 186}, color_picker::part_form_switch}, {{30, 195}, color_picker::part_red},
        {{30, 225}, color_picker::part_green}, {{30, 263}, color_picker::part_blue},
        {{100, 190}, color_picker::part_hue},  {{130, 225}, color_picker::part_saturation},
        {{80, 255}, color_picker::part_value}, {{15, 290}, 9},
        {{120, 294}, 14},                      {{15, 310}, 15},
        {{125, 315}, 20},                      {{65, 195}, color_picker::part_none},
        {{24, 290}, color_picker::part_none},  {{70, 300}, color_picker::part_none},
    };
    for (const hit& h : hits) EXPECT_EQ(picker->get_part_at(h.at), h.part) << h.at.x << ", " << h.at.y;
}

TEST_F(color_picker_test, dragging_the_disc_sets_hue_and_saturation_at_the_current_value) {
    picker->set_picked_color({0.5, 0.5, 0.5, 1});
    // Left of the centre: 90 degrees, full saturation; then half-way up: 180 degrees, half.
    drag({10, 100}, {{70, 70}}, {70, 70});
    expect_near3(picker->get_hsv(), {0.5, 0.5, 0.5}, "hsv");
    const rgba& picked = picker->get_picked_color();
    expect_near3({picked[0], picked[1], picked[2]}, {0.25, 0.5, 0.5}, "colour");
    const std::vector<event> values = sent();
    ASSERT_EQ(values.size(), 3u);
    EXPECT_FALSE(values[0].b_value);
    EXPECT_TRUE(values[2].b_value);  // the release's is final
    EXPECT_EQ(values[2].id, 50);
    EXPECT_EQ(values[2].string_id, "colour");
    EXPECT_EQ(values[2].type, type_id::color_picker);
    EXPECT_NEAR(values[2].a_data, 0.25, near);
    EXPECT_NEAR(values[2].b_data, 0.5, near);
    EXPECT_NEAR(values[2].c_data, 0.5, near);
    EXPECT_EQ(values[2].d_data, -1.0);  // alpha is not sent
}

TEST_F(color_picker_test, strips_set_their_component_clamped_to_the_strip) {
    picker->set_picked_color({0, 0, 0, 1});
    // Red strip from x 10 to 60: the middle is one half; beyond its end the value stays 1.
    drag({35, 195}, {}, {35, 195});
    EXPECT_NEAR(picker->get_picked_color()[0], 0.5, near);
    drag({35, 225}, {{200, 225}}, {200, 225});
    EXPECT_NEAR(picker->get_picked_color()[1], 1, near);
    // Value strip from x 80 to 130: dragged to its start, the colour goes black but keeps its hue.
    drag({130, 255}, {{0, 255}}, {0, 255});
    expect_near3(picker->get_hsv(), {0.25, 1, 0}, "hsv");
    expect_near3({picker->get_picked_color()[0], picker->get_picked_color()[1], picker->get_picked_color()[2]},
                 {0, 0, 0}, "black");
    drag({130, 255}, {}, {130, 255});
    expect_near3({picker->get_picked_color()[0], picker->get_picked_color()[1], picker->get_picked_color()[2]},
                 {0.5, 1, 0}, "back to full value");
}

TEST_F(color_picker_test, the_form_switch_flips_the_form_and_its_size_on_a_release_still_on_it) {
    drag({70, 186}, {}, {70, 186});
    EXPECT_FALSE(picker->is_extended());
    EXPECT_EQ(picker->get_size(), (vec2i{140, 200}));
    drag({70, 186}, {}, {70, 120});  // released off the switch
    EXPECT_FALSE(picker->is_extended());
    drag({70, 186}, {}, {70, 186});
    EXPECT_TRUE(picker->is_extended());
    EXPECT_EQ(picker->get_size(), (vec2i{140, 360}));
    // The compact form has no strips: a press there takes nothing.
    drag({70, 186}, {}, {70, 186});
    picker->set_picked_color({0, 0, 0, 1});
    drag({35, 195}, {}, {35, 195});
    EXPECT_EQ(picker->get_picked_color(), (rgba{0, 0, 0, 1}));
}

TEST_F(color_picker_test, a_swatch_applies_on_a_release_on_the_swatch_it_was_pressed_on) {
    picker->set_picked_color({0.3, 0.3, 0.3, 0.5});
    drag({15, 290}, {}, {40, 290});  // red pressed, yellow released
    EXPECT_EQ(picker->get_picked_color(), (rgba{0.3, 0.3, 0.3, 0.5}));
    drag({40, 290}, {}, {40, 290});
    EXPECT_EQ(picker->get_picked_color(), (rgba{1, 1, 0, 1}));
    expect_near3(picker->get_hsv(), {1.0 / 6, 1, 1}, "yellow");
    EXPECT_EQ(picker->get_dragged_part(), color_picker::part_none);
}

TEST_F(color_picker_test, the_linked_button_takes_the_colour_and_no_target_sends_nothing) {
    auto* shown = new button("shown", 60);
    window->insert_item(shown);
    picker->set_linked_button(60, "");
    picker->set_event_ids(invalid_id, "");
    sent();
    drag({40, 290}, {}, {40, 290});
    EXPECT_TRUE(sent().empty());
    EXPECT_FALSE(shown->has_automatic_colors());
    EXPECT_EQ(shown->get_color(), (rgba{1, 1, 0, 1}));
    EXPECT_EQ(shown->get_second_color(), (rgba{1, 1, 0, 1}));
}

// What the two forms draw.
class color_picker_drawing_test : public velg_painter_test {
protected:
    // The translations the drawing made, in order.
    std::vector<std::pair<float, float>> translations() const {
        std::vector<std::pair<float, float>> found;
        for (const painter_call& call : painter_->named("translate")) found.emplace_back(call.numbers[0], call.numbers[1]);
        return found;
    }
    static bool has(const std::vector<std::pair<float, float>>& list, float x, float y) {
        for (const auto& [tx, ty] : list)
            if (std::abs(tx - x) < 0.01f && std::abs(ty - y) < 0.01f) return true;
        return false;
    }
};

TEST_F(color_picker_drawing_test, the_extended_form_draws_disc_strips_labels_and_presets_where_they_are_hit) {
    color_picker picker("p", 1);
    picker.set_picked_color({1, 0.5, 0, 0.2});
    painter_->calls.clear();
    picker.draw({10, 20}, 1.0f);
    const auto moved = translations();
    EXPECT_TRUE(has(moved, 20, 30));   // the swatch
    EXPECT_TRUE(has(moved, 80, 120));  // the disc centre
    for (float row : {210.0f, 240.0f, 270.0f}) {
        EXPECT_TRUE(has(moved, 20, row)) << row;
        EXPECT_TRUE(has(moved, 90, row)) << row;
    }
    EXPECT_TRUE(has(moved, 20, 305));
    EXPECT_TRUE(has(moved, 128.333f, 305));
    EXPECT_TRUE(has(moved, 20, 305 + 70.0f / 6 + 10));
    // The swatch in the picked colour without its alpha.
    const std::vector<painter_call> colours = painter_->named("set_color");
    ASSERT_FALSE(colours.empty());
    EXPECT_EQ(colours[1].numbers, (std::vector<float>{1, 0.5f, 0, 1}));
    // The disc: one fan of 92 vertices; the labels with three decimals.
    const std::vector<painter_call> fans = painter_->named("draw_vertices_c4f_v2f");
    ASSERT_FALSE(fans.empty());
    EXPECT_EQ(fans[0].numbers, (std::vector<float>{0, 92, float(primitive_triangle_fan)}));
    for (const char* text : {"R : 1.000", "G : 0.500", "B : 0.000", "H : 0.083", "S : 1.000", "V : 1.000"})
        EXPECT_EQ(painter_->named(std::string("draw_text ") + text).size(), 1u) << text;
    EXPECT_EQ(painter_->named("push_matrix").size(), painter_->named("pop_matrix").size());
    EXPECT_EQ(painter_->named("fill_rect").size(), 1u + 12u);
}

TEST_F(color_picker_drawing_test, the_compact_form_draws_its_chevron_and_no_strips_and_the_cursor_follows_the_hue) {
    struct staged_picker : color_picker {
        using color_picker::color_picker;
        using color_picker::extended_;
    } picker("p", 1);
    picker.extended_ = false;
    picker.set_picked_color({0.5, 1, 0, 1});  // hue 0.25: the cursor at the disc's left edge
    painter_->calls.clear();
    picker.draw({10, 20}, 1.0f);
    const auto moved = translations();
    EXPECT_TRUE(has(moved, 80, 210));  // the chevron's tip under the disc
    EXPECT_TRUE(has(moved, -60, 0));
    EXPECT_TRUE(painter_->named("draw_text R : 0.500").empty());
    EXPECT_EQ(painter_->named("fill_rect").size(), 1u);
    EXPECT_EQ(painter_->named("push_debug_group color_picker::draw()").size(), 1u);
}

TEST_F(color_picker_drawing_test, a_grey_shows_hue_minus_one_with_its_caret_at_the_start_of_the_hue_strip) {
    color_picker picker("p", 1);
    picker.set_picked_color({0.5, 0.5, 0.5, 1});
    picker.draw({10, 20}, 1.0f);
    EXPECT_EQ(painter_->named("draw_text H : -1.000").size(), 1u);
    EXPECT_TRUE(has(translations(), 90, 223));  // the hue strip's start, below its first row
    EXPECT_TRUE(has(translations(), 0, 0));  // the cursor no way off the disc's centre
}

TEST_F(color_picker_drawing_test, a_disc_at_value_zero_is_black) {
    color_picker picker("p", 1);
    picker.set_picked_color({0, 0, 0, 1});
    picker.draw({0, 0}, 1.0f);
    const painter_call fan = painter_->named("draw_vertices_c4f_v2f").front();
    for (size_t n = 0; n < fan.vertices.size(); n += 6)
        EXPECT_EQ(fan.vertices[n] + fan.vertices[n + 1] + fan.vertices[n + 2], 0.0f) << n / 6;
}

}  // namespace
}  // namespace kelm::velg::test
