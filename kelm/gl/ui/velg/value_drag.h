#pragma once
// The left-button sequence shared by the sliders that are dragged with the pointer hidden: a
// press, a double-click that opens the value editor of an editable slider and ends the press
// sequence, a release, and the moves while the slider is pressed.

#include "kelm/gl/ui/velg/mouse_data.h"

namespace kelm::velg {

// The slider supplies press_value, release_value, drag_value (false for a move that changed
// nothing), open_value_editor and update_value_text, and its editable_ and pressed_ flags;
// `moved` is its class's shared drag flag. True when the action was taken.
template <typename dragged>
bool run_value_drag(dragged& slider, const mouse_info& info, bool& moved) {
    switch (info.action) {
        case mouse_press:
            slider.press_value(info);
            break;
        case mouse_double_click:
            if (!slider.editable_) return false;
            slider.open_value_editor();
            moved = slider.pressed_ = false;
            break;
        case mouse_release:
            slider.release_value();
            break;
        case mouse_drag_move:
            if (!slider.pressed_) return false;
            if (!slider.drag_value(info)) return true;
            break;
        default:
            return false;
    }
    slider.update_value_text();
    return true;
}

}  // namespace kelm::velg
