// The pieces both display windows are built from, on a headless toolkit: the panel builders
// (spacer sizes under a resized parent, which panels pass presses to the window), the window's
// id range and child lookups, its systems list and selected-systems line, and the report of a
// window built without a display controller.

#include "kelm/system/display_ui/display_window_panels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelm/gl/ui/velg/check_box.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/list.h"
#include "kelm/gl/ui/velg/list_item.h"
#include "kelm/gl/ui/velg/widget.h"
#include "kelm/log_message.h"
#include "kelm/system/display/mosaic_control.h"
#include "kelm/system/display_ui/display_window.h"
#include "tests/kelm/gl/ui/velg/velg_fixture.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/test_support.h"

namespace kelm::system {
namespace {

using velg::vec2i;

// Children are numbered from here: the lookups take the offset, so the widget with id window_id +
// 8 is found as 8.
constexpr int window_id = 4059;

// A window that counts the presses reaching its own mouse handling and exposes the helpers.
class probe_window : public display_window {
public:
    explicit probe_window(mosaic_control* control) : display_window(control, "Probe", window_id) {
        set_layout_mode(velg::layout_vertical);
    }
    bool handle_event(const velg::event&) override { return true; }
    bool mouse_event(const velg::mouse_info& info) override {
        // Only presses count, so a full click adds one. The event then goes on to the base class,
        // which keeps the window's own behaviour in play.
        if (info.action == velg::mouse_press) ++presses;
        return display_window::mouse_event(info);
    }
    using display_window::fill_systems_list;
    using display_window::find_child;
    using display_window::find_children;
    using display_window::selected_labels;
    using display_window::selected_values;
    using display_window::show_selected_systems;

    int presses = 0;
};

class display_window_panels_test : public velg::test::velg_test {
protected:
    void SetUp() override {
        velg_test::SetUp();
        ui().set_workspace_size(1280, 1024);
    }
    // The window is handed to ui(), and no test deletes the returned pointer itself.
    probe_window* open_window() {
        auto* window = new probe_window(&control_);
        ui().add_top_container(window);
        window->set_position(100, 100);
        window->set_min_size(400, 300);
        return window;
    }
    // A press and release at a window point.
    void click(vec2i at) {
        ui().on_mouse(at.x, at.y, velg::mouse_button_left, velg::mouse_press);
        ui().on_mouse(at.x, at.y, velg::mouse_button_left, velg::mouse_release);
    }

    // Declared before control_, so the simulated machine is there when the control is built and
    // outlives it on the way down.
    test::machine_fixture machine_{"one_gpu_two_displays"};
    mosaic_control control_;
};

TEST_F(display_window_panels_test, a_spacer_keeps_its_size_whatever_its_parent_does) {
    velg::widget* row = make_panel(velg::layout_horizontal);
    velg::widget* spacer = make_spacer(397, 1);
    row->insert_item(spacer);
    // One parent larger than the spacer, one smaller in both directions and one without height.
    for (const vec2i parent : {vec2i{2000, 900}, vec2i{5, 5}, vec2i{400, 0}}) {
        row->set_size(parent.x, parent.y);
        row->layout_children();
        EXPECT_EQ(spacer->get_size(), (vec2i{397, 1})) << parent.x << " x " << parent.y;
    }
    // Equal minimum and maximum sizes are what pin the spacer: a layout has no room to stretch or
    // shrink it.
    EXPECT_EQ(spacer->get_min_size(), (vec2i{397, 1}));
    EXPECT_EQ(spacer->get_max_size(), (vec2i{397, 1}));
    EXPECT_EQ(spacer->get_margin(), 0);
    EXPECT_EQ(spacer->get_spacing(), 0);
    // The row was not given to ui(), so the test has to free it. The spacer is inside it and is
    // not deleted separately.
    delete row;
}

TEST_F(display_window_panels_test, presses_on_an_untitled_panel_reach_the_window_and_on_a_titled_one_stop) {
    struct panel_case {
        const char* name;
        bool titled;
        int expected_presses;
    };
    for (const panel_case& c : {panel_case{"untitled", false, 1}, panel_case{"titled", true, 0}}) {
        probe_window* window = open_window();
        velg::widget* panel =
            c.titled ? make_titled_panel("Systems", velg::layout_vertical) : make_panel(velg::layout_vertical);
        panel->set_min_size(200, 100);
        window->insert_item(panel);
        // The panel gets its place from the layout, so this has to run before its position is
        // read.
        window->layout_children();
        const vec2i corner = panel->get_absolute_position();
        // The panel is at least 200 x 100, so the offset of 150, 80 is inside it and clear of the
        // title at its top.
        click({corner.x + 150, corner.y + 80});  // below the title, on no child
        EXPECT_EQ(window->presses, c.expected_presses) << c.name;
        // Every pass opens its window at the same place, so the old one has to go before the next
        // is opened there.
        ui().remove_top_container(window, true);
    }
}

TEST_F(display_window_panels_test, a_titled_panel_starts_with_its_title_aligned_left) {
    velg::widget* panel = make_titled_panel("Displays", velg::layout_horizontal);
    ASSERT_EQ(panel->get_item_count(), 1);
    const velg::item* title = panel->get_item_at_index(0);
    EXPECT_EQ(title->get_type(), velg::type_id::label);
    EXPECT_EQ(title->get_label(), "Displays");
    // Without a valid id the title cannot be mistaken for one of the window's numbered children.
    EXPECT_EQ(title->get_id(), invalid_id);
    EXPECT_EQ(panel->get_layout_mode(), velg::layout_horizontal);
    EXPECT_EQ(panel->get_child_alignment(), (vec2i{1, 0}));
    // This flag is what stops the presses in the test above; an untitled panel lets them through
    // to the window.
    EXPECT_FALSE(panel->get_forward_mouse_events());
    // The title is an ordinary label inside the panel and not the toolkit's title bar.
    EXPECT_FALSE(panel->is_title_bar_visible());
    EXPECT_TRUE(panel->is_fixed());
    delete panel;
}

TEST_F(display_window_panels_test, the_window_owns_its_hundred_ids_and_finds_every_child_of_a_shared_id) {
    probe_window* window = open_window();
    EXPECT_FALSE(window->owns_event_id(window_id - 1));
    EXPECT_TRUE(window->owns_event_id(window_id));
    // Both ends belong to the range, so it runs from 4059 to 4159.
    EXPECT_TRUE(window->owns_event_id(window_id + 100));
    EXPECT_FALSE(window->owns_event_id(window_id + 101));

    velg::widget* panel = make_panel(velg::layout_vertical);
    window->insert_item(panel);
    // Two boxes with the same text and the same id, as find_children must return both and not stop
    // at the first.
    panel->insert_item(new velg::check_box("1920 x 1080 @ 60", window_id + 8, true));
    panel->insert_item(new velg::check_box("1920 x 1080 @ 60", window_id + 8, false));
    EXPECT_EQ(window->find_children<velg::check_box>(8, velg::type_id::check_box).size(), 2u);
    EXPECT_NE(window->find_child<velg::check_box>(8, velg::type_id::check_box), nullptr);
    // The id exists, but on a check box: the type has to match as well as the id.
    EXPECT_EQ(window->find_child<velg::label>(8, velg::type_id::label), nullptr);
    EXPECT_TRUE(window->find_children<velg::check_box>(9, velg::type_id::check_box).empty());
}

TEST_F(display_window_panels_test, the_list_panel_holds_a_separator_and_a_multiple_selection_list) {
    velg::widget* panel = make_list_panel("Systems", "Machines", window_id + 4, 98, 296);
    ASSERT_EQ(panel->get_item_count(), 3);
    EXPECT_EQ(panel->get_item_at_index(1)->get_type(), velg::type_id::line);
    // The separator keeps its own width of 130, whatever width is passed for the list.
    EXPECT_EQ(panel->get_item_at_index(1)->get_size(), (vec2i{130, 8}));
    // get_item takes the full id, unlike the window's lookups by offset. The cast is valid because
    // the item is asked for by the list type.
    auto* rows = static_cast<velg::list*>(panel->get_item(window_id + 4, velg::type_id::list));
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->get_label(), "Machines");
    EXPECT_EQ(rows->get_selection_mode(), velg::selection_multiple);
    EXPECT_EQ(rows->get_h_scroll_policy(), velg::scroll_never);
    EXPECT_EQ(rows->get_max_size(), (vec2i{98, 296}));
    delete panel;
}

TEST_F(display_window_panels_test, the_systems_list_selects_the_local_system_alone) {
    probe_window* window = open_window();
    auto* rows = new velg::list("Machines", window_id + 4, true, false, true, {0, 0});
    rows->set_selection_mode(velg::selection_multiple);
    window->insert_item(rows);
    // A selected leftover row, to show that filling replaces both the rows and the selection.
    rows->append_list_item(new velg::list_item("stale", -1));
    rows->add_selection(0);

    // The result tells whether the local system was among the names.
    EXPECT_TRUE(probe_window::fill_systems_list(*rows, {"alpha", "node-b", "zeta"}, "node-b"));
    ASSERT_EQ(rows->get_row_count(), 3);
    EXPECT_EQ(probe_window::selected_labels(*rows), (std::vector<std::string>{"node-b"}));
    // The stale row carried -1 too, so it is the label and the row count that show the new row is
    // the selected one.
    EXPECT_EQ(probe_window::selected_values(*rows), (std::vector<int32_t>{-1}));
    // The rows keep the order of the names, and only the tooltip marks the local system; the label
    // stays the bare name, so it can be used as such.
    EXPECT_EQ(rows->get_list_item(1)->get_tooltip(), "(LOCAL) node-b");
    EXPECT_EQ(rows->get_list_item(0)->get_tooltip(), "alpha");
    EXPECT_EQ(rows->get_list_item(2)->get_max_size().x, 130);

    // The local system is missing this time: the result is false, and the earlier selection of
    // node-b must not survive on another row.
    EXPECT_FALSE(probe_window::fill_systems_list(*rows, {"alpha"}, "node-b"));
    EXPECT_TRUE(probe_window::selected_labels(*rows).empty());
}

TEST_F(display_window_panels_test, the_selected_systems_line_names_them_all) {
    velg::label line("", invalid_id);
    // An empty selection gets a text of its own, bracketed in the label but not in the tooltip.
    probe_window::show_selected_systems(line, {});
    EXPECT_EQ(line.get_label(), "(No system selected)");
    EXPECT_EQ(line.get_tooltip(), "No system selected");
    EXPECT_EQ(line.get_skin_type(), velg::skin_label);

    // The label joins the names on one line, while the tooltip gives each its own line under a
    // heading.
    probe_window::show_selected_systems(line, {"a", "b", "c"});
    EXPECT_EQ(line.get_label(), "a, b, c");
    EXPECT_EQ(line.get_tooltip(), "Selected systems:\n> a\n> b\n> c");
}

TEST_F(display_window_panels_test, a_window_without_display_controller_is_reported_and_built) {
    // Has to exist before the window, because the report comes from the constructor.
    const test::log_capture log;
    // Lives on the stack and is not added to ui(), so it is destroyed at the end of the test.
    probe_window window(nullptr);
    EXPECT_TRUE(log.contains("control_", log_level_error));
    // The missing control is reported but not replaced: the window is fully built, and code that
    // uses get_control() has to expect null.
    EXPECT_EQ(window.get_control(), nullptr);
    EXPECT_EQ(window.get_label(), "Probe");
    EXPECT_TRUE(window.is_fixed());
    EXPECT_FALSE(window.is_title_bar_visible());
}

}  // namespace
}  // namespace kelm::system
