#pragma once
// The GUI run's crash report: a crash of any thread leaves a dated report in the working folder.

namespace kestrix {

// Installed by the GUI run right after its single-instance check; the command line installs none.
void install_unhandled_exception_filter();

}  // namespace kestrix
