#pragma once
// The native open-file and save-file dialogs over a GL window. The filter is a common-dialog
// filter text: pairs of zero-terminated description and patterns (";"-separated), ending with
// an empty string; empty for none. The process's current folder is the same afterwards, and the
// owner (when given) is brought back to the front with the mouse captured. GUI thread.

#include <string>
#include <string_view>

#include "kelm/platform/window.h"

namespace kelm::gl {

// The chosen existing file; empty when cancelled, or when the desktop has no file chooser (which
// the first such dialog logs).
std::string show_open_file_dialog(std::string_view filter, const std::string& initial_folder,
                                  platform::window* owner);
// The chosen path, which may not exist yet; empty when cancelled.
std::string show_save_file_dialog(std::string_view filter, const std::string& initial_folder,
                                  platform::window* owner);

// Whether the desktop has the file chooser that these dialogs show; without it they end at once,
// as if cancelled, and a caller shows the toolkit's own file dialog instead.
bool has_native_file_dialogs();

}  // namespace kelm::gl
