#include "kelm/gl/ui/velg/check_box.h"

namespace kelm::velg {
namespace {

constexpr int skin_check_box = 113;

}  // namespace

check_box::check_box(const std::string& label, int id, bool ticked) : item(label, id), ticked_(ticked) {
    set_skin_type(skin_check_box);
}

bool check_box::mouse_event(const mouse_info& info) {
    if (info.button != mouse_button_left) return false;
    switch (info.action) {
        case mouse_press:
        case mouse_double_click: pressed_ = true; return true;
        case mouse_release:
            if (pressed_) {
                ticked_ = !ticked_;
                send_value_event();
            }
            pressed_ = false;
            return true;
        case mouse_drag_move: pressed_ = is_local_inside(info, get_size()); return true;
        default: return false;
    }
}

void check_box::send_value_event() {
    event e(get_type(), id_);
    e.event_type = event_kind::value_changed;
    e.value_type = value_type_int;
    e.i_value = ticked_ ? 1 : 0;
    e.b_value = ticked_;
    send_event(std::move(e));
}

}  // namespace kelm::velg
