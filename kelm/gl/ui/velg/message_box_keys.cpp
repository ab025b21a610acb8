// A message box answers from the keyboard: each button may have a shortcut key.

#include "kelm/gl/ui/velg/message_box.h"

namespace kelm::velg {

bool message_box::key_event(int virtual_key, int& key_state) {
    // The container gets the key first and takes key_state by reference, so the test below sees
    // the state it leaves. A shortcut is tried even when the container handled the key.
    const bool handled = container::key_event(virtual_key, key_state);
    if (key_state == key_state_pressed && press_shortcut_button(virtual_key)) return true;
    return handled;
}

bool message_box::press_shortcut_button(int virtual_key) {
    using press = void (message_box::*)(event&);
    static constexpr press presses[] = {&message_box::button_0_pressed, &message_box::button_1_pressed,
                                        &message_box::button_2_pressed, &message_box::button_3_pressed};
    for (size_t index = 0; index < buttons_.size(); ++index) {
        // Without the test for -1, a virtual_key of -1 would press the first button that has no
        // shortcut.
        if (buttons_[index].shortcut_key_ == -1 || buttons_[index].shortcut_key_ != virtual_key) continue;
        event none;
        (this->*presses[index])(none);
        return true;
    }
    return false;
}

}  // namespace kelm::velg
