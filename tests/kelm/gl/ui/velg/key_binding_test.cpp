/*
 * Checks how a key press is turned into a command, a menu text or a typed character. A binding
 * joins a key and exact modifiers with a target id, and its state bits tell for which key states
 * it fires. Adding one to a table can push out an older binding, so those tests compare whole
 * lists, in order, as rows of integers. Matching tests one live key event against a binding or a
 * list. The last test leaves bindings aside and checks the character a key types.
 */
#include "kelm/gl/ui/velg/key_binding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelm/gl/ui/velg/key_names.h"
#include "kelm/platform/window_messages.h"
#include "tests/kelm/gl/ui/velg/velg_fixture.h"
#include "tests/support/test_support.h"

namespace kelm::velg::test {
namespace {

using platform::vk_f5;
constexpr key_modifier_state no_keys{};
// The members are in the order ctrl, alt, shift. The shortcut text uses another order, with Shift
// before Alt.
constexpr key_modifier_state ctrl{true, false, false};

// make() sets the states to the first press only; the call to set_value then replaces all bits at
// once, so a caller that wants press and release has to pass both.
key_binding binding(int key, key_modifier_state modifiers, int target, uint32_t states = fire_on_press) {
    key_binding made = key_binding::make(key, modifiers, target, "Command");
    made.states.set_value(states);
    return made;
}

// key, ctrl, alt, shift, target, states of each binding in list order.
std::vector<std::vector<int>> summary(const std::vector<key_binding>& bindings) {
    std::vector<std::vector<int>> rows;
    // The state bits need the cast because they are unsigned, and a braced list of int doesn't
    // accept a narrowing conversion. The flags turn into 0 or 1.
    for (const key_binding& b : bindings)
        rows.push_back({b.key, b.ctrl, b.alt, b.shift, b.target_id, static_cast<int>(b.states.get_value())});
    return rows;
}

TEST(key_binding_test, made_bindings_fire_on_the_first_press_in_global_scope) {
    const key_binding made = key_binding::make('S', ctrl, 7, "Save");
    // Key states are bit positions: a press is bit 1, so its value is 2, and a release is bit 3,
    // with the value 8.
    EXPECT_EQ(made.states.get_value(), 2u);
    EXPECT_EQ(made.scope, "Global");
    EXPECT_EQ(made.name, "Save");
    EXPECT_TRUE(made.text.empty());
    EXPECT_FALSE(made.active_while_modal);
    EXPECT_EQ(made.target_id, 7);
}

TEST(key_binding_test, a_second_binding_of_the_same_chord_and_state_replaces_the_first_and_moves_to_the_end) {
    key_binding_table table;
    table.add_key_binding(binding('S', ctrl, 3));
    table.add_key_binding(binding('S', no_keys, 5));  // other modifiers: kept
    // The target plays no part in the comparison: this has the chord and state of the first
    // binding, so target 3 goes and target 7 is added behind target 5.
    table.add_key_binding(binding('S', ctrl, 7));
    EXPECT_EQ(summary(table.get_global_bindings()),
              (std::vector<std::vector<int>>{{'S', 0, 0, 0, 5, 2}, {'S', 1, 0, 0, 7, 2}}));
}

TEST(key_binding_test, only_the_first_binding_sharing_a_state_bit_is_replaced) {
    key_binding_table table;
    table.add_key_binding(binding(vk_f5, no_keys, 1, fire_on_press));
    table.add_key_binding(binding(vk_f5, no_keys, 2, fire_on_release));
    ASSERT_EQ(table.get_global_bindings().size(), 2u);
    // Press and release together are 2 + 8 = 10, which overlaps both entries. The search stops at
    // the first, so target 1 is removed and target 2 stays, still firing on release beside the new
    // binding.
    table.add_key_binding(binding(vk_f5, no_keys, 3, fire_on_press | fire_on_release));
    EXPECT_EQ(summary(table.get_global_bindings()),
              (std::vector<std::vector<int>>{{vk_f5, 0, 0, 0, 2, 8}, {vk_f5, 0, 0, 0, 3, 10}}));
}

TEST(key_binding_test, matches_the_exact_modifiers_and_the_key_state_bit) {
    const key_binding f5 = binding(vk_f5, no_keys, 1);
    struct probe {
        int key;
        key_modifier_state live;
        int key_state;
        bool fires;
    };
    // Modifiers have to be equal, not merely included: a plain F5 binding stays silent while Shift
    // or Ctrl is held. A held key does not fire it either, since repeating has a bit of its own.
    const probe probes[] = {
        {vk_f5, no_keys, key_state_pressed, true},
        {vk_f5, {false, false, true}, key_state_pressed, false},  // Shift+F5
        {vk_f5, ctrl, key_state_pressed, false},
        {vk_f5, no_keys, key_state_repeated, false},
        {vk_f5, no_keys, key_state_released, false},
        {'S', no_keys, key_state_pressed, false},
    };
    for (const probe& p : probes)
        EXPECT_EQ(f5.matches(p.key, p.live, p.key_state), p.fires) << p.key << " state " << p.key_state;

    const key_binding held = binding(vk_f5, no_keys, 1, fire_on_press | fire_on_repeat);
    EXPECT_TRUE(held.matches(vk_f5, no_keys, key_state_repeated));
}

TEST(key_binding_test, a_key_state_past_the_bits_is_reported_and_does_not_match) {
    const kelm::test::log_capture log;
    // The field has 32 bits, numbered 0 to 31, so 32 is the first position outside it. All bits
    // are set, so the refusal can't come from a cleared bit. The log capture has to exist before
    // this call to see the message.
    EXPECT_FALSE(binding(vk_f5, no_keys, 1, 0xFFFFFFFFu).matches(vk_f5, no_keys, 32));
    EXPECT_TRUE(log.contains("bit_field::get_bit_value : invalid bit index", log_level_error));
}

TEST(key_binding_test, the_first_match_of_a_list_is_taken_and_modal_boxes_stop_all_but_marked_ones) {
    std::vector<key_binding> list{binding('S', ctrl, 1), binding('S', ctrl, 2), binding(vk_f5, no_keys, 3)};
    const key_binding* found = find_matching_binding(list, 'S', ctrl, key_state_pressed);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->target_id, 1);
    EXPECT_EQ(find_matching_binding(list, 'S', no_keys, key_state_pressed), nullptr);

    EXPECT_TRUE(found->may_fire_while(false));
    EXPECT_FALSE(found->may_fire_while(true));
    // found points into this vector, so the flag is changed in place; adding an element could move
    // the storage and leave the pointer dangling.
    list[0].active_while_modal = true;
    EXPECT_TRUE(list[0].may_fire_while(true));
}

TEST(key_binding_test, bindings_for_a_target_come_in_list_order) {
    key_binding_table table;
    table.add_key_binding(binding('S', ctrl, 9));
    table.add_key_binding(binding(vk_f5, no_keys, 4));
    table.add_key_binding(binding(vk_f5, ctrl, 9));
    EXPECT_TRUE(table.get_key_bindings_for_target(42).empty());
    EXPECT_EQ(summary(table.get_key_bindings_for_target(9)),
              (std::vector<std::vector<int>>{{'S', 1, 0, 0, 9, 2}, {vk_f5, 1, 0, 0, 9, 2}}));
    // 9 is a target id here, not an owner. Bindings added without an owner appear only in the
    // global list.
    EXPECT_TRUE(table.get_bindings_of_owner(9).empty());
}

class key_binding_interface_test : public velg_test {};

TEST_F(key_binding_interface_test, the_interface_keeps_the_global_list_for_menus) {
    ui().add_key_binding(binding('S', ctrl, 3));
    ui().add_key_binding(binding('S', ctrl, 7));
    // Stops the test if the list is empty, because front() on an empty vector is undefined.
    ASSERT_EQ(ui().get_key_bindings_for_target(7).size(), 1u);
    EXPECT_EQ(ui().get_key_bindings_for_target(7).front().shortcut_text(), "Ctrl+S");
    EXPECT_TRUE(ui().get_key_bindings_for_target(3).empty());
}

TEST(shortcut_text_test, prefixes_ctrl_shift_alt_then_the_key_name) {
    struct shortcut_case {
        int key;
        key_modifier_state modifiers;
        std::string text;
    };
    // The texts are compared whole, so the blank after F1 counts. A key without a name still keeps
    // its prefixes, which gives "Ctrl+" for 220 and an empty text for 255 alone.
    const shortcut_case cases[] = {
        {vk_f5, {true, true, false}, "Ctrl+Alt+F5"},
        {vk_f5, {true, true, true}, "Ctrl+Shift+Alt+F5"},
        {112, no_keys, "F1 "},
        {220, ctrl, "Ctrl+"},  // a key without a name
        {33, {false, false, true}, "Shift+Page up"},
        {37, no_keys, "Left arrow"},
        {96, no_keys, "NUM 0"},
        {105, no_keys, "NUM 9"},
        {'7', no_keys, "7"},
        {'Q', no_keys, "Q"},
        {12, no_keys, "Break"},
        {187, no_keys, "+"},
        {108, no_keys, "\\"},
        {165, no_keys, "RAlt"},
        {192, no_keys, "~"},
        {255, no_keys, ""},
    };
    for (const shortcut_case& c : cases)
        EXPECT_EQ(key_binding::make(c.key, c.modifiers, 1, "").shortcut_text(), c.text) << c.key;
}

TEST(predefined_key_bindings_test, are_eighteen_plain_bindings_named_after_their_keys) {
    const std::vector<key_binding>& predefined = predefined_key_bindings();
    // Ends the test on a wrong count before front() and back() are used.
    ASSERT_EQ(predefined.size(), 18u);
    EXPECT_EQ(predefined.front().name, "Delete");
    EXPECT_EQ(predefined.front().key, 46);
    EXPECT_EQ(predefined.back().name, "F12");
    EXPECT_EQ(predefined.back().key, 123);
    for (const key_binding& b : predefined) {
        EXPECT_FALSE(b.ctrl || b.alt || b.shift) << b.name;
        // They have no command attached: the id is the invalid one, and only the key, the name and
        // the press state are filled in.
        EXPECT_EQ(b.target_id, invalid_id);
        EXPECT_EQ(b.states.get_value(), 2u);
    }
}

}  // namespace
}  // namespace kelm::velg::test

namespace kelm::velg {
namespace {

TEST(key_code_to_text_test, types_the_us_layout_with_and_without_shift) {
    struct text_case {
        int key;
        bool shift;
        std::string text;
    };
    const text_case cases[] = {
        {65, false, "a"},  {65, true, "A"},   {49, false, "1"},  {49, true, "!"},  {48, true, ")"},
        {96, false, "0"},  {96, true, ""},    {105, false, "9"}, {106, false, "*"}, {107, false, "+"},
        {109, false, "-"}, {110, false, "."}, {111, false, "/"}, {108, false, ""},  {32, true, " "},
        {186, true, ":"},  {188, false, ","}, {190, true, ">"},  {192, false, "`"}, {220, false, "\\"},
        {220, true, "|"},  {222, true, "\""}, {223, false, ""},  {113, false, ""},  {13, false, ""},
    };
    // Ctrl and Alt are held in all cases, which shows that only Shift affects the text. The keypad
    // zero types nothing with Shift, and 108 types nothing here although it has a name in shortcut
    // texts.
    for (const text_case& c : cases) EXPECT_EQ(key_code_to_text(c.key, {true, true, c.shift}), c.text) << c.key;
}

}  // namespace
}  // namespace kelm::velg
