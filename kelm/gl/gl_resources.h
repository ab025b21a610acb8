#pragma once
// The two moments of the GUI run at which the OpenGL layer's process-wide resources are looked
// after as a whole: the end of each frame, and the end of the run. GL thread only, with the
// main window's context current.

namespace kelm::gl {

// Deletes the texture names and buffer names released since the last frame, each kind in one
// pass. Called once per frame, after the frame is drawn.
void flush_gl_deletions();

// At the end of the GUI run, before the main window and its context go: the texture manager
// stops recycling and clears its pool, the font manager deletes every font with its atlas and
// releases FreeType, then what was released is deleted. Later releases queue their names, and
// later font requests find no face.
void tear_down_gl_resources();

}  // namespace kelm::gl
