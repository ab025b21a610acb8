// The interface's keyboard dispatch: modifier tracking, key states, the built-in shortcuts, and
// the order in which items, the foreground window and the bindings are offered a key. Every
// call into an item may delete it or its ancestors, so each walk checks that its next target
// still lives before it touches it.

#include <vector>

#include "kelm/gl/ui/velg/container.h"
#include "kelm/gl/ui/velg/item_watch_list.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg/widget.h"
#include "kelm/platform/window_messages.h"

namespace kelm::velg {

using kelm::platform::vk_escape;
using kelm::platform::vk_f3;
using kelm::platform::vk_f4;
using kelm::platform::vk_f9;
using kelm::platform::vk_left;
using kelm::platform::vk_up;
using kelm::platform::vk_right;
namespace {

constexpr int raw_key_down = 1;
constexpr int raw_key_up = 3;

// One pair for the whole process: a key held down repeats only while no other key came between.
struct last_key_record {
    int key = 0;
    int state = key_state_released;
};
last_key_record last_key;

int compute_key_state(int virtual_key, int raw_key_state) {
    if (raw_key_state == raw_key_up) {
        last_key.state = key_state_released;
    } else if (raw_key_state == raw_key_down) {
        const bool held = virtual_key == last_key.key &&
                          (last_key.state == key_state_pressed || last_key.state == key_state_repeated);
        last_key.state = held ? key_state_repeated : key_state_pressed;
    }
    last_key.key = virtual_key;
    return last_key.state;
}

bool all_modifiers(const key_modifier_state& live) { return live.control && live.alt && live.shift; }

// Where a key climbs from an item without a parent: a pop-up to the item that opened it, a
// widget to its owner; nothing else (a contextual menu is not climbed out of).
item* next_in_chain(const item& current) {
    if (container* parent = current.get_parent()) return parent;
    const auto* as_pop_up = dynamic_cast<const pop_up_widget*>(&current);
    if (current.get_type() == type_id::pop_up_widget && as_pop_up) return as_pop_up->get_owner_item();
    const auto* as_widget = dynamic_cast<const widget*>(&current);
    if (current.get_type() == type_id::widget && as_widget) return as_widget->get_owner();
    return nullptr;
}

}  // namespace

void velg_interface::forget_last_key() {
    last_key = {};
}

bool velg_interface::on_key(int virtual_key, int& raw_key_state) {
    check_gui_thread();
    key_signal_.emit(virtual_key, raw_key_state);
    track_modifiers(virtual_key, raw_key_state);
    int key_state = compute_key_state(virtual_key, raw_key_state);
    if (drag_active_) {
        // A modifier pressed or released during the drag can change what the drop would do.
        refresh_drop_target();
        process_events();
        return false;
    }
    bool handled = raw_key_state == raw_key_down && run_builtin_shortcut(virtual_key);
    if (!handled) handled = offer_key_to_focus_chain(virtual_key, key_state);
    if (!handled) handled = offer_key_to_foreground(virtual_key, key_state);
    if (!handled) handled = offer_key_to_global_bindings(virtual_key, key_state);
    if (!handled && raw_key_state == raw_key_down && virtual_key == vk_escape && active_pop_up_) {
        set_active_popup(nullptr);
        handled = true;
    }
    process_events();
    return handled;
}

bool velg_interface::on_char(char character) {
    check_gui_thread();
    bool taken = false;
    item* current = drag_active_ ? nullptr : focused_item_;
    while (current) {
        const item_watch_list watched({current});
        if (current->char_event(character)) {
            taken = true;
            break;
        }
        if (!watched.at(0)) break;
        current = current->get_parent();
    }
    process_events();
    return taken;
}

void velg_interface::track_modifiers(int virtual_key, int raw_key_state) {
    const bool down = raw_key_state == raw_key_down;
    if (virtual_key == 16) shift_down_ = down;
    if (virtual_key == 17) ctrl_down_ = down;
    if (virtual_key == 18) alt_down_ = down;
}

bool velg_interface::run_builtin_shortcut(int virtual_key) {
    const key_modifier_state live = get_backend().modifier_keys();
    if (virtual_key == vk_f9 && all_modifiers(live)) {
        skin_.load_images(skin_.get_folder());
        return true;
    }
    if ((virtual_key == vk_left || virtual_key == vk_up || virtual_key == vk_right) && all_modifiers(live)) {
        if (!top_containers_.empty() && top_containers_.back())
            maximize(top_containers_.back(), virtual_key == vk_left ? -1 : virtual_key == vk_up ? 0 : 1);
        return true;
    }
    if (virtual_key == vk_f3) {
        bring_containers_into_view(false);
        return true;
    }
    // The screenshot chord goes by the tracked flags, like the values of the events.
    if (virtual_key == vk_f4 && ctrl_down_ && alt_down_) {
        take_screenshots(shift_down_);
        return true;
    }
    return false;
}

bool velg_interface::offer_key_to_focus_chain(int virtual_key, int& key_state) {
    const key_modifier_state live = get_backend().modifier_keys();
    item* current = focused_item_;
    while (current) {
        const item_watch_list watched({current});
        if (current->key_event(virtual_key, key_state)) return true;
        // The handler deleted the item (perhaps with its window): the key was its.
        if (!watched.at(0)) return true;
        const key_binding* binding = find_matching_binding(key_bindings_.get_bindings_of_owner(current->get_id()),
                                                           virtual_key, live, key_state);
        if (binding) {
            queue_binding_event(*binding, virtual_key, current->get_str_id());
            return true;
        }
        current = next_in_chain(*current);
    }
    return false;
}

bool velg_interface::offer_key_to_foreground(int virtual_key, int& key_state) {
    if (top_containers_.empty()) return false;
    container* top = top_containers_.back();
    if (!top || !top->is_visible() || !top->is_enabled()) return false;
    const item_watch_list watched({top});
    if (top->key_event(virtual_key, key_state) || !watched.at(0)) return true;
    const key_binding* binding = find_matching_binding(key_bindings_.get_bindings_of_owner(top->get_id()),
                                                       virtual_key, get_backend().modifier_keys(), key_state);
    if (!binding || !binding->may_fire_while(modal_)) return false;
    queue_binding_event(*binding, virtual_key, top->get_str_id());
    return true;
}

bool velg_interface::offer_key_to_global_bindings(int virtual_key, int key_state) {
    const key_binding* binding = find_matching_binding(key_bindings_.get_global_bindings(), virtual_key,
                                                       get_backend().modifier_keys(), key_state);
    if (!binding || !binding->may_fire_while(modal_)) return false;
    queue_binding_event(*binding, virtual_key, {});
    return true;
}

void velg_interface::queue_binding_event(const key_binding& binding, int virtual_key, const std::string& string_id) {
    event e;
    e.event_type = event_kind::key_binding;
    e.id = binding.target_id;
    e.string_id = string_id;
    e.i_value = virtual_key;
    e.a_data = ctrl_down_ ? 1.0 : 0.0;
    e.b_data = alt_down_ ? 1.0 : 0.0;
    e.c_data = shift_down_ ? 1.0 : 0.0;
    queue_event(e);
}

}  // namespace kelm::velg
