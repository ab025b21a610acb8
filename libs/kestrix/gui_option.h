#pragma once
// The option "-gui": the windowed face of the program.

#include "libs/kestrix/command_context.h"

namespace kestrix {

// Ends the walk with the GUI run's result.
option_outcome gui_option(command_context& context);

}  // namespace kestrix
