// Labels worked with a real pointer: a click starts the edit and typed keys replace the selected
// text, a drag across the text selects from the press to the release, and a click on a search
// field's clear button empties it. XTest moves, buttons and keys reach the GL window; each end
// state is saved as a screenshot.

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/widget.h"
#include "tests/kelm/gl/ui/velg_gl/pointer_gl_fixture.h"

namespace kelm::velg::test {
namespace {

using namespace std::chrono_literals;

class label_pointer_gl_test : public pointer_gl_test {
protected:
    void SetUp() override {
        pointer_gl_test::SetUp();
        if (HasFatalFailure()) return;
        ui().set_event_callback([this](event& e) { events.push_back(e); });
        top = new widget("Labels", 1, true, true, false, {0, 0});
        top->set_size(320, 160);
        ui().add_top_container(top);
        top->set_position(40, 40);
        pump_for(100ms);
    }
    label* add_label(const std::string& text, int skin_type, vec2i at) {
        auto* made = new label(text, 11);
        made->set_skin_type(skin_type);
        made->set_alignment(1, 0);
        made->set_size(220, 24);
        made->set_editable(true);
        top->insert_item(made);
        made->set_position(at.x, at.y);
        return made;
    }
    // A window point given relative to the item.
    static vec2i inside(const item& target, vec2i offset) {
        const vec2i corner = target.get_absolute_position();
        return {corner.x + offset.x, corner.y + offset.y};
    }
    // The window point one pixel right of where the caret stands before the column of the
    // label's text.
    static vec2i column_point(const label& field, int column) {
        const std::string prefix = field.get_label().substr(0, static_cast<size_t>(column));
        return inside(field, {4 + get_backend().text_width(prefix, field.get_font()) + 1, field.get_size().y / 2});
    }
    int text_events() {
        ui().process_events();
        int found = 0;
        for (const event& e : events) found += e.event_type == event_kind::text_changed;
        return found;
    }

    widget* top = nullptr;
    std::vector<event> events;
};

TEST_F(label_pointer_gl_test, a_click_starts_the_edit_and_typed_keys_replace_the_selected_text) {
    label* field = add_label("old name", 15, {20, 40});
    ASSERT_TRUE(point_at(column_point(*field, 2)));
    input.click(1);
    ASSERT_TRUE(pump_until([&] { return field->is_editing(); }));
    EXPECT_EQ(field->get_anchor(), 0);
    EXPECT_EQ(field->get_caret(), 8);
    shoot("label_clicked_into_edit");

    for (const KeySym symbol : {XK_n, XK_e, XK_w}) input.tap(symbol);
    input.tap(XK_Return);
    ASSERT_TRUE(pump_until([&] { return !field->is_editing(); }));
    EXPECT_EQ(field->get_label(), "new");
    EXPECT_EQ(text_events(), 1);
    shoot("label_typed_after_click");
}

TEST_F(label_pointer_gl_test, a_drag_across_the_edited_text_selects_from_the_press_to_the_release) {
    label* field = add_label("alpha beta gamma", 15, {20, 40});
    ASSERT_TRUE(point_at(column_point(*field, 1)));
    input.click(1);
    ASSERT_TRUE(pump_until([&] { return field->is_editing(); }));
    pump_for(600ms);  // past the double-click time

    ASSERT_TRUE(point_at(column_point(*field, 6)));
    input.button(1, true);
    pump_for(50ms);
    for (int column = 7; column <= 10; ++column) ASSERT_TRUE(point_at(column_point(*field, column)));
    input.button(1, false);
    pump_for(100ms);
    EXPECT_EQ(field->get_anchor(), 6);
    EXPECT_EQ(field->get_caret(), 10);
    EXPECT_TRUE(field->is_editing());
    shoot("label_selection_dragged");
}

TEST_F(label_pointer_gl_test, a_click_on_the_clear_button_empties_the_search_field) {
    label* search = add_label("filter text", skin_search_field, {20, 80});
    const std::optional<vec2i> search_image = get_backend().skin_image_size(skin_search, 1);
    const std::optional<vec2i> clear_image = get_backend().skin_image_size(skin_clear_search, 1);
    ASSERT_TRUE(search_image && clear_image) << "the skin has the search field's images";
    const int clear_middle = search->get_size().x - search_icon_gap - search_image->x - clear_icon_gap - clear_image->x / 2;
    const vec2i clear_at = inside(*search, {clear_middle, search->get_size().y / 2});
    ASSERT_TRUE(point_at(clear_at));
    shoot("search_field_over_clear_button");
    input.click(1);
    ASSERT_TRUE(pump_until([&] { return search->get_label().empty(); }));
    EXPECT_EQ(text_events(), 1);
    EXPECT_FALSE(search->is_editing());
    point_at(inside(*search, {30, 12}));
    shoot("search_field_cleared");
}

}  // namespace
}  // namespace kelm::velg::test
