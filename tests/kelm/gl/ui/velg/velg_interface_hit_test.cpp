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

}  // namespace
}  // namespace kelm::velg::test
