// Drag and drop with a real pointer: XTest presses on one panel, moves onto another that
// accepts the payload and releases there; the window procedure hands every step to the toolkit,
// which draws the payload's icon at the pointer and delivers the drop. Rows of a list go the same
// way into another list (onto the row under the pointer) or to another place in their own list
// (below the insertion bar).

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kelm/gl/ui/velg/list.h"
#include "kelm/gl/ui/velg/list_item.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg/widget.h"
#include "tests/kelm/gl/ui/velg_gl/pointer_gl_fixture.h"

namespace kelm::velg::test {
namespace {

constexpr int clip_type = 3;
// The icon a list shows for one dragged row.
constexpr int list_row_icon = 65;
constexpr int row_height = 18;

// A framed panel in one colour, as a drag source or a drop target.
class panel : public widget {
public:
    panel(const std::string& label, int id, const rgba& colour) : widget(label, id, true, false, false, {0, 0}) {
        set_draw_frame(true);
        set_colors(colour, colour);
        set_size(90, 30);
    }
};

// A panel whose clip is dragged away once the pointer moves with the button held.
class clip_panel : public panel {
public:
    using panel::panel;
    bool mouse_event(const mouse_info& info) override {
        if (info.action != mouse_drag_move) return panel::mouse_event(info);
        drag_data clip;
        clip.icon_skin_type = list_row_icon;
        clip.type_id = clip_type;
        clip.id = get_id();
        clip.name = get_label();
        clip.source = this;
        velg_interface::instance().begin_drag(clip);
        return true;
    }
};

class velg_drag_gl_test : public pointer_gl_test {
protected:
    void SetUp() override {
        pointer_gl_test::SetUp();
        if (HasFatalFailure()) return;
        ui().set_event_callback([this](event& e) { dropped_.push_back(e); });
    }
    std::vector<event> dropped_;
};

TEST_F(velg_drag_gl_test, a_panel_dragged_onto_one_that_accepts_it_is_dropped_there) {
    auto* top = new widget("Clips", 1, true, true, false, {0, 0});
    top->set_size(300, 140);
    ui().add_top_container(top);
    top->set_position(30, 30);
    auto* source = new clip_panel("Clip A", 10, {0.2, 0.4, 1, 1});
    top->insert_item(source);
    source->set_position(20, 50);
    auto* target = new panel("Deck", 20, {0.2, 1, 0.3, 1});
    top->insert_item(target);
    target->set_position(180, 50);
    target->set_accept_drop(true);
    target->set_accepted_drag_types({clip_type});

    ASSERT_TRUE(point_at({30 + 20 + 45, 30 + 50 + 15}));
    input.button(1, true);
    ASSERT_TRUE(point_at({30 + 20 + 60, 30 + 50 + 15}));
    EXPECT_TRUE(ui().is_drag_active());
    for (int step = 1; step <= 8; ++step) ASSERT_TRUE(point_at({110 + step * 15, 95}));
    EXPECT_TRUE(pump_until([&] { return ui().get_drop_target() == target; }));
    EXPECT_TRUE(ui().is_drop_accepted());
    EXPECT_TRUE(target->is_drag_over());
    shoot("drag_over_accepting_panel");

    input.button(1, false);
    EXPECT_TRUE(pump_until([&] { return !ui().is_drag_active() && !dropped_.empty(); }));
    shoot("dropped_on_accepting_panel");
    std::erase_if(dropped_, [](const event& e) { return e.event_type != event_kind::drop; });
    ASSERT_EQ(dropped_.size(), 1u);
    EXPECT_EQ(dropped_[0].id, 20);
    EXPECT_EQ(dropped_[0].caller_id, 10);
    EXPECT_EQ(dropped_[0].caller_string_id, "Clip A");
    // The pointer was released 15 pixels into the target, halfway down.
    EXPECT_EQ(dropped_[0].a_data, 230 - 210);
    EXPECT_EQ(dropped_[0].b_data, 15);
    EXPECT_FALSE(target->is_drag_over());
}

// Lists side by side whose rows are dragged with the pointer.
class list_drag_gl_test : public velg_drag_gl_test {
protected:
    // The middle of a row's label, in window pixels.
    static vec2i row_point(const list& owner, int row) {
        const list_item& entry = *owner.get_list_item(row);
        const vec2i at = entry.get_absolute_position();
        return {at.x + 50, at.y + entry.get_height() / 2};
    }
    // A window at x holding a list of the rows.
    list* add_list(const std::string& title, int id, int x, const std::vector<std::string>& rows) {
        auto* window = new widget(title, id, true, true, false, {0, 0});
        ui().add_top_container(window);
        window->set_position(x, 20);
        auto* shown = new list(title, id + 1, true, false, false, {0, 0});
        shown->set_str_id(title);
        window->insert_item(shown);
        shown->set_draw_frame(true);
        shown->set_items_size(140, row_height);
        shown->lock_size();
        for (const std::string& text : rows) shown->append_list_item(new list_item(text, 100 + shown->get_row_count()));
        shown->unlock_size(true);
        return shown;
    }
    // A drag with the left button from one point to another in small steps.
    void drag(vec2i from, vec2i to, const std::function<void()>& before_release) {
        ASSERT_TRUE(point_at(from));
        input.button(1, true);
        ASSERT_TRUE(point_at({from.x, from.y + 4}));
        ASSERT_TRUE(ui().is_drag_active());
        for (int step = 1; step <= 8; ++step)
            ASSERT_TRUE(point_at({from.x + (to.x - from.x) * step / 8, from.y + 4 + (to.y - from.y - 4) * step / 8}));
        before_release();
        input.button(1, false);
        EXPECT_TRUE(pump_until([&] { return !ui().is_drag_active(); }));
        pump_for(std::chrono::milliseconds(2000));  // a few frames more
    }

};

TEST_F(list_drag_gl_test, a_row_dragged_into_another_list_lands_on_the_row_under_the_pointer) {
    list* source = add_list("Library", 10, 10, {"Intro.mov", "Storm.mov", "Finale.mov"});
    source->set_items_draggable(true);
    list* target = add_list("Playlist", 20, 190, {"Cue 1", "Cue 2", "Cue 3", "Cue 4"});
    target->set_accept_drop(true);
    target->set_accepted_drag_names({"Library"});
    ASSERT_TRUE(pump_until([&] { return source->get_list_item(0)->get_drawn_frame() > 0; }));

    drag(row_point(*source, 1), row_point(*target, 2), [&] {
        EXPECT_TRUE(pump_until([&] { return ui().get_drop_target() == target; }));
        EXPECT_TRUE(target->get_list_item(2)->is_drag_over());
        EXPECT_FALSE(target->get_list_item(1)->is_drag_over());
        shoot("list_row_over_other_list");
    });
    shoot("list_row_dropped_on_other_list");
    std::erase_if(dropped_, [](const event& e) { return e.event_type != event_kind::drop; });
    ASSERT_EQ(dropped_.size(), 1u);
    const event& dropped = dropped_[0];
    EXPECT_EQ(dropped.id, 21);
    EXPECT_EQ(dropped.i_value, 11);  // the source list's id
    EXPECT_EQ(dropped.s_value, "Library");
    EXPECT_EQ(dropped.caller_id, 101);
    EXPECT_EQ(dropped.s_data, "Cue 3");
    EXPECT_EQ(dropped.c_data, 2.0);
    EXPECT_EQ(dropped.l_value, (std::vector<int>{1}));
    EXPECT_EQ(dropped.l_value_ids, (std::vector<int>{101}));
    EXPECT_FALSE(target->get_list_item(2)->is_drag_over());
    EXPECT_EQ(source->get_selected_indexes(), (std::vector<int>{1}));
}

TEST_F(list_drag_gl_test, a_row_dragged_inside_its_list_moves_below_the_insertion_bar) {
    list* playlist = add_list("Playlist", 20, 100, {"Cue 1", "Cue 2", "Cue 3", "Cue 4", "Cue 5"});
    playlist->set_selection_mode(selection_multiple);
    playlist->set_items_draggable(true);
    playlist->set_allow_internal_drops(true);
    ASSERT_TRUE(pump_until([&] { return playlist->get_list_item(0)->get_drawn_frame() > 0; }));

    const vec2i below_cue_4 = {row_point(*playlist, 3).x, row_point(*playlist, 3).y + row_height / 2 - 3};
    drag(row_point(*playlist, 0), below_cue_4, [&] {
        EXPECT_TRUE(pump_until([&] { return ui().get_drop_target() == playlist; }));
        EXPECT_EQ(playlist->get_drop_index(playlist->get_drop_point()), (drop_position{4, false}));
        shoot("list_row_over_insertion_bar");
    });
    shoot("list_row_moved_inside_its_list");
    std::vector<std::string> order;
    for (const list_item* entry : playlist->get_list_items()) order.push_back(entry->get_label());
    EXPECT_EQ(order, (std::vector<std::string>{"Cue 2", "Cue 3", "Cue 4", "Cue 1", "Cue 5"}));
    EXPECT_EQ(playlist->get_selected_indexes(), (std::vector<int>{3}));
}

}  // namespace
}  // namespace kelm::velg::test
