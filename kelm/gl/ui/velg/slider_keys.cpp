// The keys of the three sliders: F2 alone opens the value editor of an editable slider. The key
// is not taken: it goes on to the parents and the bindings even when an editor opened.

#include "kelm/gl/ui/velg/slider.h"
#include "kelm/gl/ui/velg/slider_2d.h"
#include "kelm/gl/ui/velg/slider_ltc.h"
#include "kelm/platform/window_messages.h"

namespace kelm::velg {
namespace {

bool is_editor_key(int virtual_key, int key_state) {
    return key_state == key_state_pressed && virtual_key == kelm::platform::vk_f2 &&
           get_backend().modifier_keys() == key_modifier_state{};
}

}  // namespace

bool slider::key_event(int virtual_key, int& key_state) {
    if (item::key_event(virtual_key, key_state)) return true;
    if (is_editor_key(virtual_key, key_state) && editable_ && !edit_enable_) open_value_editor();
    return false;
}

bool slider_2d::key_event(int virtual_key, int& key_state) {
    if (item::key_event(virtual_key, key_state)) return true;
    if (is_editor_key(virtual_key, key_state) && editable_ && !edit_enable_) open_value_editor();
    return false;
}

bool slider_ltc::key_event(int virtual_key, int& key_state) {
    if (item::key_event(virtual_key, key_state)) return true;
    if (is_editor_key(virtual_key, key_state) && editable_ && !edit_enable_) open_value_editor();
    return false;
}

}  // namespace kelm::velg
