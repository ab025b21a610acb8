#pragma once
// What the first context of the process sets up: GLEW's entry points, the GL size limits in the
// log, and the filters and receiver of GL debug output. Called on a thread with a context
// current.

#include <cstdint>

namespace kelm::gl {

// Only the first call of the process initialises GLEW (a failure is not retried); later calls
// return false without a log line.
bool init_glew();
// Logs the maximum texture and framebuffer sizes; the texture size also bounds the pictures
// that load_png accepts.
void log_gl_limits();
// With a debug context: all debug messages off unless the debug output is on, then every
// source, type and severity whose bit in the settings' masks is clear off.
void apply_debug_filters();
// Receives GL debug messages into the log: performance and low-severity ones at VERBOSE level,
// the others at ERROR level.
void install_gl_debug_callback(void* user_data);

// Set from a debugger to stop at each GL error in a message box.
extern bool wait_for_debugger;

}  // namespace kelm::gl
