#pragma once
// The system's message box: modal while a display is open; on a headless node the text goes
// to standard error and the log instead, so no thread ever waits for a box nobody can close.

#include <string>

namespace kelm {

void show_message_box(const std::string& caption, const std::string& text);

}  // namespace kelm
