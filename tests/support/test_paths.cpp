#include "tests/support/test_paths.h"

namespace kelm::test {

std::string fixtures_dir() { return KESTRIX_FIXTURES_DIR; }

std::string kestrix_binary() { return KESTRIX_BINARY; }

std::string velg_gallery_binary() { return KESTRIX_VELG_GALLERY; }

}  // namespace kelm::test
