#pragma once
// Puts the toolkit's GL half in place for the GUI run: the GL painter, the GL back end, the skin's
// image loader and the font manager's way to the toolkit's program (for distance-field text).
// The GUI installs it with its GL context current, before velg_interface::init_skin, and takes it
// out before the context goes: the programs and the skin's textures are GL objects.

namespace kelm::velg {

void install_gl_half();
// Drops the skin's textures, the painter with its programs and the back end; the null ones
// stand in again.
void uninstall_gl_half();

}  // namespace kelm::velg
