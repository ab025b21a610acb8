#pragma once
// The scripting options: run a file of options in this process, or in an elevated copy of the
// program when this one is not elevated.

#include <string>
#include <utility>
#include <vector>

#include "libs/kestrix/command_dispatcher.h"

namespace kestrix {

// "-run-config", "-run-config-once", "-run-config-admin", "-run-config-admin-once".
std::vector<std::pair<std::string, option_handler>> command_file_options();

// The options of a command file's text: comments after "//" or "#" removed, lines trimmed,
// pieces cut at each single space.
std::vector<std::string> parse_command_file(const std::string& text);

}  // namespace kestrix
