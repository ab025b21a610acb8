#pragma once
// The program's version text: major, minor and build numbers joined by ".".

#include <string>

namespace kelm {

std::string get_version_text();

}  // namespace kelm
