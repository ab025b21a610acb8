/*
 * Sets up a container without margin, 320 by 240 at first, that turns left presses and double
 * clicks the container did not consume into events of its own.
 */
#include "kelm/gl/ui/velg/widget_gl.h"

#include <cstdint>

#include "kelm/gl/ui/velg/mouse_data.h"
#include "kelm/gl/ui/velg/saturating_cast.h"

namespace kelm::velg {

widget_gl::widget_gl(const std::string& label, int id, bool visible, bool title_bar_visible, bool fixed,
                     vec2i position)
    : container(label, id, visible, title_bar_visible, fixed, position) {
    margin_ = 0;
    fit_min_size_to_title_bar();
    set_size(320, 240);
}

bool widget_gl::mouse_event(const mouse_info& info) {
    const bool consumed = container::mouse_event(info);
    if (consumed) return true;
    if (info.button != mouse_button_left) return false;
    // Other left-button actions stay unconsumed.
    if (info.action != mouse_press && info.action != mouse_double_click) return false;
    send_container_event(info.action == mouse_press ? event_kind::press : event_kind::double_click);
    return true;
}

void widget_gl::layout_children() {
    compute_title_width();
    // Taken wide: a state text may give a margin at the int limits.
    const int64_t margins = 2 * int64_t{margin_};
    // A size of 320 by 240 with margin 0 and a title bar 20 high leaves 320 by 220; results
    // outside the int range are saturated.
    content_size_ = {saturating_int(size_.x - margins), saturating_int(size_.y - margins - get_title_bar_size().y)};
}

void widget_gl::mouse_out() {
    hovered_ = false;
    get_backend().set_cursor_shape(cursor_arrow);
}

}  // namespace kelm::velg
