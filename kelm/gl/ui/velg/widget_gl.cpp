#include "kelm/gl/ui/velg/widget_gl.h"

namespace kelm::velg {

widget_gl::widget_gl(const std::string& label, int id, bool visible, bool title_bar_visible, bool fixed,
                     vec2i position)
    : container(label, id, visible, title_bar_visible, fixed, position) {
    margin_ = 0;
    fit_min_size_to_title_bar();
    set_size(320, 240);
}

}  // namespace kelm::velg
