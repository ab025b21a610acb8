#pragma once
// Screenshot files are named after a container's label, which comes from outside (an
// application, a loaded layout, an operator's edit): only the characters that can never change
// the folder a path names are kept.

#include <string>

namespace kelm::velg {

// The text with letters, digits, '-', '_' and '.' kept, and every other character (a whole UTF-8
// sequence counting as one) made '_'.
std::string clean_file_name_part(const std::string& text);

}  // namespace kelm::velg
