// A slider dragged with a real pointer on the X server: XTEST presses and moves reach the slider
// through the window layer, the slider measures every move from the press point and puts the
// pointer back there, so two equal moves add up, and the release sends one undoable value event.

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "kelm/gl/ui/velg/slider.h"
#include "kelm/gl/ui/velg/widget.h"
#include "tests/kelm/gl/message_pump.h"
#include "tests/kelm/gl/ui/velg_gl/velg_gl_fixture.h"
#include "tests/support/x11_input.h"

namespace kelm::velg::test {
namespace {

using gl::test::pump_for;
using gl::test::pump_until;
using namespace std::chrono_literals;

// Where the fixture's window stands on the screen.
constexpr vec2i window_origin{50, 50};

class slider_drag_gl_test : public velg_gl_test {};

TEST_F(slider_drag_gl_test, a_dragged_slider_adds_up_its_moves_from_the_press_point) {
    kelm::test::x11_input input;
    ASSERT_TRUE(input.is_open());
    installed_toolkit_input entry;
    std::vector<event> sent;
    ui().set_event_callback([&sent](event& e) {
        if (e.event_type == event_kind::value_changed) sent.push_back(e);
    });
    ui().init_skin(skin_folder);
    ui().set_workspace_size(64, 48);

    auto* window = new widget("sliders", 10, true, false, true, {0, 0});
    window->set_size(64, 48);
    auto* value = new slider("", 11, 20, 0, 100);
    window->insert_item(value);
    value->set_size(50, 14);
    value->set_position(5, 10);
    value->set_undoable(true);
    ui().add_top_container(window);
    window->set_position(0, 0);
    const vec2i on_slider = value->get_absolute_position();
    const vec2i press{window_origin.x + on_slider.x + 10, window_origin.y + on_slider.y + 7};

    ui().draw();  // the first frame shows the interface: from then on the pointer finds its items
    input.move_pointer(window_origin.x + 1, window_origin.y + 1);
    window_->bring_to_foreground();
    ASSERT_TRUE(pump_until([&] { return window_->is_foreground(); }));
    // The pointer comes over the slider once the window has it: the press then goes to the window.
    input.move_pointer(press.x, press.y);
    ASSERT_TRUE(pump_until([&] { return ui().get_hovered_item() == value; }));
    pump_for(100ms);
    input.button(1, true);
    ASSERT_TRUE(pump_until([&] { return ui().get_focused_item() == value; }));
    // Ten pixels right: 100 x 10 / 50 = 20; the pointer goes back to the press point.
    input.move_pointer(press.x + 10, press.y);
    ASSERT_TRUE(pump_until([&] { return value->get_value() == 40; })) << value->get_value();
    // The same ten pixels again count again, measured from where the pointer was put back.
    input.move_pointer(press.x + 10, press.y);
    ASSERT_TRUE(pump_until([&] { return value->get_value() == 60; })) << value->get_value();
    input.button(1, false);
    ASSERT_TRUE(pump_until([&] { return !sent.empty() && sent.back().need_remote_update; }));

    ASSERT_EQ(sent.size(), 3u);
    EXPECT_TRUE(sent[0].b_value);  // the first event of the drag
    ASSERT_TRUE(sent[2].undo_event && sent[2].redo_event);
    EXPECT_EQ(sent[2].undo_event->d_value, 20.0);
    EXPECT_EQ(sent[2].redo_event->d_value, 60.0);
    EXPECT_EQ(value->get_value_text(), "60.00");

    // Drawn larger for a look: the value quad reaches 60 % of the inset, the darker inset beyond.
    value->set_size(200, 20);
    gl::test::draw_target target(210, 30);
    ui().set_workspace_size(target.width(), target.height());
    blend_as_a_frame();
    ui().enable_fragment_program(2);
    value->draw({5, 5}, 1);
    ui().disable_fragment_program();
    gl().set_enabled(capability::blend, false);
    target.save("slider_dragged_to_60", screenshots);
    const int filled = target.pixel(5 + 100, 15)[0];
    const int empty = target.pixel(5 + 180, 15)[0];
    EXPECT_GT(filled, empty) << filled << " against " << empty;
}

}  // namespace
}  // namespace kelm::velg::test
