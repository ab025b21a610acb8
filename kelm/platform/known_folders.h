#pragma once
// The user's folders, as the XDG base-directory and user-dirs rules name them. Nothing here
// creates a folder; each result is an absolute path, or empty when it cannot be known.

#include <string>

namespace kelm::platform {

// $HOME, else the home folder of the user's account.
std::string home_folder();

// $XDG_DATA_HOME, else ~/.local/share.
std::string data_home_folder();

// $XDG_CONFIG_HOME, else ~/.config.
std::string config_home_folder();

// The desktop and downloads folders of user-dirs.dirs (XDG_DESKTOP_DIR, XDG_DOWNLOAD_DIR in the
// config home), else ~/Desktop and ~/Downloads.
std::string desktop_folder();
std::string downloads_folder();

// Programs started at log-in: the autostart folder of the config home.
std::string autostart_folder();

}  // namespace kelm::platform
