#pragma once
// The display options of the command line: listing displays, reading, editing, printing and
// saving an EDID, EDID overrides, Mosaic layouts and the desktop scaling factor. Their state
// lives in the walk's display_state.

#include <string>
#include <utility>
#include <vector>

#include "libs/kestrix/command_dispatcher.h"

namespace kestrix {

using option_entries = std::vector<std::pair<std::string, option_handler>>;

// "-re", "-read-edid", "-se", "-save-edid", "-ue", "-use-edid", "-pe", "-print-edid",
// "-limit-vic", "-qavify", "-fix" (edid_options.cpp).
option_entries edid_options();
// "-enable-mosaic", "-disable-mosaic", "-set-mosaic", "-unset-mosaic" (mosaic_options.cpp).
option_entries mosaic_options();
// The two above and "-print-displays", "-print-displays-edid", "-dump-edid", "-load-edid",
// "-unload-edid", "-set-edid", "-unset-edid", "-set-scaling-factor".
option_entries display_options();

}  // namespace kestrix
