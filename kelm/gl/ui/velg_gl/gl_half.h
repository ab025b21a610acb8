#pragma once
// Puts the toolkit's GL half in place for the GUI run: the GL painter behind the frame recorder,
// the GL back end, the skin's image loader and the font manager's way to the toolkit's program
// (for distance-field text). The GUI installs it with its GL context current, before
// velg_interface::init_skin, and takes it out before the context goes: the programs and the
// skin's textures are GL objects.

#include <functional>

namespace kelm::velg {

void install_gl_half();
// Drops the skin's textures, the painter with its programs and the back end; the null ones
// stand in again.
void uninstall_gl_half();

// One frame of the toolkit (its frame pass, with the events it delivers and the steps of its
// fades). Its drawing reaches GL, after `set_up`, only when it differs from the last frame that
// did or when `redraw` asks for it (the window lost its picture): true then, and the caller
// shows it. The GL half must be installed.
bool draw_frame(bool redraw, const std::function<void()>& set_up);

}  // namespace kelm::velg
