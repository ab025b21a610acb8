/*
 * Passes each input message to the single velg_interface instance at once, with its arguments
 * unchanged. It keeps no state and gives the caller no sign of whether the interface used the
 * input.
 */
#include "kelm/gl/ui/velg_gl/velg_toolkit_input.h"

#include "kelm/gl/ui/velg/velg_interface.h"

namespace kelm::velg {

void velg_toolkit_input::on_key(int32_t key_code, int32_t key_state) {
    velg_interface::instance().on_key(key_code, key_state);
}

void velg_toolkit_input::on_char(char character) { velg_interface::instance().on_char(character); }

void velg_toolkit_input::on_mouse(int32_t x, int32_t y, int32_t button, int32_t action) {
    velg_interface::instance().on_mouse(x, y, button, action);
}

void velg_toolkit_input::on_mouse_hover(int32_t x, int32_t y) { velg_interface::instance().on_mouse_hover(x, y); }

}  // namespace kelm::velg
