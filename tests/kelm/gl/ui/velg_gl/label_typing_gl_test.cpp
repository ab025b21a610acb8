// Typing into a label on a real X server: keys injected through XTEST travel through the window
// layer and the window procedure into the toolkit's keyboard dispatch, are typed into the label
// being edited, and Enter commits it.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/widget.h"
#include "kelm/platform/linux/sdl_video.h"
#include "tests/kelm/gl/message_pump.h"
#include "tests/kelm/gl/ui/velg_gl/velg_gl_fixture.h"
#include "tests/support/x11_input.h"

namespace kelm::velg::test {
namespace {

using gl::test::pump_until;

class label_typing_gl_test : public velg_gl_test {
protected:
    // An editable field of the window "typing", focused and being edited, the window in front
    // with the pointer over it, as after a user's first click.
    label* edited_field(kelm::test::x11_input& input, const std::string& text) {
        auto* window = new widget("typing", 10, true, false, true, {0, 0});
        auto* field = new label(text, 11);
        field->set_skin_type(15);
        field->set_size(150, 22);
        field->set_editable(true);
        window->insert_item(field);
        ui().add_top_container(window);
        ui().set_focus(field);
        field->set_edit_mode(true);
        input.move_pointer(50 + 32, 50 + 24);
        window_->bring_to_foreground();
        EXPECT_TRUE(pump_until([&] { return window_->is_foreground(); }));
        return field;
    }

    // A key that SDL names by the character it types (a French layout's é on the key of 2), and
    // that character's text, as SDL reports them, through the window layer's translation into the
    // window's procedure.
    void press_character_key(SDL_Keycode character, const char* utf8) {
        SDL_Event down{};
        down.key.type = SDL_KEYDOWN;
        down.key.state = SDL_PRESSED;
        down.key.keysym.scancode = SDL_SCANCODE_2;
        down.key.keysym.sym = character;
        SDL_Event text{};
        text.text.type = SDL_TEXTINPUT;
        std::strncpy(text.text.text, utf8, sizeof text.text.text - 1);
        SDL_Event up = down;
        up.key.type = SDL_KEYUP;
        up.key.state = SDL_RELEASED;
        for (const SDL_Event& event : {down, text, up}) {
            std::vector<platform::window_message> messages;
            platform::linux_detail::translate_sdl_event(event, messages);
            for (const platform::window_message& m : messages)
                window_->handle_window_message(m.message, m.wparam, m.lparam);
        }
    }

    // The field as the frame pass draws it, saved for a look; the bright pixels of its text.
    int save_field(label& field, const std::string& name) {
        gl::test::draw_target target(160, 30);
        ui().set_workspace_size(target.width(), target.height());
        blend_as_a_frame();
        ui().enable_fragment_program(2);
        field.draw({5, 4}, 1);
        ui().disable_fragment_program();
        gl().set_enabled(capability::blend, false);
        target.save(name, screenshots);
        int text = 0;
        for (int x = 6; x < 150; ++x)
            for (int y = 6; y < 24; ++y) text += target.pixel(x, y)[0] > 200 ? 1 : 0;
        return text;
    }
};

TEST_F(label_typing_gl_test, typed_keys_reach_the_edited_label_and_enter_commits_it) {
    kelm::test::x11_input input;
    ASSERT_TRUE(input.is_open());
    installed_toolkit_input entry;
    std::vector<event> sent;
    ui().set_event_callback([&sent](event& e) { sent.push_back(e); });
    ui().init_skin(skin_folder);
    label* field = edited_field(input, "old");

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

    EXPECT_GT(save_field(*field, "label_typed_and_committed"), 20) << "the committed text shows";
}

TEST_F(label_typing_gl_test, typed_letters_beyond_ascii_arrive_whole_and_the_caret_steps_over_them) {
    kelm::test::x11_input input;
    ASSERT_TRUE(input.is_open());
    installed_toolkit_input entry;
    ui().init_skin(skin_folder);
    label* field = edited_field(input, "");
    // The keys of these letters in a French and a German layout.
    const KeyCode e_acute = input.remap_key(XK_2, XK_eacute);
    const KeyCode u_umlaut = input.remap_key(XK_bracketleft, XK_udiaeresis);
    ASSERT_NE(e_acute, 0);
    ASSERT_NE(u_umlaut, 0);
    // The first key of the edit types a character too, and no other key came before it.
    press_character_key(0xE9, "\u00e9");
    EXPECT_EQ(field->get_label(), "\u00e9");
    input.tap(XK_a);
    input.tap_code(e_acute);
    input.tap(XK_b);
    ASSERT_TRUE(pump_until([&] { return field->get_label() == "\u00e9a\u00e9b"; })) << field->get_label();
    input.tap(XK_Left);
    input.tap(XK_BackSpace);  // the second letter, both its bytes
    input.tap(XK_Left);
    input.tap(XK_Left);  // over the first one
    input.tap(XK_Delete);
    input.tap(XK_Right);
    input.tap_code(u_umlaut);
    input.tap(XK_Return);
    ASSERT_TRUE(pump_until([&] { return !field->is_editing(); }));
    EXPECT_EQ(field->get_label(), "a\u00fcb");
    EXPECT_GT(save_field(*field, "label_typed_beyond_ascii"), 10) << "the committed text shows";
}

}  // namespace
}  // namespace kelm::velg::test
