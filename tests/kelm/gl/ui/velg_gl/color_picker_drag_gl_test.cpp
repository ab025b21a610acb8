// A colour picker worked with a real pointer on the X server: XTEST presses and moves reach it
// through the window layer; a drag across its disc picks hue and saturation and sends value
// events ending with a final one, a click on a swatch picks the preset, and a click on the form
// switch folds it to its compact form. The picker is drawn for a look after each.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "kelm/gl/ui/velg/color_picker.h"
#include "kelm/gl/ui/velg/widget.h"
#include "tests/kelm/gl/message_pump.h"
#include "tests/kelm/gl/ui/velg_gl/velg_gl_fixture.h"
#include "tests/support/x11_input.h"

namespace kelm::velg::test {
namespace {

using gl::test::pump_for;
using gl::test::pump_until;
using namespace std::chrono_literals;

// Where the fixture's window stands on the screen, and the size it is given here.
constexpr vec2i window_origin{50, 50};
constexpr vec2i window_size{160, 340};

class color_picker_drag_gl_test : public velg_gl_test {
protected:
    // The picker drawn alone into a picture saved for a look; the colour at its swatch.
    rgba draw_for_a_look(color_picker& picker, const char* name) {
        gl::test::draw_target target(160, 340);
        ui().set_workspace_size(target.width(), target.height());
        blend_as_a_frame();
        picker.draw({10, 10}, 1);
        gl().set_enabled(capability::blend, false);
        target.save(name, screenshots);
        ui().set_workspace_size(window_size.x, window_size.y);
        return target.pixel(10 + 70, 10 + 20);
    }
};

TEST_F(color_picker_drag_gl_test, a_drag_across_the_disc_picks_hue_and_saturation_and_clicks_pick_presets_and_form) {
    kelm::test::x11_input input;
    ASSERT_TRUE(input.is_open());
    installed_toolkit_input entry;
    std::vector<event> sent;
    ui().set_event_callback([&sent](event& e) {
        if (e.event_type == event_kind::value_changed) sent.push_back(e);
    });
    ui().init_skin(skin_folder);
    window_->set_rect(window_origin.x, window_origin.y, window_size.x, window_size.y, 0);
    ui().set_workspace_size(window_size.x, window_size.y);

    auto* window = new widget("colours", 10, true, false, true, {0, 0});
    window->set_size(window_size.x, window_size.y);
    auto* picker = new color_picker("", 11);
    window->insert_item(picker);
    picker->set_position(5, 5);
    picker->set_event_ids(20, "colour");
    picker->set_picked_color({0.5, 0.5, 0.5, 1});
    ui().add_top_container(window);
    window->set_position(0, 0);
    const vec2i corner = picker->get_absolute_position();
    const auto on_screen = [&](vec2i local) {
        return vec2i{window_origin.x + corner.x + local.x, window_origin.y + corner.y + local.y};
    };

    ui().draw();  // the first frame shows the interface: from then on the pointer finds its items
    input.move_pointer(window_origin.x + 1, window_origin.y + 1);
    window_->bring_to_foreground();
    ASSERT_TRUE(pump_until([&] { return window_->is_foreground(); }));
    // Left of the disc's centre: hue 90 degrees at full saturation.
    const vec2i left = on_screen({10, 100});
    input.move_pointer(left.x, left.y);
    ASSERT_TRUE(pump_until([&] { return ui().get_hovered_item() == picker; }));
    pump_for(100ms);
    input.button(1, true);
    ASSERT_TRUE(pump_until([&] { return ui().get_focused_item() == picker; }));
    ASSERT_TRUE(pump_until([&] { return std::abs(picker->get_hsv()[0] - 0.25) < 1e-6; })) << picker->get_hsv()[0];
    EXPECT_NEAR(picker->get_hsv()[1], 1, 1e-9);
    EXPECT_NEAR(picker->get_hsv()[2], 0.5, 1e-9);  // the value stays
    // Half-way up from the centre: hue 180 degrees at half saturation.
    const vec2i up = on_screen({70, 70});
    input.move_pointer(up.x, up.y);
    ASSERT_TRUE(pump_until([&] { return std::abs(picker->get_hsv()[0] - 0.5) < 1e-6; })) << picker->get_hsv()[0];
    input.button(1, false);
    ASSERT_TRUE(pump_until([&] { return !sent.empty() && sent.back().b_value; }));
    EXPECT_NEAR(picker->get_hsv()[1], 0.5, 1e-9);
    EXPECT_EQ(sent.back().id, 20);
    EXPECT_NEAR(sent.back().a_data, 0.25, 1e-6);
    EXPECT_NEAR(sent.back().b_data, 0.5, 1e-6);
    EXPECT_NEAR(sent.back().c_data, 0.5, 1e-6);
    for (size_t n = 0; n + 1 < sent.size(); ++n) EXPECT_FALSE(sent[n].b_value) << n;
    const rgba swatch = draw_for_a_look(*picker, "color_picker_dragged_on_its_disc");
    EXPECT_NEAR(swatch[0], 64, 3);  // 0.25, 0.5, 0.5 in bytes
    EXPECT_NEAR(swatch[1], 128, 3);
    EXPECT_NEAR(swatch[2], 128, 3);

    // The blue swatch, clicked.
    const vec2i blue = on_screen({10 + 4 * 21 + 5, 288});
    input.move_pointer(blue.x, blue.y);
    ASSERT_TRUE(pump_until([&] { return ui().get_hovered_item() == picker; }));
    input.click(1);
    ASSERT_TRUE(pump_until([&] { return picker->get_picked_color() == velg::rgba{0, 0, 1, 1}; }));
    EXPECT_EQ(draw_for_a_look(*picker, "color_picker_blue_preset")[2], 255);

    // The form switch, clicked: the compact form.
    const vec2i form_switch = on_screen({70, 186});
    input.move_pointer(form_switch.x, form_switch.y);
    pump_for(50ms);
    input.click(1);
    ASSERT_TRUE(pump_until([&] { return !picker->is_extended(); }));
    EXPECT_EQ(picker->get_size(), (vec2i{140, 200}));
    draw_for_a_look(*picker, "color_picker_compact");
}

}  // namespace
}  // namespace kelm::velg::test
