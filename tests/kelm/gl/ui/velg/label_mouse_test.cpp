// A label under the pointer: a press starts the edit, presses place the caret, drags select (in
// the number-pair mode within one number), double-clicks select words, and the search field's
// inline buttons clear it or start the edit. Also the GL widget's press and double-click
// events. Fixed metrics: 7 pixels a byte, 13 a line; left-aligned text starts 4 pixels in.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/widget.h"
#include "kelm/gl/ui/velg/widget_gl.h"
#include "velg_fixture.h"

namespace kelm::velg::test {
namespace {

// Label-local x of the boundary before a column on a left-aligned line, plus one pixel.
int column_x(int column) { return 4 + column * char_width + 1; }

// Sets only the label-local position, which is enough for calling mouse_event directly; tests that
// go through the interface pass workspace positions to on_mouse instead.
mouse_info pointer(int action, vec2i local, int button = mouse_button_left) {
    mouse_info info;
    info.action = action;
    info.button = button;
    info.local = local;
    return info;
}

// Collects the interface's events in a vector that grows over the whole test, so a test that
// counts events in a loop has to clear it for each round.
class label_mouse_test : public velg_test {
protected:
    void SetUp() override {
        velg_test::SetUp();
        // Stores a copy of each event, so the tests can look at it after the callback has
        // returned.
        ui().set_event_callback([this](event& e) { events.push_back(e); });
    }
    // Makes an editable label that is not yet being edited, so that a press on it starts the edit.
    static std::unique_ptr<label> field(const std::string& text, int mode = 0) {
        auto made = std::make_unique<label>(text, 7);
        made->set_size(300, 40);
        made->set_alignment(1, 0);
        made->set_text_mode(mode);
        made->set_editable(true);
        return made;
    }
    // Starts the edit without a press, so the first press in a test already places the caret
    // instead of selecting the whole text.
    static std::unique_ptr<label> editing(const std::string& text, int mode = 0) {
        std::unique_ptr<label> made = field(text, mode);
        made->set_edit_mode(true);
        return made;
    }
    // Has the interface deliver its waiting events before counting; without that step a change
    // just made could be missed. The count covers everything since the last clear.
    int text_events() {
        ui().process_events();
        int found = 0;
        for (const event& e : events) found += e.event_type == event_kind::text_changed;
        return found;
    }

    std::vector<event> events;
};

TEST_F(label_mouse_test, only_a_press_on_an_editable_label_starts_the_edit_with_the_text_selected) {
    struct start_case {
        bool editable;
        int action, button;
        bool handled;
    };
    // Either button starts the edit when pressed. A double-click alone does not; in real use the
    // press before it has already done so.
    const start_case cases[] = {
        {true, mouse_press, mouse_button_left, true},
        {true, mouse_press, mouse_button_right, true},
        {true, mouse_release, mouse_button_left, false},
        {true, mouse_double_click, mouse_button_left, false},
        {true, mouse_wheel_forward, mouse_button_left, false},
        {false, mouse_press, mouse_button_left, false},
    };
    for (const start_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "editable " << c.editable << " action " << c.action << " button " << c.button);
        std::unique_ptr<label> target = field("hello");
        target->set_editable(c.editable);
        // The backend is shared by all cases, so the I-beam left by an earlier one is replaced
        // first. Otherwise a case that should change nothing would find the wrong cursor.
        metrics_->set_cursor_shape(cursor_arrow);
        EXPECT_EQ(target->mouse_event(pointer(c.action, {20, 5}, c.button)), c.handled);
        EXPECT_EQ(target->is_editing(), c.handled);
        EXPECT_EQ(metrics_->get_cursor_shape(), c.handled ? cursor_ibeam : cursor_arrow);
        if (c.handled) {
            EXPECT_EQ(target->get_anchor(), 0);
            // Anchor 0 and caret 5, the length of "hello", select the whole text, wherever the
            // press fell.
            EXPECT_EQ(target->get_caret(), 5);
        }
    }
}

TEST_F(label_mouse_test, a_press_while_editing_places_the_caret_at_the_nearest_character_boundary) {
    struct caret_case {
        int mode;
        const char* text;
        vec2i local;
        int index;
    };
    // In the multi-line cases the second line starts at index 3, after "ab" and the new line, so
    // column 1 there is 4. Column 5 lies past "cd" and stops at its end, 5; y 39, near the bottom
    // of the 40-pixel label, still goes to the last line.
    const caret_case cases[] = {
        {0, "hello world", {4 + 2 * char_width + 3, 5}, 2},  // less than half of the third character
        {0, "hello world", {4 + 2 * char_width + 4, 5}, 3},  // half of it or more
        {0, "hello world", {0, 5}, 0},
        {0, "hello world", {290, 5}, 11},
        {0, "hello world", {column_x(4), 35}, 4},  // a single-line label has one line, however low
        {text_mode_multi_line, "ab\ncd", {column_x(1), line_height + 1}, 4},
        {text_mode_multi_line, "ab\ncd", {column_x(5), 39}, 5},
    };
    for (const caret_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " at " << c.local.x << "," << c.local.y);
        std::unique_ptr<label> target = editing(c.text, c.mode);
        EXPECT_TRUE(target->mouse_event(pointer(mouse_press, c.local)));
        EXPECT_EQ(target->get_anchor(), c.index);
        EXPECT_EQ(target->get_caret(), c.index);
    }
}

// The press fixes the anchor at 2, and only the caret follows the pointer. The release also counts
// as a position: it takes the caret from 4 to 8 before the selecting ends.
TEST_F(label_mouse_test, a_drag_selects_from_the_press_and_the_release_ends_the_selecting) {
    std::unique_ptr<label> target = editing("hello world");
    target->mouse_event(pointer(mouse_press, {column_x(2), 5}));
    EXPECT_TRUE(target->mouse_event(pointer(mouse_drag_move, {column_x(4), 5})));
    EXPECT_EQ(target->get_caret(), 4);
    EXPECT_TRUE(target->mouse_event(pointer(mouse_release, {column_x(8), 5})));
    EXPECT_EQ(target->get_anchor(), 2);
    EXPECT_EQ(target->get_caret(), 8);
    // Nothing is being selected any more: moves and releases are not taken.
    EXPECT_FALSE(target->mouse_event(pointer(mouse_drag_move, {column_x(1), 5})));
    EXPECT_FALSE(target->mouse_event(pointer(mouse_release, {column_x(1), 5})));
    EXPECT_EQ(target->get_caret(), 8);
}

TEST_F(label_mouse_test, a_drag_in_a_number_pair_keeps_the_caret_in_the_number_where_it_began) {
    struct pair_case {
        const char* text;
        int press, drag;
        int caret;
    };
    // In "12 345" the first number spans columns 0 to 2 and the second 3 to 6. The press decides
    // which span holds, and the drag is cut off at its ends: from 4 to 0 the caret stops at 3,
    // from 1 to 6 it stops at 2.
    const pair_case cases[] = {
        {"12 345", 4, 0, 3},   // began in the second number: not left of it
        {"12 345", 1, 6, 2},   // began in the first: not past the blank
        {"12 345", 3, 5, 5},   // at the start of the second number
        {"12345", 1, 5, 5},    // one number: the whole line
    };
    for (const pair_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " from " << c.press << " to " << c.drag);
        std::unique_ptr<label> target = editing(c.text, text_mode_number_pair);
        target->mouse_event(pointer(mouse_press, {column_x(c.press), 5}));
        target->mouse_event(pointer(mouse_drag_move, {column_x(c.drag), 5}));
        // The limit applies to the caret alone; the anchor stays where the press put it.
        EXPECT_EQ(target->get_anchor(), c.press);
        EXPECT_EQ(target->get_caret(), c.caret);
    }
}

TEST_F(label_mouse_test, a_double_click_selects_the_word_or_on_a_separator_the_word_before) {
    struct word_case {
        int mode;
        const char* text;
        int column;
        int anchor, caret;
    };
    // In the first text the words span 0 to 5, 6 to 10 and 12 to 17. Column 11 is a blank, so the
    // search goes left over both blanks to the end of "beta" and selects 6 to 10. With no word to
    // the left, anchor and caret both end at 0, which selects nothing.
    const word_case cases[] = {
        {0, "alpha beta  gamma", 7, 6, 10},
        {0, "alpha beta  gamma", 6, 6, 10},
        {0, "alpha beta  gamma", 0, 0, 5},
        {0, "alpha beta  gamma", 5, 0, 5},    // the blank after alpha
        {0, "alpha beta  gamma", 11, 6, 10},  // the second of two blanks
        {0, "alpha beta  gamma", 17, 12, 17}, // past the end: the last word
        {0, "  x", 1, 0, 0},                  // only blanks before
        {text_mode_timecode, "01:02:03:04", 4, 3, 5},
        {text_mode_timecode, "01:02:03:04", 5, 3, 5},  // on a colon: the field before
        {0, "01:02 03", 4, 0, 5},                      // colons are no separators elsewhere
    };
    for (const word_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " at " << c.column);
        // The label has to be in its edit already, since a double-click on one that is not being
        // edited is not taken.
        std::unique_ptr<label> target = editing(c.text, c.mode);
        EXPECT_TRUE(target->mouse_event(pointer(mouse_double_click, {column_x(c.column), 5})));
        EXPECT_EQ(target->get_anchor(), c.anchor);
        EXPECT_EQ(target->get_caret(), c.caret);
    }
}

// Sends workspace positions through the interface, so finding the label under the pointer and
// converting to its local position are tested along with the label's own handling.
TEST_F(label_mouse_test, clicks_through_the_interface_start_the_edit_then_place_drag_and_select_words) {
    ui().set_workspace_size(1920, 1080);
    auto* top = new widget("top", 1, true, false, false, {0, 0});
    top->set_size(400, 300);
    ui().add_top_container(top);
    top->set_position(100, 100);
    // After release() the pointer is a plain one, and the label goes into the container; the test
    // itself deletes neither.
    label* target = field("hello world").release();
    top->insert_item(target);
    target->set_position(10, 10);
    // Read after both positions are set, as it depends on where the container and the label stand.
    const vec2i corner = target->get_absolute_position();
    const auto at = [&](int column) { return vec2i{corner.x + column_x(column), corner.y + 5}; };

    ui().on_mouse(at(3).x, at(3).y, mouse_button_left, mouse_press);
    ui().on_mouse(at(3).x, at(3).y, mouse_button_left, mouse_release);
    ASSERT_TRUE(target->is_editing());
    // The click was at column 3, yet the caret is at the end: the press that starts the edit
    // selects everything, and its release must not move the caret.
    EXPECT_EQ(target->get_caret(), 11);

    // The edit is running now, so the same kind of press places the caret and the drag selects
    // from there.
    ui().on_mouse(at(2).x, at(2).y, mouse_button_left, mouse_press);
    ui().on_mouse(at(7).x, at(7).y, mouse_button_left, mouse_drag_move);
    ui().on_mouse(at(7).x, at(7).y, mouse_button_left, mouse_release);
    EXPECT_EQ(target->get_anchor(), 2);
    EXPECT_EQ(target->get_caret(), 7);
    EXPECT_TRUE(target->is_editing());

    // A double-click on the label after its edit ended: the first press starts it again, the
    // second selects the word.
    target->set_edit_mode(false);
    ui().on_mouse(at(8).x, at(8).y, mouse_button_left, mouse_press);
    ui().on_mouse(at(8).x, at(8).y, mouse_button_left, mouse_release);
    // The second press of a double-click arrives as an action of its own, not as another
    // mouse_press. Column 8 lies in "world", which spans 6 to 11.
    ui().on_mouse(at(8).x, at(8).y, mouse_button_left, mouse_double_click);
    ui().on_mouse(at(8).x, at(8).y, mouse_button_left, mouse_release);
    EXPECT_TRUE(target->is_editing());
    EXPECT_EQ(target->get_anchor(), 6);
    EXPECT_EQ(target->get_caret(), 11);
}

class search_field_test : public label_mouse_test {
protected:
    void SetUp() override {
        // The base has to run first, as it sets up the event callback and the fixture that the
        // image sizes below rely on.
        label_mouse_test::SetUp();
        // The button zones come from these image sizes. The search button takes the last 12 of the
        // 200 pixels, from 188 on, and the clear button ends just before it, so other sizes would
        // move the zones the tests expect.
        metrics_->set_skin_image_size(skin_clear_search, 1, {10, 10});
        metrics_->set_skin_image_size(skin_search, 1, {12, 12});
    }
    // 200 x 20: the clear button spans x 171 to 187, the search button 188 to 199.
    static std::unique_ptr<label> search_field(const std::string& text) {
        auto made = std::make_unique<label>(text, 9);
        made->set_skin_type(skin_search_field);
        made->set_editable(true);
        made->set_size(200, 20);
        return made;
    }
};

TEST_F(search_field_test, the_zones_are_the_two_buttons_inside_the_height_and_the_field_elsewhere) {
    struct zone_case {
        vec2i point;
        int zone;
    };
    // The points sit on both sides of each edge: x 170 and 171, 187 and 188, 199 and 200.
    // Vertically y 0 and y 20 are outside the buttons while 19 is inside, so the top row of the
    // field belongs to no button.
    const zone_case cases[] = {
        {{170, 10}, zone_field},         {{171, 10}, zone_clear_button}, {{187, 10}, zone_clear_button},
        {{188, 10}, zone_search_button}, {{199, 10}, zone_search_button}, {{200, 10}, zone_field},
        {{180, 0}, zone_field},          {{180, 20}, zone_field},        {{180, 19}, zone_clear_button},
        {{50, 10}, zone_field},
    };
    std::unique_ptr<label> target = search_field("abc");
    for (const zone_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
        EXPECT_EQ(target->get_button_zone(c.point), c.zone);
    }
    // The new backend has no image sizes set. The same label then reports no button, so the zones
    // follow the backend in use at the call and not sizes kept from earlier.
    set_backend(std::make_shared<fixed_metrics_backend>(char_width, line_height));
    EXPECT_EQ(target->get_button_zone({180, 10}), zone_field) << "no skin images: no buttons";
}

TEST_F(search_field_test, a_label_draws_its_own_looks_at_any_size_and_the_search_field_aligns_left) {
    // All three looks get a 50 x 50 image, so a label that keeps 200 x 20 shows that it did not
    // take over the size of its image.
    metrics_->set_skin_image_size(skin_search_field, 1, {50, 50});
    metrics_->set_skin_image_size(16, 1, {50, 50});
    metrics_->set_skin_image_size(30, 1, {50, 50});
    struct look_case {
        int skin_type;
        bool plain;
        vec2i size;
        int h_alignment;
    };
    const look_case cases[] = {
        {skin_search_field, true, {200, 20}, 1},
        {16, true, {200, 20}, 0},
        {30, false, {50, 50}, 0},
    };
    for (const look_case& c : cases) {
        SCOPED_TRACE(c.skin_type);
        label target("abc", 3);
        target.set_size(200, 20);
        // Comes after set_size on purpose: type 30 replaces 200 x 20 with its image's 50 x 50,
        // while the two plain looks leave the size alone. Only the search field also changes the
        // alignment, from 0 to 1.
        target.set_skin_type(c.skin_type);
        EXPECT_EQ(target.is_plain(), c.plain);
        EXPECT_EQ(target.get_size(), c.size);
        EXPECT_EQ(target.get_alignment().x, c.h_alignment);
    }
}

TEST_F(search_field_test, the_cursor_follows_the_zone_and_leaving_restores_the_arrow) {
    std::unique_ptr<label> target = search_field("abc");
    target->mouse_in({50, 10});
    EXPECT_EQ(metrics_->get_cursor_shape(), cursor_ibeam);
    // A second mouse_in with no mouse_out between stands for the pointer moving within the label;
    // the cursor is chosen anew for each position.
    target->mouse_in({180, 10});
    EXPECT_EQ(metrics_->get_cursor_shape(), cursor_arrow);
    // Brings the I-beam back first, so that the arrow after leaving is a real change.
    target->mouse_in({50, 10});
    target->mouse_out();
    EXPECT_EQ(metrics_->get_cursor_shape(), cursor_arrow);
    EXPECT_FALSE(target->is_hovered());
}

TEST_F(search_field_test, a_press_on_the_clear_button_empties_the_field_with_one_text_event_editing_or_not) {
    for (const bool was_editing : {false, true}) {
        SCOPED_TRACE(was_editing ? "editing" : "not editing");
        // text_events counts all events collected so far, so the one from the first round would
        // make the second count 2.
        events.clear();
        std::unique_ptr<label> target = search_field("abc");
        if (was_editing) target->set_edit_mode(true);
        EXPECT_TRUE(target->mouse_event(pointer(mouse_press, {180, 10})));
        EXPECT_EQ(target->get_label(), "");
        EXPECT_FALSE(target->is_editing());
        // Emptying the field also ends a running edit, and the two together may announce the
        // change only once.
        EXPECT_EQ(text_events(), 1);
    }
}

TEST_F(search_field_test, a_press_on_the_field_starts_the_edit_and_one_on_the_search_button_is_not_taken) {
    std::unique_ptr<label> target = search_field("abc");
    // Not taken means that mouse_event returns false and no edit starts, although the label is
    // editable.
    EXPECT_FALSE(target->mouse_event(pointer(mouse_press, {195, 10})));
    EXPECT_FALSE(target->is_editing());
    EXPECT_TRUE(target->mouse_event(pointer(mouse_press, {50, 10})));
    EXPECT_TRUE(target->is_editing());
    EXPECT_EQ(target->get_label(), "abc");
    // Starting an edit selects the text but does not change it, so no text event may follow.
    EXPECT_EQ(text_events(), 0);
}

class widget_gl_mouse_test : public velg_test {
protected:
    void SetUp() override {
        velg_test::SetUp();
        ui().set_workspace_size(1920, 1080);
        ui().set_event_callback([this](event& e) { events.push_back(e); });
        view = new widget_gl("view", 5, true, false, false, {0, 0});
        ui().add_top_container(view);
    }
    // Made in SetUp and handed to the interface as a top container; the fixture keeps a plain
    // pointer and does not delete it.
    widget_gl* view = nullptr;
    std::vector<event> events;
};

// Only the left button counts here, unlike on a label, where a right press starts the edit too.
TEST_F(widget_gl_mouse_test, a_left_press_or_double_click_on_the_picture_is_announced) {
    struct gl_case {
        int action, button;
        bool handled;
        int kind;  // -1: no event
    };
    const gl_case cases[] = {
        {mouse_press, mouse_button_left, true, event_kind::press},
        {mouse_double_click, mouse_button_left, true, event_kind::double_click},
        {mouse_release, mouse_button_left, false, -1},
        {mouse_press, mouse_button_right, false, -1},
        {mouse_double_click, mouse_button_middle, false, -1},
    };
    for (const gl_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "action " << c.action << " button " << c.button);
        events.clear();
        EXPECT_EQ(view->mouse_event(pointer(c.action, {100, 100}, c.button)), c.handled);
        ui().process_events();
        std::vector<int> kinds;
        // Keeps only events from a GL widget, so events of other widget types do not disturb the
        // comparison.
        for (const event& e : events)
            if (e.type == type_id::widget_gl) kinds.push_back(e.event_type);
        // Compares the whole list, so a second event for one press fails as well as a missing one.
        EXPECT_EQ(kinds, c.kind < 0 ? std::vector<int>{} : std::vector<int>{c.kind});
        // Follows each case with a release of the same button, so that a press does not carry over
        // into the next case.
        view->mouse_event(pointer(mouse_release, {100, 100}, c.button));
    }
}

TEST_F(widget_gl_mouse_test, leaving_shows_the_arrow_whatever_the_cursor_was) {
    view->mouse_in({100, 100});
    // Set after the pointer came in, so the arrow can only come from mouse_out and not from what
    // mouse_in chose.
    metrics_->set_cursor_shape(cursor_ibeam);
    view->mouse_out();
    EXPECT_EQ(metrics_->get_cursor_shape(), cursor_arrow);
    EXPECT_FALSE(view->is_hovered());
}

}  // namespace
}  // namespace kelm::velg::test
