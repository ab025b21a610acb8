#pragma once
// item_extras: the fields of an item that few items use (drop acceptance lists, confirmation
// text, tooltip, interface image, contextual menu, own key bindings), kept in
// a record of their own that the item makes on the first write: the many plain items of a large
// table stay small.

#include <memory>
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
};

}  // namespace kelm::velg
