#pragma once
// Private to the Linux files: a folder that only this process's user may enter, in a place where
// others may make folders too (/tmp). Whoever made the folder first owns it, and a link planted
// at its path could lead our files anywhere, so the folder is checked after it is opened.

#include <string>
#include <system_error>

#include "kelm/platform/linux/file_descriptor.h"

namespace kelm::platform::linux_detail {

// Opens the folder at `path` without following a link, making it (0700) when `make` is set and
// it is missing. An error when it is a link or no folder, or when it belongs to another user; a
// folder of ours that others may enter is closed (0700) first.
file_descriptor open_own_folder(const std::string& path, bool make, std::error_code& error);

}  // namespace kelm::platform::linux_detail
