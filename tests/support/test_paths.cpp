/*
 * Turns path macros set by the build into strings, so a build that leaves one undefined fails to
 * compile here.
 */
#include "tests/support/test_paths.h"

namespace kelm::test {

std::string fixtures_dir() { return KESTRIX_FIXTURES_DIR; }

std::string kestrix_binary() { return KESTRIX_BINARY; }

std::string velg_gallery_binary() { return KESTRIX_VELG_GALLERY; }

std::string skin_dir() { return KESTRIX_SKIN_DIR; }

std::string fake_installer_binary() { return KESTRIX_FAKE_INSTALLER; }

std::string fake_target_binary() { return KESTRIX_FAKE_TARGET; }

}  // namespace kelm::test
