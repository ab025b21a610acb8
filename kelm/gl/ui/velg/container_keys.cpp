// The key handling shared by every container: Ctrl+F4 closes a window that has a close button.

#include "kelm/gl/ui/velg/container.h"
#include "kelm/platform/window_messages.h"

namespace kelm::velg {

using kelm::platform::vk_f4;

bool container::key_event(int virtual_key, int& key_state) {
    if (item::key_event(virtual_key, key_state)) return true;
    const key_modifier_state live = get_backend().modifier_keys();
    if (key_state != key_state_pressed || !close_button_ || virtual_key != vk_f4 || !live.control || live.shift ||
        live.alt)
        return false;
    hide();
    send_container_event(event_kind::closed);
    return true;
}

}  // namespace kelm::velg
