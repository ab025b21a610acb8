#pragma once
// key_binding: a key with a fixed set of Ctrl, Alt and Shift, pressed, held or released, tied to
// the id whose click it stands for; and key_binding_table, the interface's global bindings and
// bindings by owner with the replacement rule that keeps one binding per key chord and state.
// Which lists the keyboard dispatch asks, and in what order, belongs to the dispatch.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kelm/bit_field.h"
#include "kelm/gl/ui/velg/velg_types.h"
#include "kelm/key_modifier_state.h"

namespace kelm::velg {

// The key states the dispatch computes for a key event.
inline constexpr int key_state_pressed = 1;
inline constexpr int key_state_repeated = 2;
inline constexpr int key_state_released = 3;

// `states` values: bit n set fires on key state n.
inline constexpr uint32_t fire_on_press = 1u << key_state_pressed;
inline constexpr uint32_t fire_on_repeat = 1u << key_state_repeated;
inline constexpr uint32_t fire_on_release = 1u << key_state_released;

struct key_binding {
    int key = 0;  // Windows virtual-key code
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
    // invalid_id stands for the item that owns the binding.
    int target_id = invalid_id;
    bit_field<uint32_t> states{fire_on_press};
    std::string text;
    std::string name;
    std::string scope = "Global";
    bool active_while_modal = false;

    // The form every binding of the system takes: fires on the first press only, global scope.
    static key_binding make(int key, key_modifier_state modifiers, int target_id, std::string name);

    // "Ctrl+", "Shift+", "Alt+" as set, then the key's display name.
    std::string shortcut_text() const;
    // Same key, each modifier equal to the live one, and bit `key_state` of `states` set.
    bool matches(int virtual_key, const key_modifier_state& live, int key_state) const;
    // Whether the binding may fire from a top container or the global list.
    bool may_fire_while(bool modal) const { return !modal || active_while_modal; }
};

// The first binding of the list that matches, or null.
const key_binding* find_matching_binding(const std::vector<key_binding>& bindings, int virtual_key,
                                         const key_modifier_state& live, int key_state);

// One constant binding per key: Delete, the arrows, Space and F1 to F12, without modifiers,
// owned by the item that holds them. No list holds them unless a caller adds them.
const std::vector<key_binding>& predefined_key_bindings();

class key_binding_table {
public:
    // Erases the first global binding with the same key and modifiers whose states share a bit
    // with the new one, then appends the new one.
    void add_key_binding(const key_binding& binding);
    // Copies of the global bindings that target the id, in list order, then those of each owner
    // in ascending owner id.
    std::vector<key_binding> get_key_bindings_for_target(int id) const;

    const std::vector<key_binding>& get_global_bindings() const { return global_key_bindings_; }
    // The bindings owned by the item id (empty when it has none).
    const std::vector<key_binding>& get_bindings_of_owner(int owner_id) const;
    // Appended to the owner's list: the keyboard dispatch asks it while the owner is on the way
    // from the focused item up, or is the foreground top container.
    void add_owner_key_binding(int owner_id, const key_binding& binding) {
        key_bindings_by_owner_[owner_id].push_back(binding);
    }

private:
    std::vector<key_binding> global_key_bindings_;
    std::map<int, std::vector<key_binding>> key_bindings_by_owner_;
};

}  // namespace kelm::velg
