// The value widgets' values: value texts and tooltips, setting and clamping, events from outside,
// the scroll-bar geometry (with the visible ratio of a content that fits), the range selector's
// centring and zoom, the time bar's scale (none without width or frames) and its drag, and the
// time-code slider's drag.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "kelm/gl/ui/velg/pan_zoom_slider.h"
#include "kelm/gl/ui/velg/slider.h"
#include "kelm/gl/ui/velg/slider_2d.h"
#include "kelm/gl/ui/velg/slider_ltc.h"
#include "kelm/gl/ui/velg/time_bar_widget.h"
#include "kelm/gl/ui/velg/widget.h"
#include "tests/kelm/gl/ui/velg/velg_fixture.h"

namespace kelm::velg::test {
namespace {

// Stands for an open end of a range; the two-axis tooltip test checks how such an end is written.
constexpr double inf = std::numeric_limits<double>::infinity();

// Keeps every event the interface reports and leaves the sorting to sent(). Tests that need no
// pointer build their widgets as plain local objects, while the others place them in a window.
class slider_values_test : public velg_test {
protected:
    void SetUp() override {
        velg_test::SetUp();
        ui().set_workspace_size(1920, 1080);
        ui().set_event_callback([this](event& e) { events.push_back(e); });
    }
    // The window lies at the origin, so a child at (20, 20) is hit at 20 plus the offset inside
    // it; the pointer sums in the tests below are written that way.
    widget* window(vec2i size) {
        auto* made = new widget("top", 1, true, false, true, {0, 0});
        made->set_size(size.x, size.y);
        ui().add_top_container(made);
        made->set_position(0, 0);
        return made;
    }
    template <typename kind>
    kind* placed(widget* parent, kind* made, vec2i at, vec2i size) {
        parent->insert_item(made);
        made->set_size(size.x, size.y);
        made->set_position(at.x, at.y);
        return made;
    }
    // Takes the action before the button, the reverse of on_mouse, so that the button can default
    // to the left one. The wheel tests pass the middle button.
    bool mouse(vec2i at, int action, int button = mouse_button_left) {
        return ui().on_mouse(at.x, at.y, button, action);
    }
    // The value events the application received since the last call.
    std::vector<event> sent() {
        // Queued events must be delivered before the list is taken. The exchange empties the list,
        // and the events it returns live until the loop ends.
        ui().process_events();
        std::vector<event> found;
        for (const event& e : std::exchange(events, {}))
            if (e.event_type == event_kind::value_changed || e.event_type == event_kind::pan_zoom_double_click)
                found.push_back(e);
        return found;
    }
    std::vector<event> events;
};

TEST_F(slider_values_test, the_value_text_follows_precision_and_display_label_and_never_shows_minus_zero) {
    struct text_case {
        const char* label;
        double value;
        int precision;
        const char* expected;
    };
    // The sign is dropped only when the rounded text is zero: -0.3 without decimals gives 0 and
    // -0.004 with two gives 0.00, but -0.6 rounds to -1 and keeps its minus. A label goes in front
    // with a colon and a blank.
    const text_case cases[] = {
        {"", 0.123, 2, "0.12"},   {"", -0.3, 0, "0"},           {"Gain", -0.3, 0, "Gain: 0"},
        {"", -0.004, 2, "0.00"}, {"Gain", 2.5, 1, "Gain: 2.5"}, {"", -0.6, 0, "-1"},
        // A loaded precision far past what a double holds stops at 30 decimals.
        {"", 0.5, 1 << 30, "0.500000000000000000000000000000"},
    };
    for (const text_case& c : cases) {
        slider bar(c.label, 1, c.value, -10, 10);
        bar.set_precision(c.precision);
        EXPECT_EQ(bar.get_value_text(), c.expected) << c.label << " " << c.value;
    }
    slider renamed("", 1, 1, 0, 2);
    // The text must be rebuilt when the label changes, with no new value set. Two decimals are the
    // default precision.
    renamed.set_label("Level");
    EXPECT_EQ(renamed.get_value_text(), "Level: 1.00");
}

TEST_F(slider_values_test, set_value_clamps_only_when_asked_and_rebuilds_the_text) {
    slider bar("", 1, 0.5, 0, 1);
    // With false as the second argument the value is held to the range, here 0 to 1; left out, the
    // value is stored as given. The text is rebuilt either way.
    bar.set_value(3, false);
    EXPECT_EQ(bar.get_value(), 1.0);
    EXPECT_EQ(bar.get_value_text(), "1.00");
    bar.set_value(-2, false);
    EXPECT_EQ(bar.get_value(), 0.0);
    bar.set_value(3);  // code may store any value
    EXPECT_EQ(bar.get_value(), 3.0);
    EXPECT_EQ(bar.get_value_text(), "3.00");
}

TEST_F(slider_values_test, tooltips_list_value_and_range_and_scroll_bars_have_none) {
    slider bar("Gain", 1, 0.5, 0, 1);
    bar.set_tooltip("Output gain");
    EXPECT_EQ(bar.get_tooltip(), "Gain\nvalue : 0.5\nmin : 0\nmax : 1\nOutput gain");
    // The scroll-bar skin silences the whole tooltip, including the label and the text that was
    // set.
    bar.set_skin_type(skin_scroll_bar);
    EXPECT_EQ(bar.get_tooltip(), "");

    // One third is cut to eight digits, and an infinite end of either range is written as 0, so
    // the minimum reads 0 0 and the maximum 1 0.
    slider_2d pad("Pad", 1, {1.0 / 3, 2}, {-inf, 0}, {1, inf});
    EXPECT_EQ(pad.get_tooltip(), "Pad\nvalue : 0.33333333 2\nmin : 0 0\nmax : 1 0");
    EXPECT_EQ(pad.get_label_text(), "Pad : ");
    slider_2d bare("", 1, {std::nan(""), 0.5}, {0, 0}, {1, 1});
    EXPECT_EQ(bare.get_label_text(), "");
    EXPECT_EQ(bare.get_value_text(), "0.00 0.50");  // one blank between; NaN shown as 0
}

TEST_F(slider_values_test, events_addressed_to_the_value_widgets_set_their_values_as_they_come) {
    slider bar("", 5, 0.5, 0, 1);
    // This one event is reused for all the widgets below with its type left as slider, so they
    // have to accept it by its id and kind.
    event e(type_id::slider, 5, 7.0);
    e.event_type = event_kind::value_changed;
    bar.process_event(e);
    EXPECT_EQ(bar.get_value(), 7.0);  // not clamped
    EXPECT_EQ(bar.get_value_text(), "7.00");
    // A different id is enough to have the event ignored, so the 7 set before must survive.
    e.id = 6;
    e.d_value = 0.25;
    bar.process_event(e);  // someone else's
    EXPECT_EQ(bar.get_value(), 7.0);

    slider_2d pad("", 5, {0, 0}, {0, 0}, {1, 1});
    e.id = 5;
    e.a_data = 0.25;
    // The 4 lies above the pad's maximum of 1 and is stored all the same, as with the plain
    // slider.
    e.b_data = 4;
    pad.process_event(e);
    EXPECT_EQ(pad.get_value(), (value_pair{0.25, 4}));

    slider_ltc timecode("", 5, 0, 0, 100);
    // 45 frames are one second of 30 and 15 more, hence 00:00:01:15.
    e.d_value = 45;
    timecode.process_event(e);
    EXPECT_EQ(timecode.get_value(), 45.0);
    EXPECT_EQ(timecode.get_value_text(), "00:00:01:15");  // frames at 30 per second

    time_bar_widget bar_of_time(5);
    e.d_value = 90;
    bar_of_time.process_event(e);
    EXPECT_EQ(bar_of_time.get_current_time().to_frames(), 90);
    EXPECT_EQ(bar_of_time.get_current_time().get_time_frame(), 0);  // the default rate
}

TEST_F(slider_values_test, value_events_carry_the_remote_flag_of_their_caller) {
    slider bar("", 5, 0.5, 0, 1);
    // The first argument becomes need_remote_update. The two calls use opposite flags, so mixing
    // the arguments up would show in the first event, and both events must arrive in the order
    // they were sent.
    bar.send_value_event(true, false);
    bar.send_value_event(false, true);
    const std::vector<event> got = sent();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(got[0].need_remote_update);
    EXPECT_FALSE(got[0].b_value);
    EXPECT_FALSE(got[1].need_remote_update);
    EXPECT_EQ(got[1].event_type, event_kind::value_changed);
    EXPECT_EQ(got[1].type, type_id::slider);
    EXPECT_EQ(got[1].d_value, 0.5);
}

TEST_F(slider_values_test, scroll_bar_zones_by_the_drawn_parts) {
    // 100 long, 12 thick, no container: ratio 0.2. Arrows 17 long, track 66, knob 13 long.
    slider bar("", invalid_id, 0, 0, 1);
    bar.set_skin_type(skin_scroll_bar);
    bar.set_size(100, 12);
    struct zone_case {
        double value;
        vec2i at;
        int zone;
    };
    // Zone 1 is the first arrow, 3 the last, 4 the track before the knob and 5 the track after it.
    // Zone 2 is the knob, and also the answer on outer edges such as x 0 or y 0. The knob is 66 *
    // 0.2 = 13.2, so 13 pixels. At value 1 it has moved 66 - 13 = 53 and starts near 17 + 53 = 70:
    // x 68 still answers 4, x 69 already 2.
    const zone_case cases[] = {
        {0, {5, 6}, 1},   {0, {0, 6}, 2},  {0, {16, 6}, 1}, {0, {17, 6}, 2},  {0, {20, 6}, 2},
        {0, {31, 6}, 5},  {0, {82, 6}, 5}, {0, {84, 6}, 3}, {0, {99, 6}, 3},  {0, {50, 0}, 2},
        {0, {5, 12}, 2},  {1, {20, 6}, 4}, {1, {68, 6}, 4}, {1, {69, 6}, 2},  {1, {72, 6}, 2},
        {0.5, {40, 6}, 4}, {0.5, {50, 6}, 2},
    };
    for (const zone_case& c : cases) {
        bar.set_value(c.value);
        EXPECT_EQ(bar.get_scroll_zone(c.at), c.zone) << c.value << " at " << c.at.x << "," << c.at.y;
    }
    slider plain("", invalid_id, 0, 0, 1);
    EXPECT_EQ(plain.get_scroll_zone({5, 6}), 0);  // only scroll bars have zones
}

TEST_F(slider_values_test, a_vertical_scroll_bar_measures_its_zones_down_its_length) {
    slider bar("", invalid_id, 0, 0, 1);
    bar.set_vertical(true);
    bar.set_skin_type(skin_scroll_bar);
    bar.set_size(12, 100);
    // The sizes are those of the horizontal bar turned round, so y now decides. At value 0 the
    // knob sits at the top, which puts y 50 on the track after it.
    EXPECT_EQ(bar.get_scroll_zone({6, 5}), 1);
    EXPECT_EQ(bar.get_scroll_zone({6, 95}), 3);
    EXPECT_EQ(bar.get_scroll_zone({6, 50}), 5);
}

TEST_F(slider_values_test, the_visible_ratio_is_one_when_the_content_fits_or_is_empty) {
    widget* top = window({200, 100});
    top->set_scroll_policy(scroll_always, scroll_always);  // bars shown whatever the content
    // The layout has to run before the bars are asked for, since it decides whether they are shown
    // and how much is visible.
    top->update_size();
    slider* vertical = top->get_vertical_scroll_slider();
    ASSERT_NE(vertical, nullptr);
    ASSERT_TRUE(top->is_v_scrolling());
    EXPECT_EQ(vertical->get_visible_ratio(), 1.0);

    // Dragging that bar's knob would divide by the hidden share, which is 0: nothing to scroll.
    const vec2i at = vertical->get_absolute_position();
    // With a ratio of 1 the knob fills the track, so the middle of the bar is certain to hit it.
    const vec2i knob{at.x + vertical->get_width() / 2, at.y + vertical->get_height() / 2};
    mouse(knob, mouse_press);
    mouse({knob.x, knob.y + 10}, mouse_drag_move);
    mouse({knob.x, knob.y + 10}, mouse_release);
    EXPECT_EQ(vertical->get_value(), 0.0);
    EXPECT_EQ(top->get_vertical_scroll_offset(), 0);

    widget* tall = window({200, 100});
    tall->set_scroll_policy(scroll_never, scroll_when_needed);
    placed(tall, new test_item("content", 3), {0, 0}, {50, 400});
    tall->update_size();
    ASSERT_TRUE(tall->is_v_scrolling());
    const double ratio = tall->get_vertical_scroll_slider()->get_visible_ratio();
    // Only bounds are checked, as the exact share depends on the layout; 100 of 400 would be 0.25.
    EXPECT_GT(ratio, 0.0);
    EXPECT_LT(ratio, 0.3);  // about 100 of 400 in view
}

TEST_F(slider_values_test, a_horizontal_knob_drag_moves_over_the_hidden_share_of_the_width) {
    widget* wide = window({200, 100});
    wide->set_scroll_policy(scroll_when_needed, scroll_never);
    placed(wide, new test_item("content", 3), {0, 0}, {800, 50});
    wide->update_size();
    ASSERT_TRUE(wide->is_h_scrolling());
    slider* bar = wide->get_horizontal_scroll_slider();
    // The part of the content that is out of view. With 800 in a window of 200 it is around three
    // quarters, so the check for more than a half confirms that there is something to scroll.
    const double share = wide->get_h_scroll_ratio();
    ASSERT_GT(share, 0.5);

    // The knob: the first knob pixel past the left arrow.
    const int middle = bar->get_height() / 2;
    // Two passes are needed because edge pixels answer 2 just like the knob. The first loop walks
    // into the arrow, zone 1, and the second walks on from there to the first 2, which is then
    // really the knob.
    int knob = 1;
    while (knob < bar->get_width() && bar->get_scroll_zone({knob, middle}) != 1) ++knob;
    while (knob < bar->get_width() && bar->get_scroll_zone({knob, middle}) != 2) ++knob;
    ASSERT_LT(knob, bar->get_width());
    const vec2i origin = bar->get_absolute_position();
    // Pressing one pixel inside the knob keeps clear of its border.
    const vec2i at{origin.x + knob + 1, origin.y + middle};
    mouse(at, mouse_press);
    mouse({at.x + 10, at.y}, mouse_drag_move);
    mouse({at.x + 10, at.y}, mouse_release);
    // The value goes from 0 to 1 over the bar's width times the hidden share. For a width of 200
    // and a share of 0.75, for instance, 10 pixels would give 10 / 150, about 0.067.
    EXPECT_NEAR(bar->get_value(), 10.0 / (bar->get_width() * share), 1e-9);
}

TEST_F(slider_values_test, the_range_selector_takes_its_window_from_events_and_centres_on_markers) {
    pan_zoom_slider range(5, 0.4, 0.6, 0, 1);
    event e(type_id::pan_zoom_slider, 5);
    e.event_type = event_kind::value_changed;
    e.a_data = -1;
    e.b_data = 0.5;
    range.process_event(e);
    EXPECT_EQ(range.get_low_value(), 0.0);  // raised to the minimum
    EXPECT_EQ(range.get_high_value(), 0.5);

    e.event_type = event_kind::pan_zoom_double_click;
    range.process_event(e);  // no marker 0: nothing
    EXPECT_EQ(range.get_low_value(), 0.0);
    range.set_marker(0, {0.6, 0.6, true, {1, 0, 0, 1}});
    range.process_event(e);  // 0.6 at a fifth of the window 0.5 wide
    // The window keeps its width of 0.5 and a fifth of that, 0.1, goes before the marker: 0.6 -
    // 0.1 = 0.5, and the high end follows at 1.0.
    EXPECT_DOUBLE_EQ(range.get_low_value(), 0.5);
    EXPECT_DOUBLE_EQ(range.get_high_value(), 1.0);

    struct centre_case {
        double key_at;
        double low, high;
    };
    // The window is 0.2 wide and the marker should come to its middle. At 0.05 that would begin at
    // -0.05, and at 0.99 it would end at 1.09, so the window is shifted back inside the range with
    // its width unchanged.
    const centre_case cases[] = {{0.5, 0.4, 0.6}, {0.05, 0.0, 0.2}, {0.99, 0.8, 1.0}};
    for (const centre_case& c : cases) {
        pan_zoom_slider shifted(5, 0.3, 0.5, 0, 1);
        shifted.set_marker(7, {c.key_at, c.key_at, true, {}});
        shifted.center_on_key(7, 0.5);
        EXPECT_NEAR(shifted.get_low_value(), c.low, 1e-12) << c.key_at;
        EXPECT_NEAR(shifted.get_high_value(), c.high, 1e-12) << c.key_at;
    }
}

TEST_F(slider_values_test, the_range_selector_wheel_zooms_about_the_pointer_within_the_range) {
    widget* top = window({400, 200});
    // 112 wide with knobs of 6: the track is 100 pixels, the pointer at 56 stands for 0.5.
    auto* range = placed(top, new pan_zoom_slider(5, 0.4, 0.6, 0, 1), {20, 20}, {112, 10});
    mouse({20 + 56, 25}, mouse_wheel_forward, mouse_button_middle);
    // Zooming in takes 0.025 from each side, an eighth of the width 0.2. With the pointer at the
    // window's middle both ends move by the same amount.
    EXPECT_NEAR(range->get_low_value(), 0.425, 1e-12);
    EXPECT_NEAR(range->get_high_value(), 0.575, 1e-12);
    mouse({20 + 56, 25}, mouse_wheel_backward, mouse_button_middle);  // 0.15 / 5 = 0.03 each side
    EXPECT_NEAR(range->get_low_value(), 0.395, 1e-12);
    EXPECT_NEAR(range->get_high_value(), 0.605, 1e-12);
    mouse({20 + 106, 25}, mouse_wheel_backward, mouse_button_middle);  // towards the end: kept inside
    EXPECT_LE(range->get_high_value(), 1.0);
    // Zooming out adds a fifth of the current 0.21 on each side, 0.042. The pointer at 106 stands
    // for 1.0 and pulls the window to the end, where it must be shifted and not cut: the full
    // width of 0.294 has to remain.
    EXPECT_NEAR(range->get_high_value() - range->get_low_value(), 0.21 + 2 * 0.042, 1e-12);
    const std::vector<event> got = sent();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_TRUE(got[0].need_remote_update);
    EXPECT_NEAR(got[2].b_data, range->get_high_value(), 1e-12);
}

TEST_F(slider_values_test, the_range_selector_knobs_drag_and_never_cross) {
    widget* top = window({400, 200});
    auto* range = placed(top, new pan_zoom_slider(5, 0.4, 0.6, 0, 1), {20, 20}, {112, 10});
    // The low knob lies left of x(0.4) = 46.
    mouse({20 + 44, 25}, mouse_press);
    EXPECT_TRUE(metrics_->is_cursor_hidden());
    // The pointer is 10 pixels from the press point at 44, on a track of 100 pixels for a range of
    // 1.
    mouse({20 + 54, 25}, mouse_drag_move);  // +10 pixels: +0.1
    EXPECT_NEAR(range->get_low_value(), 0.5, 1e-12);
    mouse({20 + 84, 25}, mouse_drag_move);  // +0.4 would pass the high end
    // The low end would land at 0.8, so it stops a tiny step of 0.000005 below the high end. The
    // window therefore never becomes empty or reversed, and the high end does not give way.
    EXPECT_NEAR(range->get_low_value(), 0.6 - 0.000005, 1e-12);
    mouse({20 + 84, 25}, mouse_release);
    EXPECT_FALSE(metrics_->is_cursor_hidden());
    EXPECT_EQ(range->get_high_value(), 0.6);
    const std::vector<event> got = sent();
    ASSERT_FALSE(got.empty());
    // Moves during the drag are announced for local use only; the release sends the final state
    // with the remote flag set.
    EXPECT_TRUE(got.back().need_remote_update);
    EXPECT_FALSE(got.front().need_remote_update);
}

TEST_F(slider_values_test, a_range_selector_double_click_centres_on_the_nearest_marker) {
    widget* top = window({400, 200});
    auto* range = placed(top, new pan_zoom_slider(5, 0.0, 0.2, 0, 1), {20, 20}, {112, 10});
    range->set_marker(3, {0.9, 0.9, true, {}});
    range->set_marker(4, {0.75, 0.8, true, {}});
    mouse({20 + 86, 25}, mouse_press);
    mouse({20 + 86, 25}, mouse_release);
    mouse({20 + 86, 25}, mouse_double_click);  // x 86 is nearest to 0.75 (81) than to 0.9 (96)
    // The window is 0.2 wide, so a fifth is 0.04: 0.75 - 0.04 = 0.71, and the high end lies 0.2
    // further on. The marker's first value is the one centred on, not its second, 0.8.
    EXPECT_NEAR(range->get_low_value(), 0.71, 1e-12);  // 0.75 at a fifth of the window
    EXPECT_NEAR(range->get_high_value(), 0.91, 1e-12);
    bool centred = false;
    // The centring has an event kind of its own, which may stand among ordinary value events, so
    // the whole list is searched.
    for (const event& e : sent()) centred |= e.event_type == event_kind::pan_zoom_double_click;
    EXPECT_TRUE(centred);
}

TEST_F(slider_values_test, a_range_selector_without_a_track_between_its_knobs_moves_nothing) {
    widget* top = window({400, 200});
    // Two knobs of 6 use up the whole width of 12. Turning pixels into values would divide by a
    // track of 0, so the drag must leave the window alone and the numbers must stay finite.
    auto* range = placed(top, new pan_zoom_slider(5, 0.4, 0.6, 0, 1), {20, 20}, {12, 10});  // two knobs, no track
    mouse({26, 25}, mouse_press);
    mouse({36, 25}, mouse_drag_move);
    mouse({36, 25}, mouse_release);
    mouse({26, 25}, mouse_wheel_forward, mouse_button_middle);
    EXPECT_TRUE(std::isfinite(range->get_low_value()) && std::isfinite(range->get_high_value()));
    EXPECT_NEAR(range->get_low_value(), 0.425, 1e-12);  // the wheel still zooms, without centring
    EXPECT_NEAR(range->get_high_value(), 0.575, 1e-12);
}

TEST_F(slider_values_test, the_ruler_step_snaps_to_readable_timecodes) {
    struct step_case {
        int width;
        int64_t max_frames;
        int64_t frames;
        double pixels;
    };
    // At this width the step starts as a fifth of the length and is then snapped: 1000 / 5 = 200
    // frames become 180. The pixels follow from the snapped step, 180 / 1000 * 800 = 144, so the
    // marks stay true to the scale.
    const step_case cases[] = {
        {800, 3000, 600, 160},         // 20 seconds stay 20
        {800, 108000, 18000, 800.0 / 6},  // twelve minutes snap to 10
        {800, 10, 4, 320},             // two frames are raised to 4
        {800, 1000, 180, 144},         // 200 frames: 6 s 20 f, snapped to 6 seconds
    };
    for (const step_case& c : cases) {
        time_bar_widget bar(1);
        bar.set_size(c.width, 30);
        kelm::time frames;
        frames.set_frames(c.max_frames);
        bar.set_max_time_frame(frames);
        const std::optional<ruler_step> step = bar.get_ruler_step();
        ASSERT_TRUE(step.has_value());
        EXPECT_EQ(step->frames, c.frames) << c.max_frames;
        EXPECT_DOUBLE_EQ(step->pixels, c.pixels) << c.max_frames;
    }
}

TEST_F(slider_values_test, a_ruler_without_width_or_frames_has_no_step) {
    time_bar_widget bar(1);
    bar.set_size(0, 30);
    kelm::time frames;
    frames.set_frames(900);
    bar.set_max_time_frame(frames);
    EXPECT_FALSE(bar.get_ruler_step().has_value());
    // The same length with a width gives a step, so it was the missing width alone that prevented
    // one before. A default time, with no frames, then takes the step away again.
    bar.set_size(300, 30);
    EXPECT_TRUE(bar.get_ruler_step().has_value());
    bar.set_max_time_frame(kelm::time());
    EXPECT_FALSE(bar.get_ruler_step().has_value());
}

TEST_F(slider_values_test, the_time_bar_drags_by_frames_per_pixel_and_a_double_click_sets_the_time) {
    widget* top = window({600, 200});
    auto* bar = placed(top, new time_bar_widget(5), {10, 10}, {300, 30});
    kelm::time frames;
    frames.set_frames(900);
    bar->set_max_time_frame(frames);
    mouse({10 + 150, 20}, mouse_press);  // the first click gives the focus
    mouse({10 + 150, 20}, mouse_release);
    mouse({10 + 150, 20}, mouse_double_click);
    mouse({10 + 150, 20}, mouse_release);
    // 900 frames over 300 pixels make 3 frames per pixel, so pixel 150 is frame 450.
    EXPECT_EQ(bar->get_current_time().to_frames(), 450);
    mouse({10 + 100, 20}, mouse_press);
    mouse({10 + 130, 20}, mouse_drag_move);
    // The drag is relative: 30 pixels add 90 to the current 450. The press at pixel 100, which
    // stands for frame 300, does not move the time there.
    EXPECT_EQ(bar->get_current_time().to_frames(), 540);
    mouse({10 + 500, 20}, mouse_drag_move);  // beyond the end: the last frame
    EXPECT_EQ(bar->get_current_time().to_frames(), 900);
    mouse({10 + 500, 20}, mouse_release);
    const std::vector<event> got = sent();
    ASSERT_EQ(got.size(), 6u);  // release, double-click, release, two moves, release
    // The release of the first click reports the time still at 0: a single click sets nothing,
    // only the double-click does.
    EXPECT_EQ(got[0].d_value, 0.0);
    EXPECT_EQ(got[1].d_value, 450.0);
    EXPECT_TRUE(got[1].need_remote_update);
    EXPECT_EQ(got[3].d_value, 540.0);
    // Times passed through while dragging stay local; the release repeats the last one, 900, with
    // the remote flag.
    EXPECT_FALSE(got[3].need_remote_update);
    EXPECT_EQ(got[5].d_value, 900.0);
    EXPECT_TRUE(got[5].need_remote_update);
}

TEST_F(slider_values_test, the_timecode_slider_drags_across_its_range_and_releases_the_pointer_over_the_value) {
    widget* top = window({600, 200});
    auto* timecode = placed(top, new slider_ltc("", 5, 300, 0, 1200), {10, 10}, {120, 20});
    timecode->set_undoable(true);
    mouse({40, 20}, mouse_press);
    EXPECT_TRUE(metrics_->is_cursor_hidden());
    mouse({50, 20}, mouse_drag_move);  // 10 of 120 pixels: +100 frames
    EXPECT_DOUBLE_EQ(timecode->get_value(), 400);
    metrics_->set_modifier_keys({false, false, true});
    mouse({52, 20}, mouse_drag_move);  // 12 pixels from the press point, with shift a tenth: +12
    metrics_->set_modifier_keys({});
    // The 12 pixels count at one frame each instead of ten, and are added to the 400 already
    // reached, not to the 300 from before the drag.
    EXPECT_DOUBLE_EQ(timecode->get_value(), 412);
    // Releasing back at the press point must not alter the value: 412 frames are 13 seconds of 30,
    // which is 390, and 22 more.
    mouse({40, 20}, mouse_release);
    EXPECT_EQ(timecode->get_value_text(), "00:00:13:22");
    const std::vector<vec2i>& moves = metrics_->get_pointer_moves();
    ASSERT_FALSE(moves.empty());
    // The hidden pointer is put back where the value now lies: 412 / 1200 * 120 = 41.2, so pixel
    // 41 inside the slider, plus its own x of 10.
    EXPECT_EQ(moves.back(), (vec2i{10 + 41, 20}));  // 412 of 1200 frames along 120 pixels
    const std::vector<event> got = sent();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_TRUE(got[0].b_value);
    ASSERT_TRUE(got[2].undo_event && got[2].redo_event);
    // The undo copy holds the value from before the press, not the 400 passed on the way, so the
    // whole drag is undone as one step.
    EXPECT_EQ(got[2].undo_event->d_value, 300.0);
    EXPECT_EQ(got[2].redo_event->d_value, 412.0);
}

}  // namespace
}  // namespace kelm::velg::test
