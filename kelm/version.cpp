/*
 * Hands out KESTRIX_VERSION_TEXT as a new string on each call.
 */
#include "kelm/version.h"

namespace kelm {

std::string get_version_text() { return KESTRIX_VERSION_TEXT; }

}  // namespace kelm
