// The pointer entries driven with the window's messages: capture by the pressed item, hover in
// and out, the wheel, navigation, containers dragged with snapping and resized, title-bar buttons,
// buttons and check boxes, and handlers that delete what the dispatch is walking.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kelm/gl/ui/velg/button.h"
#include "kelm/gl/ui/velg/check_box.h"
#include "kelm/gl/ui/velg/container.h"
#include "kelm/gl/ui/velg/contextual_menu.h"
#include "kelm/gl/ui/velg/event.h"
#include "kelm/gl/ui/velg/line.h"
#include "kelm/gl/ui/velg/menu_button.h"
#include "kelm/gl/ui/velg/slider.h"
#include "kelm/gl/ui/velg/slider_2d.h"
#include "kelm/gl/ui/velg/widget.h"
#include "velg_fixture.h"

namespace kelm::velg::test {
namespace {

// Records the actions it receives, with their local points.
class recording_item : public test_item {
public:
    using test_item::test_item;
    bool mouse_event(const mouse_info& info) override {
        actions.push_back(info.action);
        locals.push_back(info.local);
        return true;
    }
    void mouse_in(vec2i point) override {
        item::mouse_in(point);
        ++ins;
    }
    void mouse_out() override {
        item::mouse_out();
        ++outs;
    }
    std::vector<int> actions;
    std::vector<vec2i> locals;
    int ins = 0;
    int outs = 0;
};

// Runs a deed inside one of its handlers: what a real handler may do to the tree.
class deed_item : public test_item {
public:
    using test_item::test_item;
    bool mouse_event(const mouse_info&) override {
        if (on_event) on_event();
        return false;
    }
    void mouse_out() override {
        item::mouse_out();
        if (on_out) on_out();
    }
    std::function<void()> on_event;
    std::function<void()> on_out;
};

class velg_interface_mouse_test : public velg_test {
protected:
    void SetUp() override {
        velg_test::SetUp();
        ui().set_workspace_size(1920, 1080);
        ui().set_event_callback([this](event& e) { events.push_back(e.event_type); });
        ui().set_mouse_callback([this](mouse_data& record) { records.push_back(record); });
    }
    // A window with a title bar, registered, at (x, y); movable unless fixed.
    widget* window(const std::string& name, int id, vec2i at, vec2i size, bool fixed = false) {
        auto* made = new widget(name, id, true, true, fixed, {0, 0});
        made->set_size(size.x, size.y);
        ui().add_top_container(made);
        made->set_position(at.x, at.y);
        return made;
    }
    template <typename kind>
    kind* child(container* parent, kind* made, vec2i at) {
        made->set_size(40, 20);
        parent->insert_item(made);
        made->set_position(at.x, at.y);
        return made;
    }
    // A slider from 0 to 100, 200 pixels long, at (10, 40) in the window.
    slider* slider_in(container* parent, double start, int thickness) {
        auto* made = new slider("value", 10, start, 0, 100);
        parent->insert_item(made);
        made->set_size(200, thickness);
        made->set_position(10, 40);
        return made;
    }
    bool press(vec2i at, int button = mouse_button_left) { return ui().on_mouse(at.x, at.y, button, mouse_press); }
    bool move(vec2i at) { return ui().on_mouse(at.x, at.y, mouse_button_none, -1); }
    bool release(vec2i at, int button = mouse_button_left) {
        return ui().on_mouse(at.x, at.y, button, mouse_release);
    }
    void hover(vec2i at) { ui().on_mouse_hover(at.x, at.y); }
    // A press, moves through the points and a release at the last one.
    void drag(vec2i from, const std::vector<vec2i>& through) {
        press(from);
        for (vec2i at : through) move(at);
        release(through.back());
    }
    void hold_keys(bool control, bool alt, bool shift) { metrics_->set_modifier_keys({control, alt, shift}); }

    std::vector<int> events;
    std::vector<mouse_data> records;
};

TEST_F(velg_interface_mouse_test, the_pressed_item_keeps_the_sequence_and_a_second_button_is_ignored) {
    widget* top = window("top", 1, {100, 100}, {300, 200});
    auto* first = child(top, new recording_item("first", 10), {10, 40});
    auto* second = child(top, new recording_item("second", 11), {100, 40});

    press({115, 145});
    EXPECT_EQ(ui().get_focused_item(), first);
    move({205, 145});                               // over the second item now
    EXPECT_FALSE(press({205, 145}, mouse_button_right));  // another button mid-sequence
    EXPECT_FALSE(release({205, 145}, mouse_button_right));
    release({205, 145});

    EXPECT_EQ(first->actions, (std::vector<int>{mouse_press, mouse_drag_move, mouse_release}));
    EXPECT_EQ(first->locals.front(), (vec2i{5, 5}));
    EXPECT_EQ(first->locals.back(), (vec2i{95, 5}));  // relative to the pressed item, wherever it is
    EXPECT_TRUE(second->actions.empty());
}

TEST_F(velg_interface_mouse_test, hover_follows_the_pointer_and_skips_disabled_items) {
    widget* top = window("top", 1, {100, 100}, {300, 200});
    auto* first = child(top, new recording_item("first", 10), {10, 40});
    auto* second = child(top, new recording_item("second", 11), {100, 40});

    hover({115, 145});
    hover({116, 146});
    EXPECT_EQ(ui().get_hovered_item(), first);
    EXPECT_EQ(first->ins, 2);  // every hover update, not only the entry
    EXPECT_TRUE(first->is_hovered());

    second->set_enabled(false);
    hover({205, 145});
    EXPECT_EQ(first->outs, 1);
    EXPECT_FALSE(first->is_hovered());
    EXPECT_EQ(ui().get_hovered_item(), nullptr);
    EXPECT_EQ(second->ins, 0);
}

TEST_F(velg_interface_mouse_test, nothing_under_the_pointer_reaches_the_application) {
    window("top", 1, {100, 100}, {300, 200});
    press({1000, 900});
    release({1000, 900});
    ui().on_mouse(1000, 900, mouse_button_middle, mouse_wheel_forward);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].id, no_item_mouse_id);
    EXPECT_EQ(records[0].action, mouse_press);
    EXPECT_EQ(records[2].action, mouse_wheel_forward);
    EXPECT_EQ(records[2].x, 1000);
}

TEST_F(velg_interface_mouse_test, the_wheel_scrolls_the_container_under_the_pointer_by_its_visible_share) {
    widget* top = window("top", 1, {100, 100}, {300, 250});
    widget* other = window("other", 2, {600, 100}, {100, 100});
    for (int n = 0; n < 40; ++n) top->insert_item(new test_item("row", 100 + n));
    top->update_size();
    ASSERT_TRUE(top->is_v_scrolling());
    const double content = top->get_content_size().y;
    const double step = 0.3 * (1.0 - (content - 250) / content);
    slider* bar = top->get_vertical_scroll_slider();

    press({650, 150});  // the focus is elsewhere: the wheel still goes to what is under it
    release({650, 150});
    ASSERT_EQ(ui().get_focused_item(), other);
    EXPECT_FALSE(ui().on_mouse(200, 200, mouse_button_middle, mouse_wheel_forward));  // at the top end already
    EXPECT_TRUE(ui().on_mouse(200, 200, mouse_button_middle, mouse_wheel_backward));
    EXPECT_DOUBLE_EQ(bar->get_value(), step);
    EXPECT_LT(top->get_vertical_scroll_offset(), 0);
}

TEST_F(velg_interface_mouse_test, a_title_bar_drag_moves_the_window_and_snaps_within_the_distance) {
    struct snap_case {
        int gap;       // from the other window's left edge when the drag ends
        int expected;  // left edge after the drag
    };
    for (const snap_case c : {snap_case{9, 500}, snap_case{-9, 500}, snap_case{10, 510}}) {
        SCOPED_TRACE(c.gap);
        velg_interface::destroy_instance();
        SetUp();
        window("anchor", 2, {500, 100}, {200, 200});
        widget* dragged = window("dragged", 1, {100, 150}, {200, 200});  // overlaps it vertically
        const int dx = 500 + c.gap - 100;
        drag({150, 155}, {{150 + dx / 2, 155}, {150 + dx, 155}});
        EXPECT_EQ(dragged->get_position(), (vec2i{c.expected, 150}));
    }
}

TEST_F(velg_interface_mouse_test, the_workspace_edge_snaps_and_a_snap_distance_of_zero_turns_snapping_off) {
    widget* dragged = window("dragged", 1, {100, 400}, {200, 200});
    drag({150, 405}, {{56, 405}});  // left edge lands 6 pixels off the workspace edge
    EXPECT_EQ(dragged->get_position().x, 0);

    ui().set_snap_distance(0);
    drag({150, 405}, {{156, 405}});
    EXPECT_EQ(dragged->get_position().x, 6);
}

TEST_F(velg_interface_mouse_test, the_grip_resizes_and_shift_keeps_the_aspect_ratio) {
    widget* top = window("top", 1, {100, 100}, {200, 100});
    top->set_resizable(true);
    hold_keys(false, false, true);
    drag({298, 198}, {{338, 208}});
    EXPECT_EQ(top->get_size(), (vec2i{240, 120}));
    EXPECT_EQ(events.back(), event_kind::resized);
    EXPECT_EQ(top->get_position(), (vec2i{100, 100}));  // a grip press starts no drag
}

TEST_F(velg_interface_mouse_test, title_bar_buttons_act_on_the_release_over_them) {
    widget* top = window("top", 1, {100, 100}, {300, 200}, true);
    top->set_close_button(true, 12);
    top->set_minimize_allowed(true);
    const int right = 100 + top->get_title_bar_size().x;

    drag({right - 24, 105}, {{right - 24, 105}});  // the minimise button, second from the right
    EXPECT_TRUE(top->is_minimized());
    EXPECT_EQ(events.back(), event_kind::minimised);

    drag({150, 105}, {{right - 8, 105}});  // pressed elsewhere in the bar, released over close
    EXPECT_FALSE(top->is_visible());
    EXPECT_EQ(events.back(), event_kind::closed);
}

TEST_F(velg_interface_mouse_test, a_double_click_in_the_title_bar_minimises_and_restores) {
    widget* top = window("top", 1, {100, 100}, {300, 200}, true);
    top->set_minimize_allowed(true);
    press({150, 105});
    release({150, 105});
    ui().on_mouse(150, 105, mouse_button_left, mouse_double_click);
    release({150, 105});
    EXPECT_TRUE(top->is_minimized());
    ui().on_mouse(150, 105, mouse_button_left, mouse_double_click);
    release({150, 105});
    EXPECT_FALSE(top->is_minimized());
    EXPECT_EQ(events, (std::vector<int>{event_kind::minimised, event_kind::restored}));
}

TEST_F(velg_interface_mouse_test, a_button_clicks_on_a_release_over_it_and_a_check_box_flips) {
    widget* top = window("top", 1, {100, 100}, {300, 200});
    child(top, new button("go", 10), {10, 40});
    auto* box = child(top, new check_box("tick", 11, false), {100, 40});

    drag({115, 145}, {{300, 145}});  // released away from the button
    EXPECT_TRUE(events.empty());
    drag({115, 145}, {{300, 145}, {120, 150}});  // back over it
    EXPECT_EQ(events, (std::vector<int>{event_kind::action}));

    drag({205, 145}, {{206, 146}});
    EXPECT_TRUE(box->is_checked());
    EXPECT_EQ(events.back(), event_kind::value_changed);
}

TEST_F(velg_interface_mouse_test, a_right_click_opens_the_menu_whose_entry_then_runs_for_the_item) {
    widget* top = window("top", 1, {100, 100}, {300, 200});
    auto* target = child(top, new recording_item("target", 10), {10, 40});
    auto menu = std::make_shared<contextual_menu>("menu", 40, nullptr);
    auto* copy = new menu_button("Copy", 50);
    menu->get_entries_widget()->insert_item(copy);
    menu->update_size();
    target->set_contextual_menu(menu);

    press({115, 145}, mouse_button_right);
    release({118, 145}, mouse_button_right);  // 3 pixels: still a click
    ASSERT_EQ(ui().get_active_popup(), menu.get());
    EXPECT_TRUE(ui().is_menu_mode());
    EXPECT_EQ(menu->get_position(), (vec2i{118, 145}));
    EXPECT_EQ(events.back(), event_kind::contextual_menu_opened);

    const vec2i at = copy->get_absolute_position();
    hover({at.x + 3, at.y + 3});
    EXPECT_TRUE(copy->is_highlighted());
    event chosen;
    copy->set_callback([&chosen](event& e) { chosen = e; });
    press({at.x + 3, at.y + 3});
    release({at.x + 3, at.y + 3});
    EXPECT_EQ(chosen.event_type, event_kind::action);
    EXPECT_EQ(chosen.caller_id, 10);  // the item the menu was opened for
    EXPECT_FALSE(ui().is_menu_mode());
    EXPECT_EQ(ui().get_active_popup(), nullptr);

    press({115, 145}, mouse_button_right);
    release({119, 145}, mouse_button_right);  // 4 pixels: a drag, not a click
    EXPECT_EQ(ui().get_active_popup(), nullptr);
}

// The application hears of the menu's unconsumed press while the menu is still inside its
// handler: the record waits for the end of the entry, so deleting the menu's owner then is safe.
TEST_F(velg_interface_mouse_test, a_mouse_callback_that_deletes_the_reporting_menu_waits_for_its_handler) {
    widget* top = window("top", 1, {100, 100}, {300, 200});
    auto* target = child(top, new recording_item("target", 10), {10, 40});
    // Its own allocation: the menu's memory goes with its last owner.
    target->set_contextual_menu(std::shared_ptr<contextual_menu>(new contextual_menu("menu", 40, nullptr)));
    press({115, 145}, mouse_button_right);
    release({118, 145}, mouse_button_right);
    ASSERT_NE(ui().get_active_popup(), nullptr);
    ui().set_mouse_callback([this, top](mouse_data& record) {
        records.push_back(record);
        if (record.id == 40 && record.action == mouse_release) ui().remove_top_container(top, true);
    });
    const vec2i on_menu = ui().get_active_popup()->get_absolute_position();
    // The release runs the entry under the pointer after the container's part of the handler.
    press({on_menu.x + 2, on_menu.y + 2}, mouse_button_middle);
    release({on_menu.x + 2, on_menu.y + 2}, mouse_button_middle);
    EXPECT_TRUE(ui().get_top_containers().empty());
    EXPECT_EQ(ui().get_active_popup(), nullptr);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().id, 40);
}

TEST_F(velg_interface_mouse_test, right_clicks_close_to_the_press_only_leave_the_item_focused_without_menu) {
    widget* top = window("top", 1, {100, 100}, {300, 200});
    auto* target = child(top, new recording_item("target", 10), {10, 40});
    press({115, 145}, mouse_button_right);
    release({118, 145}, mouse_button_right);
    EXPECT_EQ(ui().get_focused_item(), target);
    EXPECT_EQ(ui().get_active_popup(), nullptr);  // an item without a menu opens nothing
    EXPECT_FALSE(ui().is_menu_mode());
}

TEST_F(velg_interface_mouse_test, wheel_zoom_steps_in_single_precision_and_snaps_back_to_one) {
    hold_keys(false, true, false);
    for (int n = 0; n < 5; ++n) ui().on_mouse(960, 540, mouse_button_middle, mouse_wheel_forward);
    EXPECT_FLOAT_EQ(ui().get_zoom(), 0.59999990f);  // the fifth step (0.4999999) is refused
    EXPECT_TRUE(ui().is_navigating());
    for (int n = 0; n < 4; ++n) ui().on_mouse(960, 540, mouse_button_middle, mouse_wheel_backward);
    EXPECT_EQ(ui().get_zoom(), 1.0f);
    EXPECT_FALSE(ui().is_navigating());
}

TEST_F(velg_interface_mouse_test, the_wheel_zoom_switch_decides_whether_alt_and_the_wheel_zoom) {
    widget* top = window("top", 1, {100, 100}, {300, 200});
    auto* target = child(top, new recording_item("target", 10), {10, 40});
    for (const bool zooms : {true, false}) {
        SCOPED_TRACE(zooms);
        ui().set_zoom(1.0f);
        ui().wheel_zoom_enabled_ = zooms;
        target->actions.clear();
        records.clear();
        hold_keys(false, true, false);
        EXPECT_EQ(ui().on_mouse(1500, 900, mouse_button_middle, mouse_wheel_forward), zooms);
        EXPECT_EQ(ui().get_zoom(), zooms ? 0.9f : 1.0f);
        // Switched off, the step is an ordinary wheel step over empty workspace.
        EXPECT_EQ(records.size(), zooms ? 0u : 1u);
        hold_keys(false, false, false);
        const vec2i on_target = ui().workspace_to_window({115, 145});
        press(on_target);
        release(on_target);
        // A zoom step away from 1 leaves navigation to take the next press sequence.
        EXPECT_EQ(target->actions.empty(), zooms);
        EXPECT_EQ(ui().is_navigating(), false);
    }
}

TEST_F(velg_interface_mouse_test, an_alt_middle_drag_zooms_a_unit_per_200_pixels) {
    hold_keys(false, true, false);
    EXPECT_TRUE(ui().on_mouse(500, 300, mouse_button_middle, mouse_press));
    ui().on_mouse(500, 400, mouse_button_none, -1);
    ui().on_mouse(500, 500, mouse_button_middle, mouse_release);
    EXPECT_FLOAT_EQ(ui().get_zoom(), 2.0f);
    EXPECT_FALSE(ui().is_navigating());
}

TEST_F(velg_interface_mouse_test, a_slider_drag_hides_the_pointer_and_measures_each_step_from_the_press) {
    widget* top = window("top", 1, {100, 100}, {300, 200});
    slider* value = slider_in(top, 20, 20);
    value->set_undoable(true);
    std::vector<event> sent;
    value->set_callback([&sent](event& e) { sent.push_back(e); });

    press({160, 150});  // 50 pixels into the track
    EXPECT_TRUE(metrics_->is_cursor_hidden());
    move({170, 150});  // +10 pixels: +5
    move({166, 150});  // the pointer was put back to the press point: +6 pixels, +3
    hold_keys(false, false, true);
    move({200, 150});  // with shift a tenth: +2
    hold_keys(false, false, false);
    release({160, 150});

    EXPECT_DOUBLE_EQ(value->get_value(), 30.0);
    EXPECT_FALSE(metrics_->is_cursor_hidden());
    const std::vector<vec2i>& moves = metrics_->get_pointer_moves();
    ASSERT_EQ(moves.size(), 4u);
    EXPECT_EQ(moves[0], (vec2i{160, 150}));
    EXPECT_EQ(moves[3], (vec2i{110 + 60, 150}));  // shown again where the knob now is
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_TRUE(sent[0].b_value);  // the first event of the drag
    EXPECT_FALSE(sent[1].b_value);
    EXPECT_TRUE(sent[3].need_remote_update);  // the release's is the final one
    ASSERT_TRUE(sent[3].undo_event && sent[3].redo_event);
    EXPECT_DOUBLE_EQ(sent[3].undo_event->d_value, 20.0);
    EXPECT_DOUBLE_EQ(sent[3].redo_event->d_value, 30.0);
}

TEST_F(velg_interface_mouse_test, a_two_axis_slider_drags_up_and_right_and_along_the_diagonal_with_ctrl) {
    widget* top = window("top", 1, {100, 100}, {300, 200});
    auto* pad = child(top, new slider_2d("pad", 10, {50, 50}, {0, 0}, {100, 100}), {10, 40});
    pad->set_size(100, 100);
    pad->set_undoable(true);
    std::vector<event> sent;
    pad->set_callback([&sent](event& e) { sent.push_back(e); });

    press({160, 190});
    EXPECT_TRUE(metrics_->is_cursor_hidden());
    move({170, 170});  // 10 right, 20 up
    EXPECT_EQ(pad->get_value(), (value_pair{60, 70}));
    hold_keys(true, false, false);
    move({200, 180});  // the larger step, 40, cut to what y has left: 30
    EXPECT_EQ(pad->get_value(), (value_pair{90, 100}));
    hold_keys(false, false, false);
    release({160, 190});
    EXPECT_FALSE(metrics_->is_cursor_hidden());
    EXPECT_EQ(metrics_->get_pointer_moves(), (std::vector<vec2i>{{160, 190}, {160, 190}}));
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_TRUE(sent[0].b_value);
    ASSERT_TRUE(sent[2].undo_event);
    EXPECT_EQ(sent[2].undo_event->a_data, 50.0);
    EXPECT_EQ(sent[2].b_data, 100.0);
}

TEST_F(velg_interface_mouse_test, a_scroll_bar_press_steps_by_its_parts_and_the_wheel_by_a_twentieth) {
    widget* top = window("top", 1, {100, 100}, {300, 200});
    slider* bar = slider_in(top, 50, 16);
    bar->set_skin_type(6);
    bar->set_wheel_changes_value(true);

    press({112, 145});  // the first arrow
    EXPECT_EQ(bar->get_pressed_part(), 1);
    release({112, 145});
    EXPECT_DOUBLE_EQ(bar->get_value(), 45.0);
    EXPECT_EQ(bar->get_pressed_part(), 0);
    ui().on_mouse(200, 145, mouse_button_middle, mouse_wheel_forward);
    EXPECT_DOUBLE_EQ(bar->get_value(), 50.0);
}

TEST_F(velg_interface_mouse_test, a_manipulable_line_sends_each_step_of_its_drag_across_its_direction) {
    widget* top = window("top", 1, {100, 100}, {300, 200});
    auto* divider = child(top, new line(4, 100, 1.0f, true, 10), {100, 40});
    divider->set_size(4, 100);
    divider->set_manipulable(true);
    std::vector<event> sent;
    divider->set_callback([&sent](event& e) { sent.push_back(e); });
    drag({201, 160}, {{203, 170}, {206, 150}});  // 5 pixels right in two moves, the release on the last
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].event_type, event_kind::line_dragged);
    EXPECT_EQ(sent[0].a_data + sent[1].a_data + sent[2].a_data, 5.0);
    EXPECT_EQ(sent[2].a_data, 0.0);  // the release where the last move was
    EXPECT_EQ(sent[1].b_data, 0.0);

    sent.clear();
    divider->set_manipulable(false);
    drag({201, 160}, {{206, 160}});
    EXPECT_TRUE(sent.empty());
}

TEST_F(velg_interface_mouse_test, a_drag_under_way_takes_the_sequence_and_drops_on_the_release) {
    widget* top = window("top", 1, {100, 100}, {300, 200});
    auto* source = child(top, new recording_item("source", 10), {10, 40});
    auto* target = child(top, new recording_item("target", 11), {100, 40});
    target->set_accept_drop(true);
    target->set_accepted_drag_types({5});
    press({115, 145});
    drag_data payload;
    payload.type_id = 5;
    ASSERT_TRUE(ui().begin_drag(payload));
    move({205, 145});
    EXPECT_EQ(ui().get_drop_target(), target);
    release({205, 145});
    EXPECT_FALSE(ui().is_drag_active());
    EXPECT_EQ(source->actions, (std::vector<int>{mouse_press}));  // nothing more once the drag began
    EXPECT_TRUE(target->actions.empty());
    EXPECT_EQ(events, (std::vector<int>{event_kind::drop}));
}

TEST_F(velg_interface_mouse_test, a_handler_that_deletes_its_own_window_ends_the_walk) {
    widget* top = window("top", 1, {100, 100}, {300, 200});
    auto* doomed = child(top, new deed_item("doomed", 10), {10, 40});
    doomed->on_event = [this, top] { ui().remove_top_container(top, true); };
    EXPECT_FALSE(press({115, 145}));
    EXPECT_TRUE(ui().get_top_containers().empty());
    EXPECT_EQ(ui().get_focused_item(), nullptr);
    release({115, 145});  // the sequence goes on with nothing focused
    EXPECT_EQ(records.back().id, no_item_mouse_id);
}

TEST_F(velg_interface_mouse_test, a_mouse_callback_that_replaces_itself_finishes_its_own_call) {
    std::vector<int> seen;
    const std::vector<int> kept(64, 7);  // heap memory in the closure, read after the swap
    ui().set_mouse_callback([this, &seen, kept](mouse_data&) {
        ui().set_mouse_callback([&seen](mouse_data&) { seen.push_back(2); });
        seen.push_back(kept.back());
    });
    ui().on_mouse(1500, 900, mouse_button_left, mouse_press);
    ui().on_mouse(1500, 900, mouse_button_left, mouse_release);
    EXPECT_EQ(seen, (std::vector<int>{7, 2}));
}

TEST_F(velg_interface_mouse_test, a_mouse_out_that_deletes_the_next_hovered_window_is_survived) {
    widget* left = window("left", 1, {100, 100}, {300, 200});
    widget* right = window("right", 2, {600, 100}, {300, 200});
    auto* leaving = child(left, new deed_item("leaving", 10), {10, 40});
    auto* entered = child(right, new recording_item("entered", 11), {10, 40});
    leaving->on_out = [this, right] { ui().remove_top_container(right, true); };
    hover({115, 145});
    hover({615, 145});  // over `entered`, whose window the mouse_out deletes
    EXPECT_EQ(ui().get_hovered_item(), nullptr);
    (void)entered;
}

}  // namespace
}  // namespace kelm::velg::test
