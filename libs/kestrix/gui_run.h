#pragma once
// The windowed face of the program: one instance per machine, the crash report, the well-known
// folders, the HTTP set-up, the application object and its main loop on the calling thread
// (the GUI thread) until the quit message, then the teardown in a fixed order.

#include <cstdint>

namespace kestrix {

// The name of the lock that marks the running GUI.
inline constexpr const char* single_instance_name = "{9CDECF8D-8ECB-4DAF-A7DF-B49F82C52CB3}";

// `ui_scale` 0 is the screen's own. 1 when another instance runs, when there is no display or
// when the window cannot be opened; 0 once the GUI has closed.
int32_t run_gui(float ui_scale);

}  // namespace kestrix
