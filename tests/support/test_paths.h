#pragma once
// Where the suites find their fixtures and the built program. Only the support library is
// compiled with these paths, so no test program's compile line names the checkout and a
// compiler cache serves them to any clone.

#include <string>

namespace kelm::test {

// The source tree's tests/fixtures folder.
std::string fixtures_dir();
// The built kestrix program.
std::string kestrix_binary();
// The built gallery of the toolkit's widgets.
std::string velg_gallery_binary();
// The generated skin images.
std::string skin_dir();
// The stand-in installer that remote installation sends and runs.
std::string fake_installer_binary();
// The stand-in for the agent's target application.
std::string fake_target_binary();

}  // namespace kelm::test
