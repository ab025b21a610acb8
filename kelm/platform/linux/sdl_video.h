#pragma once
// Private to the Linux files: SDL2's video subsystem, opened once for the process, and the
// pieces of the window layer that its files share.

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kelm/platform/desktop.h"
#include "kelm/platform/window_messages.h"

namespace kelm::platform::linux_detail {

// Opens SDL's video subsystem on first use (X11); false, every time, when there is no display.
bool open_sdl_video();

// Puts the display-lost handler in place of Xlib's, which calls exit().
void watch_display_connection();

// Our window with that id, or null.
SDL_Window* find_sdl_window(uint32_t id);

// The messages one SDL event stands for, appended in order (often none).
void translate_sdl_event(const SDL_Event& event, std::vector<window_message>& messages);

// The virtual-key code of a key, or 0 when it has none.
int32_t virtual_key_of(const SDL_Keysym& key);

// The modifier keys as of the last key message taken from the queue (Windows' GetKeyState), so
// that a message's handler sees the keys as they were when it was made.
key_modifiers get_message_key_modifiers();

// The system cursor of a window's class (0: none), shown while the pointer is over it.
int32_t class_cursor_of(uint32_t window_id);

}  // namespace kelm::platform::linux_detail
