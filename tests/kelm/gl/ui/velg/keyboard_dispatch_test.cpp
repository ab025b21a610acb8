// The keyboard dispatch: key states, the order in which the focused item, its ancestors and
// owners, the foreground window and the global bindings are asked, the modal rule, Escape for an
// open pop-up, the container and item default keys, typed characters, and handlers that delete
// what the walk is about to reach.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "kelm/gl/ui/velg/contextual_menu.h"
#include "kelm/gl/ui/velg/container.h"
#include "kelm/gl/ui/velg/message_box.h"
#include "kelm/gl/ui/velg/widget.h"
#include "kelm/platform/window_messages.h"
#include "tests/kelm/gl/ui/velg/velg_fixture.h"

namespace kelm::velg::test {
namespace {

using platform::vk_down;
using platform::vk_escape;
using platform::vk_f3;
using platform::vk_f4;
using platform::vk_f5;
using platform::vk_left;

// An item whose key and character handlers run what a test gives them.
class keyed_item : public test_item {
public:
    keyed_item(int id) : test_item("keyed", id) {}
    bool key_event(int virtual_key, int& key_state) override {
        ++keys;
        // With on_key set the base handling is skipped and the handler's result goes straight back
        // to the dispatch. Nothing of the item is read after the call, because the handler may
        // have deleted the item together with the function being run.
        if (on_key) return on_key();
        return test_item::key_event(virtual_key, key_state);
    }
    bool char_event(char character) override {
        // The character is recorded before on_char decides, so a refused one is in typed as well.
        // That is how a test can tell a character that was offered from one that never arrived.
        typed.push_back(character);
        return on_char ? on_char() : false;
    }
    std::function<bool()> on_key;
    std::function<bool()> on_char;
    int keys = 0;
    std::string typed;
};

class keyboard_test : public velg_test {
protected:
    void SetUp() override {
        velg_test::SetUp();
        ui().set_event_callback([this](event& e) { events.push_back(e); });
    }
    // The raw state is 1 for a key reported down and 3 for its release. A second 1 without a 3
    // between is how the tests make a repeat.
    bool key(int virtual_key, int raw_state) { return ui().on_key(virtual_key, raw_state); }
    bool press(int virtual_key) { return key(virtual_key, 1); }
    // Returns what the press returned and drops the result of the release. The release has to be
    // sent, or the next tap of the same key would count as a repeat.
    bool tap(int virtual_key) {
        const bool handled = press(virtual_key);
        key(virtual_key, 3);
        return handled;
    }
    // Sets only what the metrics report and sends no key. The modifiers stay held for the taps
    // that follow until another call changes them.
    void hold_modifiers(bool ctrl, bool alt, bool shift) { metrics_->set_modifier_keys({ctrl, alt, shift}); }
    widget* add_window(int id) {
        auto* window = new widget("window", id, true, true, false, {0, 0});
        ui().add_top_container(window);
        return window;
    }
    keyed_item* add_keyed(container& parent, int id) {
        auto* child = new keyed_item(id);
        parent.insert_item(child);
        return child;
    }
    static key_binding binding(int key, int target, uint32_t states = fire_on_press) {
        key_binding made = key_binding::make(key, {}, target, "binding");
        made.states = bit_field<uint32_t>(states);
        return made;
    }
    // Keeps the arrival order and leaves out other kinds of event, such as closed, copy or a
    // message box's answer, so a test can compare who answered and in which order.
    std::vector<int> binding_targets() const {
        std::vector<int> targets;
        for (const event& e : events)
            if (e.event_type == event_kind::key_binding) targets.push_back(e.id);
        return targets;
    }

    std::vector<event> events;
};

TEST_F(keyboard_test, a_held_key_fires_a_press_binding_once_and_a_repeat_binding_on_every_repeat) {
    for (const auto& [states, fired] : {std::pair{fire_on_press, 1u}, std::pair{fire_on_press | fire_on_repeat, 4u}}) {
        // Each round needs a new interface, since the binding of the round before would still be
        // there and fire as well. The callback belongs to the old interface too and has to be set
        // again.
        velg_interface::destroy_instance();
        events.clear();
        ui().set_event_callback([this](event& e) { events.push_back(e); });
        ui().add_key_binding(binding(vk_f5, 500, states));
        // Four reports without a release are one press and three repeats: a press binding fires
        // once, one that also has fire_on_repeat fires 1 + 3 = 4 times.
        for (int n = 0; n < 4; ++n) press(vk_f5);
        key(vk_f5, 3);
        EXPECT_EQ(binding_targets().size(), fired) << states;
    }
}

TEST_F(keyboard_test, another_key_between_makes_the_next_report_a_fresh_press) {
    ui().add_key_binding(binding(vk_f5, 500, fire_on_press));
    press(vk_f5);
    // F5 is not released before or after this. The A alone makes the second F5 a new press; taken
    // as a repeat it would not fire the press-only binding, and only one 500 would arrive.
    press('A');
    press(vk_f5);
    key(vk_f5, 3);
    EXPECT_EQ(binding_targets(), (std::vector<int>{500, 500}));
}

TEST_F(keyboard_test, a_key_down_when_the_interface_goes_is_a_fresh_press_for_the_next_one) {
    // The key is left down on purpose. If its state outlived the interface, the press below would
    // be a repeat and the press-only binding would stay silent.
    press(vk_f5);
    velg_interface::destroy_instance();
    ui().set_event_callback([this](event& e) { events.push_back(e); });
    ui().add_key_binding(binding(vk_f5, 500, fire_on_press));
    press(vk_f5);
    key(vk_f5, 3);
    EXPECT_EQ(binding_targets(), std::vector<int>{500});
}

TEST_F(keyboard_test, the_focused_item_then_its_ancestors_then_the_foreground_then_the_global_list_are_asked) {
    widget* window = add_window(10);
    auto* inner = new container("inner", 20, true, false, true, {0, 0});
    window->insert_item(inner);
    keyed_item* focused = add_keyed(*inner, 30);
    ui().set_focus(focused);
    ui().add_key_binding(binding('G', 900));
    ui().add_owner_key_binding(20, binding('P', 800));
    ui().add_owner_key_binding(10, binding('W', 700));
    focused->add_key_binding(binding('I', invalid_id));

    tap('I');
    tap('P');
    tap('W');
    tap('G');
    // Bound nowhere, so the key passes through the whole chain and comes back unhandled.
    EXPECT_FALSE(tap('Z'));
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].id, 30);  // the item's own binding names the item itself
    EXPECT_EQ(events[0].type, type_id::button);
    EXPECT_EQ(events[1].id, 800);
    EXPECT_EQ(events[1].string_id, inner->get_str_id());
    EXPECT_EQ(events[2].id, 700);
    EXPECT_EQ(events[3].id, 900);
    EXPECT_EQ(events[3].string_id, "");
    // Five taps of two reports each make 10. The focused item is asked first, so it also sees the
    // keys that another level answers in the end and the one nobody takes.
    EXPECT_EQ(focused->keys, 10);  // every press and every release
}

TEST_F(keyboard_test, binding_events_carry_the_tracked_modifiers) {
    ui().add_key_binding(key_binding::make(vk_f5, {true, false, true}, 500, "b"));
    key(17, 1);
    key(16, 1);
    hold_modifiers(true, false, true);
    press(vk_f5);
    // The two modifier keys pressed above send no event of their own. The one event has the key in
    // i_value and ctrl, alt and shift as 1 or 0 in a_data, b_data and c_data.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].i_value, vk_f5);
    EXPECT_EQ(events[0].a_data, 1.0);
    EXPECT_EQ(events[0].b_data, 0.0);
    EXPECT_EQ(events[0].c_data, 1.0);
}

TEST_F(keyboard_test, a_modal_box_stops_unmarked_global_and_window_bindings_but_not_the_focus_chain) {
    widget* window = add_window(10);
    keyed_item* focused = add_keyed(*window, 30);
    ui().add_key_binding(binding('G', 900));
    key_binding marked = binding('M', 901);
    marked.active_while_modal = true;
    ui().add_key_binding(marked);
    ui().push_message_box(new message_box("box", 50, {0, 0}, true), false);
    ui().add_owner_key_binding(50, binding('B', 600));
    ui().add_owner_key_binding(30, binding('C', 601));
    // Puts the focus back on an item outside the box while the box is still modal, so that the
    // chain of the focused item can be told apart from the global list.
    ui().give_focus_directly(focused);

    EXPECT_FALSE(tap('G'));
    EXPECT_TRUE(tap('M'));
    // This binding is not marked for modal use either. It fires because it belongs to the focused
    // item 30, which is asked before the modal rule applies.
    EXPECT_TRUE(tap('C'));
    EXPECT_EQ(binding_targets(), (std::vector<int>{901, 601}));
}

TEST_F(keyboard_test, keys_climb_from_a_pop_up_to_its_owner_but_not_out_of_a_contextual_menu) {
    widget* window = add_window(10);
    keyed_item* owner = add_keyed(*window, 30);
    ui().add_owner_key_binding(30, binding('O', 700));
    // The same key is bound on the owner and on its window so that the target shows the path: 700
    // means the walk climbed to the owner, 701 that it skipped the owner and reached the
    // foreground window.
    ui().add_owner_key_binding(10, binding('O', 701));  // also the foreground window's
    auto pop_up = std::make_unique<pop_up_widget>(owner);
    ui().give_focus_directly(pop_up.get());
    tap('O');
    auto menu = std::make_unique<contextual_menu>("menu", 40, owner);
    ui().give_focus_directly(menu.get());
    tap('O');
    EXPECT_EQ(binding_targets(), (std::vector<int>{700, 701}));
    // The menu and the pop-up are locals that go at the end of this test, before the fixture does.
    // The focus is taken away while they still exist.
    ui().give_focus_directly(nullptr);
}

TEST_F(keyboard_test, escape_closes_the_open_pop_up_unless_a_binding_takes_it) {
    widget* window = add_window(10);
    keyed_item* owner = add_keyed(*window, 30);
    auto pop_up = std::make_unique<pop_up_widget>(owner);
    ui().set_active_popup(pop_up.get());
    ui().add_key_binding(binding(vk_escape, 900));
    EXPECT_TRUE(tap(vk_escape));
    // The binding was asked first and took Escape, so the pop-up is still the active one.
    EXPECT_EQ(ui().get_active_popup(), pop_up.get());

    velg_interface::destroy_instance();
    events.clear();
    ui().set_event_callback([this](event& e) { events.push_back(e); });
    window = add_window(10);
    owner = add_keyed(*window, 30);
    auto second = std::make_unique<pop_up_widget>(owner);
    ui().set_active_popup(second.get());
    EXPECT_TRUE(tap(vk_escape));
    EXPECT_EQ(ui().get_active_popup(), nullptr);
    // Closing only hides the pop-up. The test's unique_ptr still owns it, so it can be read here.
    EXPECT_FALSE(second->is_visible());
}

TEST_F(keyboard_test, ctrl_f4_closes_a_window_with_a_close_button_and_passes_on_elsewhere) {
    widget* closable = add_window(10);
    hold_modifiers(true, false, false);
    EXPECT_TRUE(tap(vk_f4));
    EXPECT_FALSE(closable->is_visible());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event_type, event_kind::closed);

    events.clear();
    // Differs from the windows of add_window in the third flag, which is true here and false
    // there. Ctrl+F4 leaves this window open and goes on to the global binding.
    auto* fixed = new widget("fixed", 11, true, true, true, {0, 0});
    ui().add_top_container(fixed);
    ui().add_key_binding(key_binding::make(vk_f4, {true, false, false}, 900, "b"));
    EXPECT_TRUE(tap(vk_f4));
    EXPECT_TRUE(fixed->is_visible());
    EXPECT_EQ(binding_targets(), (std::vector<int>{900}));
}

TEST_F(keyboard_test, copy_and_paste_keys_post_once_per_press_with_ctrl_alone) {
    widget* window = add_window(10);
    keyed_item* focused = add_keyed(*window, 30);
    focused->set_copy_paste_keys(true);
    ui().set_focus(focused);
    hold_modifiers(true, false, false);
    // The second press comes without a release and is a repeat, so it posts no second copy.
    // Further down, Ctrl+Shift+C posts nothing either, which leaves two events: one copy and one
    // paste.
    press('C');
    press('C');
    key('C', 3);
    tap('V');
    hold_modifiers(true, false, true);
    tap('C');
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].event_type, event_kind::copy);
    EXPECT_EQ(events[1].event_type, event_kind::paste);
    EXPECT_EQ(events[1].id, 30);
}

TEST_F(keyboard_test, the_arrow_shortcuts_need_all_three_modifiers_and_down_is_none) {
    // Both arrows are bound with the same modifiers. Down has no built-in meaning and reaches its
    // binding 900; left is taken first, so 901 never arrives.
    ui().add_key_binding(key_binding::make(vk_down, {true, true, true}, 900, "b"));
    ui().add_key_binding(key_binding::make(vk_left, {true, true, true}, 901, "b"));
    hold_modifiers(true, true, true);
    EXPECT_TRUE(tap(vk_down));
    EXPECT_TRUE(tap(vk_left));  // swallowed even without a window to maximise
    EXPECT_EQ(binding_targets(), (std::vector<int>{900}));
}

TEST_F(keyboard_test, f3_always_brings_the_windows_into_view_and_f9_needs_all_three_modifiers) {
    widget* window = add_window(10);
    window->set_position(-500, -500);
    ui().set_workspace_size(800, 600);
    ui().add_key_binding(binding(vk_f3, 900));
    ui().add_key_binding(binding(120, 901));
    // Key 120 is F9. Without modifiers it reaches 901 and with ctrl and alt 902: as long as one of
    // the three is not held, the built-in shortcut does not take the key.
    ui().add_key_binding(key_binding::make(120, {true, true, false}, 902, "b"));
    hold_modifiers(false, false, true);
    EXPECT_TRUE(tap(vk_f3));
    EXPECT_EQ(window->get_position(), (vec2i{0, 0}));
    hold_modifiers(false, false, false);
    EXPECT_TRUE(tap(120));
    hold_modifiers(true, true, false);
    EXPECT_TRUE(tap(120));
    EXPECT_EQ(binding_targets(), (std::vector<int>{901, 902}));
}

TEST_F(keyboard_test, characters_climb_the_parents_until_one_takes_them_and_nothing_during_a_drag) {
    widget* window = add_window(10);
    // A sibling of inner, not an ancestor of the focused item. A character climbs from 30 through
    // inner to the window and must pass this one by, so its typed stays empty.
    keyed_item* middle = add_keyed(*window, 20);
    auto* inner = new container("inner", 25, true, false, true, {0, 0});
    window->insert_item(inner);
    keyed_item* focused = add_keyed(*inner, 30);
    ui().set_focus(focused);
    EXPECT_FALSE(ui().on_char('x'));
    focused->on_char = [] { return true; };
    EXPECT_TRUE(ui().on_char('y'));
    EXPECT_EQ(focused->typed, "xy");
    EXPECT_EQ(middle->typed, "");

    ui().begin_drag(drag_data{});
    EXPECT_FALSE(ui().on_char('z'));
    EXPECT_FALSE(tap('Q'));
    EXPECT_EQ(focused->typed, "xy");
}

TEST_F(keyboard_test, a_message_box_answers_a_pressed_shortcut_key_and_only_once) {
    auto* box = new message_box("box", "text", 50, {0, 0}, true, message_box_button("Yes", 1, event(), 13),
                                message_box_button("No", 0, event(), 27), nullptr);
    ui().push_message_box(box, false);
    EXPECT_FALSE(tap('Y'));
    // Escape is the shortcut of the No button, whose value is 0, so this press gives the box its
    // answer.
    press(vk_escape);
    EXPECT_FALSE(press(vk_escape));  // a repeat presses no button
    key(vk_escape, 3);
    EXPECT_TRUE(tap(13));  // still the modal focus until the frame pass, but answered already
    // Drawing is the frame pass that takes the answered box away. After it Enter has nobody to
    // take it, and the single 0 in the results shows that the Enter before it added no second
    // answer.
    ui().draw();
    EXPECT_TRUE(ui().get_pop_ups().empty());
    EXPECT_FALSE(tap(13));
    std::vector<int> results;
    for (const event& e : events)
        if (e.type == type_id::message_box) results.push_back(e.i_value);
    EXPECT_EQ(results, std::vector<int>{0});
}

TEST_F(keyboard_test, a_key_handler_that_deletes_its_own_window_ends_the_walk) {
    widget* window = add_window(10);
    keyed_item* focused = add_keyed(*window, 30);
    ui().set_focus(focused);
    ui().add_key_binding(binding('D', 900));
    // The handler returns false, which would normally send the key on to the ancestors and the
    // global D binding. With the window gone the walk stops, reports the key as handled and leaves
    // no focus behind.
    focused->on_key = [this, window] {
        ui().remove_top_container(window, true);
        return false;
    };
    EXPECT_TRUE(tap('D'));
    EXPECT_TRUE(binding_targets().empty());
    EXPECT_EQ(ui().get_focused_item(), nullptr);
}

TEST_F(keyboard_test, a_character_handler_that_deletes_its_own_window_ends_the_walk) {
    widget* window = add_window(10);
    keyed_item* focused = add_keyed(*window, 30);
    ui().set_focus(focused);
    focused->on_char = [this, window] {
        ui().remove_top_container(window, true);
        return false;
    };
    // Unlike a key, the character comes back unhandled. The parents it would have climbed to went
    // with the window and are not asked.
    EXPECT_FALSE(ui().on_char('x'));
}

}  // namespace
}  // namespace kelm::velg::test
