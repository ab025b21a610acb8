#pragma once
// Desktop and shell tools: start-up shortcuts, the modifier keys, the screen's scale, the mouse
// cursor and the taskbar. The desktop itself is reached through the platform layer; version
// texts of files are in file_version.h.

#include <cstdint>
#include <string>

#include "kelm/key_modifier_state.h"

namespace kelm::system {

// Writes a desktop entry (an XDG ".desktop" file) at `shortcut_file` that starts `target_path`,
// with `description` as its comment. The folder must exist. True when the file was saved.
bool create_shortcut(const std::string& shortcut_file, const std::string& target_path,
                     const std::string& description);

// Which of the control, alt and shift keys are down now.
key_modifier_state get_key_modifier_state();

// The screen's horizontal pixels per logical inch divided by 96.
float get_dpi_scale();

// The system's mouse cursor as the active window sees it. Made on first use, never destroyed;
// used from the GUI thread.
class cursor_tools {
public:
    static cursor_tools& instance();

    // Leaves the cursor hidden (display count below 0); a hidden cursor stays as it is.
    void hide_cursor();
    // Leaves the cursor shown (display count 0 or more); a shown cursor stays as it is.
    void show_cursor();
    // Moves the cursor to (x, y) in the client area of a window (0: the focused window).
    void set_cursor_position(int32_t x, int32_t y, uint32_t window_id);
    // One of the system's cursors by its id (32512 arrow, 32513 text beam, 32644 west-east arrow,
    // ...); an id that is not a system cursor leaves the window without one.
    void set_cursor_shape(int32_t cursor_id);

private:
    cursor_tools() = default;
};

// Hides the taskbar and turns Explorer's "MMTaskbarEnabled" setting off (value 0) when its key
// exists. show_taskbar shows it again and leaves the setting as it is.
void hide_taskbar();
void show_taskbar();

}  // namespace kelm::system
