#pragma once
// The program's own path and folder, the current folder, the user's folders, drives and volume
// labels, the computer's name and environment variables. The root "/" stands for the drive.
// Each query gives the empty text (an empty list) when the answer cannot be read.

#include <string>
#include <vector>

namespace kelm::system {

// Read at the first call and kept for the process's life.
std::string get_executable_path();
std::string get_executable_directory();

std::string get_current_directory();
// "/" while the current folder can be read.
std::string get_current_drive();

// The user's folders (XDG user dirs); none is created.
std::string get_desktop_folder();
std::string get_downloads_folder();
// Where programs started at log-in are named: $XDG_CONFIG_HOME/autostart.
std::string get_startup_folder();

// The drive roots: "/".
std::vector<std::string> get_logical_drives();
// The label of the volume mounted at the folder; empty for a folder that is no mount point.
std::string get_volume_label(const std::string& path);

// The host name; "localhost" when it cannot be read.
std::string get_computer_name();

// The variable's value; empty when it is not set.
std::string get_environment_variable(const std::string& name);

}  // namespace kelm::system
