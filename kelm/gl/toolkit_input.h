#pragma once
// The widget toolkit's input entry points, as the GL window's procedure calls them. The toolkit
// installs its implementation at start-up; until then input goes nowhere. GUI thread only.

#include <cstdint>

namespace kelm::gl {

class toolkit_input {
public:
    virtual ~toolkit_input() = default;

    // A virtual-key code; key state 1 pressed (also each auto-repeat), 3 released.
    virtual void on_key(int32_t key_code, int32_t key_state) = 0;
    // One 8-bit character.
    virtual void on_char(char character) = 0;
    // Client coordinates; button 0 left, 1 middle, 2 right, -1 none; action 0 press, 1 release,
    // 4 double click, 5 wheel away from the user, 6 wheel toward the user, -1 move with a button
    // held.
    virtual void on_mouse(int32_t x, int32_t y, int32_t button, int32_t action) = 0;
    // A move with no button held.
    virtual void on_mouse_hover(int32_t x, int32_t y) = 0;
};

// Not owned: it must outlive its installation. Null removes it.
void set_toolkit_input(toolkit_input* input);
toolkit_input* get_toolkit_input();

}  // namespace kelm::gl
