#pragma once
// The usage text that "-h" and "-help" log.

#include <string>

namespace kestrix {

std::string get_usage_text();

}  // namespace kestrix
