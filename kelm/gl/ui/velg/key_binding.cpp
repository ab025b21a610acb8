/*
 * Key events are answered by walking ordered lists of bindings: find_matching_binding asks matches
 * for each entry and stops at the first hit, so list order settles ties. The table keeps one
 * global list and one list per owner id. add_key_binding works on the global list alone, and
 * lookups by target read both.
 */
#include "kelm/gl/ui/velg/key_binding.h"

#include <algorithm>

#include "kelm/gl/ui/velg/key_names.h"

namespace kelm::velg {

key_binding key_binding::make(int key, key_modifier_state modifiers, int target_id, std::string name) {
    key_binding binding;
    binding.key = key;
    binding.ctrl = modifiers.control;
    binding.alt = modifiers.alt;
    binding.shift = modifiers.shift;
    binding.target_id = target_id;
    binding.name = std::move(name);
    return binding;
}

// The key's name comes from its code, not from `name`: the predefined "Delete" binding (46) with
// Ctrl and Shift set reads "Ctrl+Shift+Del".
std::string key_binding::shortcut_text() const {
    std::string text;
    if (ctrl) text += "Ctrl+";
    if (shift) text += "Shift+";
    if (alt) text += "Alt+";
    return text + get_key_name(key);
}

// Modifiers must be equal, so a Ctrl binding stays silent while Ctrl+Shift is held. key_state is a
// bit number, not a mask: released is 3 and tests the bit of value 8.
bool key_binding::matches(int virtual_key, const key_modifier_state& live, int key_state) const {
    return key == virtual_key && ctrl == live.control && alt == live.alt && shift == live.shift &&
           states.get_bit_value(key_state);
}

// The result points into `bindings`, so it must not be kept across a change to that list.
const key_binding* find_matching_binding(const std::vector<key_binding>& bindings, int virtual_key,
                                         const key_modifier_state& live, int key_state) {
    for (const key_binding& binding : bindings)
        if (binding.matches(virtual_key, live, key_state)) return &binding;
    return nullptr;
}

const std::vector<key_binding>& predefined_key_bindings() {
    static const std::vector<key_binding> bindings = [] {
        const std::pair<const char*, int> keys[] = {
            {"Delete", 46}, {"Down", 40}, {"Left", 37}, {"Right", 39}, {"Up", 38},   {"Space", 32},
            {"F1", 112},    {"F2", 113},  {"F3", 114},  {"F4", 115},   {"F5", 116},  {"F6", 117},
            {"F7", 118},    {"F8", 119},  {"F9", 120},  {"F10", 121},  {"F11", 122}, {"F12", 123},
        };
        std::vector<key_binding> made;
        for (const auto& [name, key] : keys) made.push_back(key_binding::make(key, {}, invalid_id, name));
        return made;
    }();
    return bindings;
}

void key_binding_table::add_key_binding(const key_binding& binding) {
    const auto same_chord = [&binding](const key_binding& held) {
        // Press (2) against press and repeat (6) shares bit 2 and counts as the same chord; press
        // against release (8) shares none, so both stay. The target is not compared: a new binding
        // can take a chord from another target.
        return held.key == binding.key && held.ctrl == binding.ctrl && held.alt == binding.alt &&
               held.shift == binding.shift && (held.states.get_value() & binding.states.get_value()) != 0;
    };
    const auto replaced = std::find_if(global_key_bindings_.begin(), global_key_bindings_.end(), same_chord);
    if (replaced != global_key_bindings_.end()) global_key_bindings_.erase(replaced);
    global_key_bindings_.push_back(binding);
}

std::vector<key_binding> key_binding_table::get_key_bindings_for_target(int id) const {
    std::vector<key_binding> found;
    const auto collect = [&found, id](const std::vector<key_binding>& bindings) {
        // Only target_id is compared, so a binding left at invalid_id is not found under its
        // owner's id.
        std::copy_if(bindings.begin(), bindings.end(), std::back_inserter(found),
                     [id](const key_binding& binding) { return binding.target_id == id; });
    };
    collect(global_key_bindings_);
    for (const auto& [owner, bindings] : key_bindings_by_owner_) collect(bindings);
    return found;
}

const std::vector<key_binding>& key_binding_table::get_bindings_of_owner(int owner_id) const {
    // A static empty list keeps the returned reference valid, and find leaves the map without an
    // entry for an unknown owner.
    static const std::vector<key_binding> none;
    const auto found = key_bindings_by_owner_.find(owner_id);
    return found == key_bindings_by_owner_.end() ? none : found->second;
}

}  // namespace kelm::velg
