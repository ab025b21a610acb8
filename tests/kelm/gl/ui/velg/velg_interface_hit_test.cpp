// Which item the interface finds under the pointer: the front layer first, boxes over the
// workspace, nothing behind a modal box or behind a visible container that takes no hit.

#include <gtest/gtest.h>

#include <string>

#include "kelm/gl/ui/velg/container.h"
#include "kelm/gl/ui/velg/message_box.h"
#include "kelm/gl/ui/velg/widget.h"
#include "velg_fixture.h"

namespace kelm::velg::test {
namespace {

class velg_interface_hit_test : public velg_test {
protected:
    // A window without title bar at (x, 16) (where registration puts it), 100 x 100.
    widget* window(const std::string& name, int id, int x, int layer) {
        auto* made = new widget(name, id, true, false, true, {0, 0});
        made->set_size(100, 100);
        made->set_layer(layer);
        ui().add_top_container(made);
        made->set_position(x, 16);
        return made;
    }
    item* at(vec2i position) {
        ui().get_mouse_info().position = position;
        return ui().get_item_under_mouse({false, true, true});
    }
};

TEST_F(velg_interface_hit_test, the_front_layer_answers_first_and_a_dead_window_hides_what_is_behind) {
    widget* back = window("back", 1, 0, 2);
    widget* front = window("front", 2, 50, 1);  // later in the vector, but a lower layer
    window("never", 3, 400, 3);  // layer 3 is neither drawn nor hit
    EXPECT_EQ(at({60, 50}), back);
    EXPECT_EQ(at({120, 50}), front);
    EXPECT_EQ(at({450, 50}), nullptr);

    back->set_enabled(false);  // visible, takes no hit, and covers the window behind it
    EXPECT_EQ(at({60, 50}), nullptr);
}

TEST_F(velg_interface_hit_test, boxes_come_before_the_workspace_and_a_modal_box_leaves_nothing_else) {
    widget* top = window("top", 1, 0, 1);
    auto* notice = new message_box("notice", 5, {300, 300}, false);
    notice->set_size(100, 100);
    ui().push_message_box(notice, false);
    EXPECT_EQ(at({310, 310}), notice);
    EXPECT_EQ(at({10, 50}), top);

    auto* modal = new message_box("modal", 6, {600, 300}, true);
    modal->set_size(100, 100);
    ui().push_message_box(modal, false);
    EXPECT_EQ(at({610, 310}), modal);
    EXPECT_EQ(at({310, 310}), nullptr);  // only the top box is asked
    EXPECT_EQ(at({10, 50}), nullptr);
}

TEST_F(velg_interface_hit_test, a_window_outside_the_workspace_is_hit_at_the_exact_unzoomed_pointer) {
    ui().set_workspace_size(1000, 800);
    ui().set_zoom(3.0f);
    widget* overlay = window("overlay", 4, 502, 1);
    overlay->set_in_workspace(false);
    // At zoom 3 the window column 502 lies in workspace column 500, which shows at 501: through
    // the workspace the pointer would land one pixel left of the overlay's edge.
    const struct {
        int window_x;
        item* expected;
    } cases[] = {{501, nullptr}, {502, overlay}, {601, overlay}, {602, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window_x);
        ui().on_mouse_hover(c.window_x, 50);
        EXPECT_EQ(ui().get_item_under_mouse({false, true, true}), c.expected);
    }
}

}  // namespace
}  // namespace kelm::velg::test
