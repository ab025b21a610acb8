#pragma once
// Keyboard modifiers, screen density and the mouse cursor, as the desktop tools need them. The
// window layer installs its back end while a display is open; without one, a back end for "no
// display" answers: no key down, the simulated machine's scaling (96 pixels per inch at 100 %, and
// without a machine), and a cursor that exists only as a count.

#include <cstdint>
#include <memory>

namespace kelm::platform {

struct key_modifiers {
    bool control = false;
    bool alt = false;
    bool shift = false;
};

class desktop_backend {
public:
    virtual ~desktop_backend() = default;

    // Which modifier keys are down now.
    virtual key_modifiers get_key_modifiers() = 0;
    // Horizontal pixels per logical inch of the screen.
    virtual int32_t get_horizontal_dpi() = 0;

    // Whether the cursor shows now.
    virtual bool is_cursor_showing() = 0;
    // Moves the cursor's display count one up (`show`) or down and returns the new count; the
    // cursor shows while the count is 0 or more.
    virtual int32_t change_cursor_count(bool show) = 0;
    // Moves the cursor to a point in the client area of a window (0: the focused window).
    virtual void set_cursor_position(int32_t x, int32_t y, uint32_t window_id) = 0;
    // Gives the focused window one of the system's cursors, by its Windows id (32512 arrow,
    // 32513 text beam, ...); 0 leaves the window without a cursor.
    virtual void set_cursor_shape(int32_t cursor_id) = 0;
    // Where the cursor is on the desktop; false, and 0, 0, when the back end cannot tell (no
    // display).
    virtual bool get_cursor_screen_position(int32_t& x, int32_t& y) {
        x = y = 0;
        return false;
    }
};

// Installs the back end; an empty pointer goes back to the one for no display.
void set_desktop_backend(std::shared_ptr<desktop_backend> backend);

// The installed back end, or the one for no display.
std::shared_ptr<desktop_backend> get_desktop_backend();

}  // namespace kelm::platform
