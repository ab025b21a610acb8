#pragma once
// item_extras: the fields of an item that few items use (drop acceptance lists, confirmation
// text, tooltip, interface image, contextual menu, own key bindings, the text from before an
// edit, an own text colour), kept in a record of their own that the item makes on the first
// write: the many plain items of a large table stay small.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kelm/gl/ui/velg/event.h"
#include "kelm/gl/ui/velg/key_binding.h"
#include "kelm/gl/ui/velg/velg_types.h"

namespace kelm::gl {
class texture;
}

namespace kelm::velg {

class contextual_menu;

struct item_extras {
    std::vector<int> accepted_drag_types;
    std::vector<std::string> accepted_drag_names;
    std::string confirmation_message;
    std::string tooltip;
    std::shared_ptr<gl::texture> ui_texture;
    vec2i ui_texture_size;
    std::shared_ptr<contextual_menu> menu;
    std::vector<key_binding> key_bindings;
    // The text from before an edit, made by the first edit.
    std::string previous_label;
    // None for the interface's.
    std::optional<rgba> text_color;
};

}  // namespace kelm::velg
