#pragma once
// The look of every file of the skin table in one dark theme: light neutral glyphs on clear
// ground, the accent colour for selected states, a lighter ink for hover. The images the
// toolkit's own drawing shows (buttons, title bars and their buttons, scroll knob, check marks,
// arrows, resize grip, file and folder, search and cancel-search) have looks of their own;
// every other file gets the glyph its name asks for, or a plain neutral mark.

#include <functional>
#include <string_view>

#include "tools/skin_generator/canvas.h"

namespace kelm::skin_generator {

struct skin_look {
    int use_width = 16;
    int use_height = 16;
    std::function<void(canvas&)> draw;
};

// The look of the file in the state (1 free, 2 hover, 3 selected) the table registers it for.
skin_look look_for(std::string_view file_name, int state);

}  // namespace kelm::skin_generator
