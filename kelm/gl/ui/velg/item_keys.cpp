// The default key handling of every item: its own bindings, then the copy and paste keys.

#include "kelm/gl/ui/velg/item.h"

namespace kelm::velg {
namespace {

double flag_value(bool down) { return down ? 1.0 : 0.0; }

// Ctrl alone, first press only: the form every binding of the system takes.
bool is_ctrl_chord(int virtual_key, int wanted, const key_modifier_state& live, int key_state) {
    return key_binding::make(wanted, {true, false, false}, invalid_id, {}).matches(virtual_key, live, key_state);
}

}  // namespace

bool item::key_event(int virtual_key, int& key_state) {
    const key_modifier_state live = get_backend().modifier_keys();
    if (const key_binding* binding = find_matching_binding(extras_.get().key_bindings, virtual_key, live, key_state)) {
        event e;
        if (binding->target_id == invalid_id) {
            e.type = get_type();
            e.id = id_;
        } else {
            e.id = binding->target_id;
        }
        e.event_type = event_kind::key_binding;
        e.i_value = virtual_key;
        e.a_data = flag_value(live.control);
        e.b_data = flag_value(live.alt);
        e.c_data = flag_value(live.shift);
        send_event(std::move(e));
        return true;
    }
    if (!copy_paste_keys_) return false;
    for (const auto& [key, kind] : {std::pair{'C', event_kind::copy}, std::pair{'V', event_kind::paste}}) {
        if (!is_ctrl_chord(virtual_key, key, live, key_state)) continue;
        event e(get_type(), id_);
        e.event_type = kind;
        send_event(std::move(e));
        return true;
    }
    return false;
}

bool item::char_event(char) { return false; }

}  // namespace kelm::velg
