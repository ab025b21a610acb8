#pragma once
// The command-line walk: performs each option of a list from left to right and returns 0 when
// every option succeeded, 1 when one failed, or the GUI run's result.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "libs/kestrix/command_context.h"

namespace kestrix {

int32_t run_commands(const std::vector<std::string>& options);

using option_handler = std::function<option_outcome(command_context&)>;

// The handler of an option (aliases share one), or null for an unrecognised option.
const option_handler* find_option_handler(const std::string& option);

}  // namespace kestrix
