#pragma once
// Modal message boxes. Only a display back end can show one: it installs its handler while
// a display is open. Without it nothing is shown and nothing blocks.

#include <functional>
#include <string>

namespace kelm::platform {

using message_box_handler = std::function<void(const std::string& caption, const std::string& text)>;

// Installed by the window layer while a display is open; an empty function removes it.
void set_message_box_handler(message_box_handler handler);

// Shows a modal box with one OK button and returns true once it was closed;
// returns false at once when no display is open.
bool show_message_box(const std::string& caption, const std::string& text);

}  // namespace kelm::platform
