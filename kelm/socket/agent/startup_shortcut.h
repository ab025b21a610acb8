#pragma once
// The agent's start-up shortcut: a desktop entry named after the application in the user's
// Startup folder ($XDG_CONFIG_HOME/autostart). Its presence means the agent starts with the
// session, and makes the agent honour its start-up delay.

#include <string>

namespace kelm::socket {

// "QAV Kestrix".
std::string get_application_name();
// Empty when the Startup folder is not known.
std::string get_startup_shortcut_path();
bool has_startup_shortcut();

}  // namespace kelm::socket
