#pragma once
// Input files are closed on a thread of their own, so that closing one never waits for the
// system. The thread is made at the first use and serves the process; files are closed in the
// order they were handed over, however many wait.

#include "kelm/platform/file_io.h"

namespace kelm::system {

// Takes the file and returns at once; the file is closed soon after. During the process's exit,
// after the closer has ended, the file is closed at once instead.
void close_in_background(platform::file_handle file);

}  // namespace kelm::system
