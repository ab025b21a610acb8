// Typing into a label on a real X server: keys injected through XTEST travel through the window
// layer and the window procedure into the toolkit's keyboard dispatch, are typed into the label
// being edited, and Enter commits it.

#include <gtest/gtest.h>

#include <vector>

#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/widget.h"
#include "tests/kelm/gl/message_pump.h"
#include "tests/kelm/gl/ui/velg_gl/velg_gl_fixture.h"
#include "tests/support/x11_input.h"

namespace kelm::velg::test {
namespace {

using gl::test::pump_until;

class label_typing_gl_test : public velg_gl_test {};

TEST_F(label_typing_gl_test, typed_keys_reach_the_edited_label_and_enter_commits_it) {
    kelm::test::x11_input input;
    ASSERT_TRUE(input.is_open());
    installed_toolkit_input entry;
    std::vector<event> sent;
    ui().set_event_callback([&sent](event& e) { sent.push_back(e); });
    ui().init_skin(skin_folder);

    auto* window = new widget("typing", 10, true, false, true, {0, 0});
    auto* field = new label("old", 11);
    field->set_skin_type(15);
    field->set_size(150, 22);
    field->set_editable(true);
    window->insert_item(field);
    ui().add_top_container(window);
    ui().set_focus(field);
    field->set_edit_mode(true);

    // The pointer over the window and the keyboard focus on it, as a user's first click does.
    input.move_pointer(50 + 32, 50 + 24);
    window_->bring_to_foreground();
    ASSERT_TRUE(pump_until([&] { return window_->is_foreground(); }));

    input.key(XK_Shift_L, true);
    input.tap(XK_k);
    input.key(XK_Shift_L, false);
    for (const KeySym symbol : {XK_e, XK_s, XK_t, XK_r, XK_i, XK_x, XK_space, XK_4, XK_2, XK_x, XK_BackSpace})
        input.tap(symbol);
    input.tap(XK_Return);
    ASSERT_TRUE(pump_until([&] { return !field->is_editing(); }));

    EXPECT_EQ(field->get_label(), "Kestrix 42");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].event_type, event_kind::text_changed);
    EXPECT_EQ(sent[0].s_value, "Kestrix 42");
    EXPECT_EQ(sent[0].s_data, "old");

    gl::test::draw_target target(160, 30);
    ui().set_workspace_size(target.width(), target.height());
    blend_as_a_frame();
    ui().enable_fragment_program(2);
    field->draw({5, 4}, 1);
    ui().disable_fragment_program();
    gl().set_enabled(capability::blend, false);
    target.save("label_typed_and_committed", screenshots);
    int text = 0;
    for (int x = 6; x < 150; ++x)
        for (int y = 6; y < 24; ++y) text += target.pixel(x, y)[0] > 200 ? 1 : 0;
    EXPECT_GT(text, 20) << "the committed text shows";
}

}  // namespace
}  // namespace kelm::velg::test
