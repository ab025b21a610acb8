#include "kelm/gl/ui/velg/list.h"

#include "kelm/gl/ui/velg/contextual_menu.h"

namespace kelm::velg {

list::list(const std::string& label, int id, bool visible, bool title_bar_visible, bool fixed, vec2i position)
    : container(label, id, visible, title_bar_visible, fixed, position) {}

}  // namespace kelm::velg
