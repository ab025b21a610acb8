// The frame pass, read through the recording painter: layer order, the backdrop dimmed frame by
// frame under a modal box and brought back without a flash, boxes leaving the stack once closed
// and faded, the tooltip, the drag icon, the darkening and the GL state it leaves behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "kelm/gl/ui/velg/colour_modes.h"
#include "kelm/gl/ui/velg/icon.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/message_box.h"
#include "kelm/gl/ui/velg/slider.h"
#include "kelm/gl/ui/velg/widget.h"
#include "kelm/platform/clock.h"
#include "kelm/platform/window_messages.h"
#include "velg_fixture.h"

namespace kelm::velg::test {
namespace {


// The tests hand the box to push_message_box as a raw pointer and never delete it. Once a draw has
// taken it off the stack they no longer touch the pointer.
message_box* make_box(const std::string& title, bool modal) {
    return new message_box(title, 5, {10, 10}, modal);
}

// Its first button answers: the box hides and stops waiting.
void answer(message_box* box) {
    event pressed;
    // The handler is called directly, so no key or mouse input takes part and no input events are
    // needed to close the box.
    box->button_0_pressed(pressed);
}

// The tests judge a frame by the calls it leaves in the painter's log. The log grows from frame to
// frame until it is cleared, so drawn() covers every frame since then, while brightness_in_frame()
// clears first and covers exactly one.
class velg_interface_draw_test : public velg_painter_test {
protected:
    void SetUp() override {
        velg_painter_test::SetUp();
        ui().set_workspace_size(workspace_width, workspace_height);
        ui().init_fragment_programs();
        // Whatever the set-up recorded is dropped, so a test's log begins with its own calls.
        painter_->calls.clear();
    }

    static widget* window(const std::string& name, int layer) {
        auto* made = new widget(name, 1, true, true, false, {0, 0});
        made->set_size(100, 100);
        made->set_layer(layer);
        return made;
    }
    // An untitled window over the whole workspace.
    widget* workspace_window() {
        widget* made = window("top", 1);
        made->set_title_bar_visible(false);
        made->set_size(workspace_width, workspace_height);
        ui().add_top_container(made);
        return made;
    }
    // Each container drawn in the frames so far opened its debug group, in drawing order.
    std::vector<std::string> drawn() const {
        std::vector<std::string> found;
        // The prefix with its trailing space is 17 characters long, so "push_debug_group zero"
        // yields "zero".
        for (const painter_call& call : painter_->calls)
            if (call.name.rfind("push_debug_group ", 0) == 0) found.push_back(call.name.substr(17));
        return found;
    }
    // The global brightness set by one frame, in order.
    std::vector<float> brightness_in_frame() {
        painter_->calls.clear();
        ui().draw();
        std::vector<float> found;
        // Parameter 2 carries the brightness as its first value, at index 2 of the numbers. Other
        // parameters go through the same call, such as the colour mode in parameter 1, and must be
        // filtered out.
        for (const painter_call& call : painter_->calls)
            if (call.name == "set_program_parameter" && call.numbers[0] == texture_2d && call.numbers[1] == 2)
                found.push_back(call.numbers[2]);
        return found;
    }
};

// The windows are added out of layer order on purpose. Within one layer the order of adding
// decides, so "zero" comes before "zero again", and "three" is missing from the result.
TEST_F(velg_interface_draw_test, top_containers_are_drawn_by_layer_and_layer_3_never) {
    ui().add_top_container(window("one", 1));
    ui().add_top_container(window("zero", 0));
    ui().add_top_container(window("three", 3));
    ui().add_top_container(window("two", 2));
    ui().add_top_container(window("zero again", 0));
    ui().draw();
    EXPECT_EQ(drawn(), (std::vector<std::string>{"zero", "zero again", "one", "two", " "}));  // " ": the tooltip
}

TEST_F(velg_interface_draw_test, the_backdrop_dims_a_tenth_per_frame_under_a_modal_box_and_comes_back_without_a_flash) {
    ui().add_top_container(window("below", 1));
    // With no modal box the frame sets the brightness once. A dimmed frame sets it twice, which is
    // how the checks below tell the two apart.
    EXPECT_EQ(brightness_in_frame(), (std::vector<float>{1.0f}));  // only the restore

    auto* box = make_box("modal", true);
    ui().push_message_box(box, false);
    // The first frame with the box is already dimmed, to 1.0 - 0.1 = 0.9. The seventh reaches 0.3,
    // and the repeated last entry shows that the fade stops there.
    const float dimmed[] = {0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.3f};
    for (const float expected : dimmed) {
        const std::vector<float> set = brightness_in_frame();
        // The first value dims the layers below and the second brings full brightness back before
        // the box is drawn. The assertion also guards the two indexed reads.
        ASSERT_EQ(set.size(), 2u);
        EXPECT_NEAR(set[0], expected, 1e-5);
        EXPECT_EQ(set[1], 1.0f);  // the box itself at full brightness
    }
    EXPECT_FLOAT_EQ(ui().get_backdrop_fade(), 0.7f);

    answer(box);
    // Its last frame is still dimmed: the box leaves the stack after the layers below are drawn.
    std::vector<float> rising;
    // Ten frames are more than the fade needs. The first still shows 0.3, the next seven climb
    // from 0.4 to 1.0, which makes eight frames with two values. The last two set only the restore
    // and are skipped.
    for (int frame = 0; frame < 10; ++frame) {
        const std::vector<float> set = brightness_in_frame();
        if (set.size() == 2) rising.push_back(set[0]);
    }
    ASSERT_EQ(rising.size(), 8u);
    EXPECT_NEAR(rising[0], 0.3f, 1e-5);
    EXPECT_NEAR(rising[1], 0.4f, 1e-5);
    EXPECT_EQ(rising.back(), 1.0f);  // clamped: never the 1.1 of an overshooting fade
    for (const float b : rising) EXPECT_LE(b, 1.0f);
    EXPECT_EQ(ui().get_backdrop_fade(), 0.0f);
    EXPECT_TRUE(ui().get_pop_ups().empty());
}

TEST_F(velg_interface_draw_test, the_lower_modal_box_takes_over_when_the_upper_one_has_gone) {
    auto* lower = make_box("lower", true);
    auto* upper = make_box("upper", true);
    ui().push_message_box(lower, false);
    ui().push_message_box(upper, false);
    ui().draw();
    // The lower box is drawn with the backdrop, before the brightness comes back.
    const std::vector<painter_call>& calls = painter_->calls;
    // The log is held by reference and grows with each draw, so these positions and iterators are
    // valid only until the next one.
    const auto position_of = [&](const std::string& name) {
        return std::find_if(calls.begin(), calls.end(), [&](const painter_call& c) { return c.name == name; }) -
               calls.begin();
    };
    // The backdrop is at 0.9 in this first frame, so the first brightness of exactly 1.0 marks the
    // end of the dimmed part.
    const auto restore = std::find_if(calls.begin(), calls.end(), [](const painter_call& c) {
        return c.name == "set_program_parameter" && c.numbers[1] == 2 && c.numbers[2] == 1.0f;
    });
    EXPECT_LT(position_of("push_debug_group lower"), restore - calls.begin());
    EXPECT_GT(position_of("push_debug_group upper"), restore - calls.begin());

    answer(upper);
    // The answer only closes the upper box. It is this draw that takes it off the stack and passes
    // focus to the lower box, which keeps the interface modal.
    ui().draw();
    ASSERT_EQ(ui().get_pop_ups().size(), 1u);
    EXPECT_EQ(ui().get_pop_ups()[0], lower);
    EXPECT_TRUE(ui().is_modal());
    EXPECT_EQ(ui().get_focused_item(), lower);
}

TEST_F(velg_interface_draw_test, a_non_modal_box_stays_while_open_and_leaves_once_closed_and_faded) {
    auto* box = make_box("notice", false);
    ui().push_message_box(box, false);
    ui().draw();
    ui().draw();
    ASSERT_EQ(ui().get_pop_ups().size(), 1u);
    // No top container was added, so the box is the first thing drawn.
    EXPECT_EQ(drawn().front(), "notice");

    box->hide();
    box->show();  // shown again before the next frame: still open
    ui().draw();
    ASSERT_EQ(ui().get_pop_ups().size(), 1u);
    answer(box);
    EXPECT_FALSE(box->is_visible());
    // The answer has hidden the box, but it stays on the stack until this draw.
    ui().draw();
    EXPECT_TRUE(ui().get_pop_ups().empty());
    EXPECT_FALSE(ui().is_modal());
}

TEST_F(velg_interface_draw_test, an_answered_box_keeps_its_fields_for_the_answers_handler_until_the_next_frame) {
    // The content stands for fields the operator filled in. The handler must still be able to read
    // them after the box has been answered.
    auto* content = new widget("", 8, true, false, true, {0, 0});
    content->insert_item(new label("typed by the operator", 9));
    // The button is tied to the return key, which lets the tap below answer the box through the
    // normal key input.
    auto* box = new message_box("Question", "Keep it?", 5, {10, 10}, true,
                                message_box_button("Yes", 1, event(), platform::vk_return), content);
    ui().push_message_box(box, false);
    ui().draw();
    std::vector<std::string> read;
    // The callback runs inside the tap, before any further draw. At that moment the box must still
    // be the last one on the stack with its content alive, or the handler would read a destroyed
    // label.
    ui().set_event_callback([&](event& e) {
        // Other events reach the callback too, so only those of this box, by type and id, are
        // looked at.
        if (e.type != type_id::message_box || e.id != 5) return;
        read.push_back(box->get_content()->get_item_at_index(0)->get_label());
        EXPECT_EQ(ui().get_pop_ups().back(), box);
    });
    EXPECT_TRUE(tap(platform::vk_return));  // the answer's events go out as the key's input ends
    // Exactly one entry means that the answer was reported once, not again for the release of the
    // key.
    EXPECT_EQ(read, std::vector<std::string>{"typed by the operator"});
    EXPECT_FALSE(box->is_visible());
    ui().draw();
    EXPECT_TRUE(ui().get_pop_ups().empty());
    EXPECT_FALSE(ui().is_modal());
}

// Each way of closing runs against two stacked modal boxes, so the test sees both the handover to
// the lower box and the end of the modal state. The second round reuses the interface of the first
// and relies on its stack having been emptied.
TEST_F(velg_interface_draw_test, a_box_hidden_without_its_answer_leaves_the_stack_and_the_modal_state) {
    const struct {
        const char* how;
        void (*close)(message_box&);
    } ways[] = {
        {"hidden", [](message_box& box) { box.hide(); }},
        {"closed by its event",
         [](message_box& box) {
             // The event names its box only by type and id, which is why the two boxes below have
             // different ids.
             event closed(type_id::message_box, box.get_id());
             closed.event_type = event_kind::closed;
             velg_interface::instance().process_event(closed);
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        auto* lower = new message_box("lower", 6, {10, 10}, true);
        auto* upper = new message_box("upper", 7, {10, 10}, true);
        ui().push_message_box(lower, false);
        ui().push_message_box(upper, false);
        ui().draw();
        way.close(*upper);
        // Hiding is not answering: the box still waits for its answer, so leaving the stack must
        // not depend on that flag alone.
        EXPECT_TRUE(upper->is_awaiting_answer());
        ui().draw();
        ASSERT_EQ(ui().get_pop_ups().size(), 1u);
        EXPECT_EQ(ui().get_pop_ups()[0], lower);
        EXPECT_TRUE(ui().is_modal());
        EXPECT_EQ(ui().get_focused_item(), lower);

        way.close(*lower);
        ui().draw();
        EXPECT_TRUE(ui().get_pop_ups().empty());
        EXPECT_FALSE(ui().is_modal());
    }
    // Nothing modal is left: the pointer reaches the windows again.
    widget* below = window("below", 1);
    ui().add_top_container(below);
    // The window is 100 by 100 and top containers are registered at y = 16, so this point lies
    // inside it. A modal box left behind would keep the window from being found.
    ui().get_mouse_info().position = {50, 50};
    EXPECT_EQ(ui().get_item_under_mouse({false, true, true}), below);
}

TEST_F(velg_interface_draw_test, the_tooltip_shows_after_half_a_second_of_rest_inside_the_workspace) {
    // Time moves only through advance_ms, so the half second can be checked to the millisecond.
    platform::fake_clock clock(100000, 0);
    widget* top = workspace_window();
    auto* tipped = new test_item("button", 7);
    tipped->set_tooltip("a tooltip text");
    tipped->set_size(40, 20);
    // The item sits close to the right and bottom edges, so a tooltip placed at the pointer would
    // run out of the workspace.
    tipped->set_position(960, 770);
    top->insert_item(tipped);
    auto* silent = new test_item("silent", 8);
    silent->set_size(40, 20);
    silent->set_position(100, 100);
    top->insert_item(silent);
    mouse_info& pointer = ui().get_mouse_info();
    pointer.action = mouse_hover_move;
    pointer.position = {970, 16 + 775};  // top containers are registered at y = 16

    ui().draw();  // builds the tooltip and starts the rest
    widget* tip = ui().get_tooltip_widget();
    ASSERT_NE(tip, nullptr);
    EXPECT_FALSE(tip->is_visible());
    // Exactly 500 ms is not yet enough. The tooltip needs more than that, and the one extra
    // millisecond below brings it up.
    clock.advance_ms(500);
    ui().draw();
    EXPECT_FALSE(tip->is_visible());
    clock.advance_ms(1);
    ui().draw();
    ASSERT_TRUE(tip->is_visible());
    // Item 0 of the tooltip is its text and item 1 its image. Both exist in either case, and
    // visibility tells which one is in use.
    const auto* text = static_cast<label*>(tip->get_item_at_index(0));
    EXPECT_EQ(text->get_label(), "a tooltip text");
    EXPECT_TRUE(text->is_visible());
    EXPECT_FALSE(tip->get_item_at_index(1)->is_visible());  // no image
    // Pushed left and up so that it stays in the workspace.
    EXPECT_EQ(tip->get_position(), (vec2i{1000 - tip->get_width(), 800 - tip->get_height()}));

    // A press ends the hover, and the next draw hides the tooltip without any time passing.
    pointer.action = mouse_press;
    ui().draw();
    EXPECT_FALSE(tip->is_visible());
}

TEST_F(velg_interface_draw_test, the_tooltip_is_as_large_as_every_line_of_a_sliders_tooltip) {
    platform::fake_clock clock(100000, 0);
    widget* top = workspace_window();
    auto* gain = new slider("gain", 7, 0.5, 0, 1);
    top->insert_item(gain);
    gain->set_position(100, 100);
    mouse_info& pointer = ui().get_mouse_info();
    pointer.action = mouse_hover_move;
    pointer.position = {110, 16 + 105};
    ui().draw();
    clock.advance_ms(501);
    ui().draw();
    widget* tip = ui().get_tooltip_widget();
    ASSERT_TRUE(tip->is_visible());
    const auto* text = static_cast<label*>(tip->get_item_at_index(0));
    ASSERT_EQ(text->get_label(), "gain\nvalue : 0.5\nmin : 0\nmax : 1");
    EXPECT_EQ(text->get_text_lines().size(), 4u);
    // The widest line has 11 bytes, so the width is 11 * 7 + 8 = 85, and four lines make a height
    // of 4 * 13 + 4 = 56. Measuring only the first line, "gain", would give a tooltip too small
    // for the rest.
    const vec2i shown{11 * char_width + 8, 4 * line_height + 4};  // "value : 0.5" is the widest
    EXPECT_EQ(text->get_size(), shown);
    EXPECT_EQ(tip->get_size(), shown);
}

TEST_F(velg_interface_draw_test, the_tooltip_shows_the_items_image_at_the_images_own_size) {
    platform::fake_clock clock(100000, 0);
    static int storage;
    auto* image = reinterpret_cast<gl::texture*>(&storage);  // never dereferenced by the fakes
    // The deleter does nothing because the address belongs to a static int, and deleting it as a
    // texture would be undefined.
    metrics_->set_texture_clone(std::shared_ptr<gl::texture>(image, [](gl::texture*) {}));
    metrics_->set_texture_size(image, {48, 24});
    auto* top = window("top", 1);
    ui().add_top_container(top);
    auto* pictured = new test_item("pictured", 7);
    pictured->set_ui_texture(image);
    pictured->set_size(40, 20);
    pictured->set_position(10, 30);
    top->insert_item(pictured);
    mouse_info& pointer = ui().get_mouse_info();
    pointer.action = mouse_hover_move;
    // The item covers y from 46 to 66 once the 16 of the container is added, so the pointer at 56
    // is over it.
    pointer.position = {20, 16 + 40};

    ui().draw();
    clock.advance_ms(501);
    ui().draw();
    widget* tip = ui().get_tooltip_widget();
    ASSERT_TRUE(tip->is_visible());
    const item* shown = tip->get_item_at_index(1);
    EXPECT_TRUE(shown->is_visible());
    // The size comes from the texture, not from the item, which is 40 by 20.
    EXPECT_EQ(shown->get_size(), (vec2i{48, 24}));
}

TEST_F(velg_interface_draw_test, an_item_without_tooltip_text_or_image_shows_no_tooltip) {
    platform::fake_clock clock(100000, 0);
    auto* top = window("top", 1);
    ui().add_top_container(top);
    mouse_info& pointer = ui().get_mouse_info();
    pointer.action = mouse_hover_move;
    pointer.position = {50, 50};
    ui().draw();
    // This is the same rest that brings up a tooltip in the tests above, so only the missing text
    // and image can keep it hidden here.
    clock.advance_ms(501);
    ui().draw();
    EXPECT_FALSE(ui().get_tooltip_widget()->is_visible());
}

TEST_F(velg_interface_draw_test, the_pass_leaves_the_gl_state_as_it_found_it_and_no_program_bound) {
    // The pass draws with blending on, so starting with it off, and with an unusual blend function
    // and colour, makes a missing restore visible.
    painter_->set_enabled(capability::depth_test, true);
    painter_->set_enabled(capability::blend, false);
    painter_->set_blend_function({1, 0});
    painter_->set_color({0.25f, 0.5f, 0.75f, 1.0f});
    // A brightness below 1 is what makes the pass lay its darkening over the workspace.
    ui().set_brightness(0.6f);
    ui().add_top_container(window("top", 1));
    painter_->calls.clear();
    ui().draw();

    EXPECT_TRUE(painter_->is_enabled(capability::depth_test));
    EXPECT_FALSE(painter_->is_enabled(capability::blend));
    EXPECT_EQ(painter_->get_blend_function(), (std::array<int, 2>{1, 0}));
    EXPECT_EQ(painter_->get_color(), (std::array<float, 4>{0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(ui().get_program_mode(), 0);
    // Every bind needs its unbind. A program left bound would affect whatever is drawn after the
    // pass.
    EXPECT_EQ(painter_->named("bind_program").size(), painter_->named("unbind_program").size());
    // Drawn with blending on, then the darkening over the whole workspace.
    const std::vector<painter_call> rects = painter_->named("fill_rect");
    ASSERT_FALSE(rects.empty());
    // The darkening has to be the last rectangle, since anything filled after it would stay at
    // full brightness.
    EXPECT_EQ(rects.back().numbers, (std::vector<float>{0, 0, 1000, 800}));
    const std::vector<painter_call> pushes = painter_->named("push_projection");
    EXPECT_EQ(pushes.size(), painter_->named("pop_projection").size());
}

TEST_F(velg_interface_draw_test, the_drag_icon_hangs_left_of_the_pointer) {
    ui().get_skin().set_texture(std::make_unique<fixed_image>(vec2i{20, 10}), 300, 1, 0);
    drag_data drag;
    drag.icon_skin_type = 300;
    ui().begin_drag(drag);
    ui().get_mouse_info().position = {300, 200};
    ui().draw();
    const std::vector<painter_call> images = painter_->named("draw_image");
    ASSERT_EQ(images.size(), 1u);
    // The icon's right edge keeps 4 pixels away from the pointer: x is 300 - 20 - 4 = 276, while y
    // is the pointer's own.
    EXPECT_EQ(images[0].numbers, (std::vector<float>{300 - 20 - 4, 200, 20, 10}));
}

// Draws as a list row does: a plain colour mode with its row colour, left behind.
class row_item : public test_item {
public:
    using test_item::test_item;

protected:
    // Nothing is restored here, so the dark colour and the plain mode stay in force for whatever
    // is drawn next.
    void on_draw(vec2i, float alpha) override {
        velg_interface::instance().apply_color({0.1, 0.1, 0.1, 1}, colour_mode::pure_colour, alpha, 1.0f, false);
    }
};

TEST_F(velg_interface_draw_test, the_drag_icon_is_drawn_in_the_passs_colour_whatever_the_last_item_left) {
    auto* top = window("rows", 1);
    top->set_title_bar_visible(false);
    ui().add_top_container(top);
    auto* row = new row_item("row", 7);
    row->set_size(80, 20);
    top->insert_item(row);
    ui().get_skin().set_texture(std::make_unique<fixed_image>(vec2i{16, 16}), 65, 1, 0);
    drag_data drag;
    drag.icon_skin_type = 65;
    ui().begin_drag(drag);
    painter_->calls.clear();
    ui().draw();

    const auto icon = std::find_if(painter_->calls.begin(), painter_->calls.end(),
                                   [](const painter_call& call) { return call.name == "draw_image"; });
    ASSERT_NE(icon, painter_->calls.end());
    // Walks back from the icon to the nearest call that fits, which is the state in force when the
    // icon was drawn. A reverse iterator made from the icon starts at the call before it. An empty
    // result means that no such call was found.
    const auto last_before = [&](const std::string& name, const std::function<bool(const painter_call&)>& which) {
        for (auto call = std::make_reverse_iterator(icon); call != painter_->calls.rend(); ++call)
            if (call->name == name && which(*call)) return call->numbers;
        return std::vector<float>{};
    };
    EXPECT_EQ(last_before("set_color", [](const painter_call&) { return true; }), (std::vector<float>{1, 1, 1, 1}));
    const std::vector<float> colorize =
        last_before("set_program_parameter", [](const painter_call& call) { return call.numbers[1] == 1; });
    // Guards the index below, as a search without a match returns an empty list.
    ASSERT_EQ(colorize.size(), 5u);
    EXPECT_EQ(colorize[2], 2.0f);  // the texture blended with the white base colour
}

TEST_F(velg_interface_draw_test, the_workspace_projection_carries_zoom_pan_and_scale) {
    ui().set_scale(2.0f);
    ui().set_zoom(1.5f);
    ui().set_pan(10, -20);
    ui().draw();
    const std::vector<painter_call> pushes = painter_->named("push_projection");
    ASSERT_EQ(pushes.size(), 1u);
    // The factor is scale times zoom, 2 * 1.5 = 3. The offsets 250 and 200 return unchanged in the
    // unzoomed projection below, so zoom does not move them, and the pan is added on top as 10 and
    // -20.
    EXPECT_EQ(pushes[0].numbers, (std::vector<float>{1000, 800, 3.0f, 250 + 10, 200 - 20}));
    // Deferred deletions are flushed once per frame.
    EXPECT_EQ(painter_->named("flush_deferred_deletions").size(), 1u);

    // A pop-up outside the workspace is drawn in the window's projection: no zoom, no pan.
    test_item owner("owner", 4);
    auto pop_up = std::make_unique<pop_up_widget>("menu", 6, &owner);
    pop_up->set_in_workspace(false);
    ui().set_active_popup(pop_up.get());
    painter_->calls.clear();
    ui().draw();
    // Keeps only the projection calls and the pop-up's debug group. Their order shows that the
    // workspace projection is popped before the window's is pushed, so the two never nest and no
    // zoom or pan leaks into the pop-up.
    const std::vector<std::string> order = [&] {
        std::vector<std::string> names;
        for (const painter_call& call : painter_->calls)
            if (call.name == "push_projection" || call.name == "pop_projection" || call.name == "push_debug_group menu")
                names.push_back(call.name);
        return names;
    }();
    EXPECT_EQ(order, (std::vector<std::string>{"push_projection", "pop_projection", "push_projection",
                                               "push_debug_group menu", "pop_projection"}));
    // The log was cleared before this frame, so index 1 is its second push. Only the scale of 2 is
    // left in the factor.
    EXPECT_EQ(painter_->named("push_projection")[1].numbers, (std::vector<float>{1000, 800, 2.0f, 250, 200}));
}

}  // namespace
}  // namespace kelm::velg::test
