#include "kelm/gl/ui/velg/tab_widget.h"

namespace kelm::velg {

tab_widget::tab_widget(const std::string& label, int id, bool visible, bool title_bar_visible, bool fixed,
                       vec2i position, bool tab_list_options)
    : container(label, id, visible, title_bar_visible, fixed, position), tab_list_options_(tab_list_options) {
    margin_ = 0;
    spacing_ = 0;
    update_size();
}

}  // namespace kelm::velg
